/*
 * Turns the command line into one of two runs. "seed" fills a running server with demo data
 * through its URL and the Firestore emulator, then ends; "serve", the default, builds the services
 * around one clock and one data folder, hangs their routes on one router and stays in the event
 * loop. With a Firestore host, serve also adds the functions and followers that need documents.
 * The order counts: options are checked before the data folder is touched, routes are complete
 * before listening, and the base URL is set after it. Status 2 means a bad command line, 1 a
 * failed start or seeding.
 */
#include "cloud_app.h"

#include "account_functions.h"
#include "accounts.h"
#include "avatar_route.h"
#include "backup_functions.h"
#include "cloud_server.h"
#include "data_folder.h"
#include "documents.h"
#include "functions.h"
#include "identity_toolkit.h"
#include "job_functions.h"
#include "log_text.h"
#include "object_store.h"
#include "project_cascade.h"
#include "push_relay.h"
#include "seed.h"
#include "storage_service.h"
#include "token_service.h"
#include "transfer_functions.h"
#include "upload_processing.h"

#include <QCommandLineParser>
#include <QDir>
#include <QHostAddress>
#include <QSaveFile>
#include <QTimer>

#include "firebase/firestore/firestore.h"

#include <algorithm>
#include <cstdio>
#include <memory>

namespace kestrane::cloud
{
namespace
{

// The limits with the folder where uploads arrive: "uploads/" of the data folder, emptied of what
// an earlier run left there.
ServerLimits withUploadFolder(const DataFolder &folder, ServerLimits limits)
{
    // Whatever lies in the folder is deleted, so this must run before the server takes its first
    // upload. The limits come back as a changed copy; the caller's own keep their old folder.
    QDir uploads(folder.root() + QStringLiteral("/uploads"));
    if (uploads.exists())
        uploads.removeRecursively();
    QDir().mkpath(uploads.path());
    limits.uploadFolder = uploads.path();
    return limits;
}

// Owns the services of a serve run. Members are built in the order of their declaration and hold
// on to earlier ones, so clock and folder come first and the server, whose limits need the folder,
// last. Destruction goes the other way, so the server goes before the services its routes call.
// Moving a declaration changes both orders, whatever the initializer list says.
struct Services {
    Services(const QString &dataDir, const QString &projectId, int tokenLifetime,
        IdentityOptions identityOptions, ServerLimits limits)
        : folder(dataDir)
        , accounts(folder, clock)
        , tokens(folder, clock, projectId, tokenLifetime)
        , push(folder, clock, projectId)
        , identity(accounts, tokens, push, clock, identityOptions)
        , storage(folder, clock, identity)
        , objects(folder, clock)
        , functions(projectId, QStringLiteral("europe-west1"), identity)
        , server(clock, withUploadFolder(folder, std::move(limits)))
    {
        // Stored state is read before any route is added. An exception here or in a member's
        // constructor leaves through make_unique to the catch in run, which reports it and returns
        // 1.
        accounts.load();
        tokens.load();
        push.load();
        // The result is dropped: the call is made here only for what it does at start, where an
        // exception still stops the program before it listens.
        folder.secret();
        server.addOwnRoutes();
        identity.addRoutes(server.router());
        push.addRoutes(server.router());
        storage.addRoutes(server.router());
        objects.addRoutes(server.router());
        addAvatarRoute(server.router());
        addAccountFunctions(functions, identity, folder, clock);
    }

    ServerClock clock;
    DataFolder folder;
    AccountStore accounts;
    TokenService tokens;
    PushRelay push;
    IdentityToolkit identity;
    StorageService storage;
    ObjectStore objects;
    Functions functions;
    CloudServer server;
};

void fail(const QString &message)
{
    // Goes straight to stderr, not through Qt's logging, so the handler that run installs has no
    // part in these messages.
    std::fprintf(stderr, "kestrane-cloud: %s\n", qPrintable(message));
}

} // namespace

int run(QCoreApplication &app)
{
    installLogHandler();
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("The local cloud services of Kestrane."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("serve"));
    const QCommandLineOption dataOption(
        QStringLiteral("data"), QStringLiteral("The data folder."), QStringLiteral("dir"));
    const QCommandLineOption hostOption(QStringLiteral("host"),
        QStringLiteral("Loopback address to listen on."), QStringLiteral("address"),
        QStringLiteral("127.0.0.1"));
    const QCommandLineOption portOption(QStringLiteral("port"),
        QStringLiteral("Port (0: a free one)."), QStringLiteral("port"), QStringLiteral("0"));
    const QCommandLineOption portFileOption(QStringLiteral("port-file"),
        QStringLiteral("Write the port to this file once listening."), QStringLiteral("file"));
    const QCommandLineOption projectOption(QStringLiteral("project"),
        QStringLiteral("The cloud project id."), QStringLiteral("id"),
        QStringLiteral("demo-kestrane"));
    const QCommandLineOption lifetimeOption(QStringLiteral("token-lifetime"),
        QStringLiteral("Lifetime of ID tokens in seconds."), QStringLiteral("seconds"),
        QStringLiteral("3600"));
    const QCommandLineOption iterationsOption(QStringLiteral("pbkdf2-iterations"),
        QStringLiteral("PBKDF2 iterations of new password hashes."), QStringLiteral("n"),
        QStringLiteral("100000"));
    const QCommandLineOption enumerationOption(QStringLiteral("email-enumeration-protection"),
        QStringLiteral(
            "Answer INVALID_LOGIN_CREDENTIALS for wrong passwords and unknown addresses alike."));
    const QCommandLineOption firestoreOption(QStringLiteral("firestore"),
        QStringLiteral("host:port of the Firestore emulator that holds the documents."),
        QStringLiteral("host:port"));
    const QCommandLineOption urlOption(QStringLiteral("url"),
        QStringLiteral("seed: the address of the running kestrane-cloud."), QStringLiteral("url"));
    const QCommandLineOption bigProjectOption(QStringLiteral("big-project"),
        QStringLiteral("seed: also a project of this many clips for the speed checks."),
        QStringLiteral("clips"), QStringLiteral("0"));
    const QCommandLineOption accountsOption(QStringLiteral("accounts-file"),
        QStringLiteral("seed: write the seeded accounts (role, e-mail, password) to this file."),
        QStringLiteral("file"));
    // Read for its default values only, so that the help text and an option left out both follow
    // ServerLimits instead of numbers repeated here.
    const ServerLimits defaults;
    const QCommandLineOption uploadLimitOption(QStringLiteral("max-upload-bytes"),
        QStringLiteral("The largest upload taken (0: what the disk has room for)."),
        QStringLiteral("bytes"), QString::number(defaults.maxUploadBytes));
    // The option is in seconds and the limit in milliseconds, hence the division by 1000.0: as a
    // floating-point division it keeps fractions, so 1500 ms would be shown as 1.5.
    const QCommandLineOption timeLimitOption(QStringLiteral("request-time-limit"),
        QStringLiteral("Seconds a request may take to arrive whole (and a connection may stay "
                       "idle)."),
        QStringLiteral("seconds"),
        QString::number(double(defaults.requestTimeLimit.count()) / 1000.0));
    parser.addOptions({ dataOption, hostOption, portOption, portFileOption, projectOption,
        lifetimeOption, iterationsOption, enumerationOption, firestoreOption, urlOption,
        uploadLimitOption, timeLimitOption, bigProjectOption, accountsOption });
    // Ends the process itself after --help or an unknown option, so the code below sees only
    // options declared above.
    parser.process(app);

    const QStringList positional = parser.positionalArguments();
    const QString command = positional.value(0, QStringLiteral("serve"));
    // The option wins over the environment variable. With neither, seed refuses to run and serve
    // goes on without documents.
    QString firestoreHost = parser.value(firestoreOption);
    if (firestoreHost.isEmpty())
        firestoreHost = qEnvironmentVariable("FIRESTORE_EMULATOR_HOST");
    // Handled before the checks of --data and the listening options, because seeding works on a
    // server that already runs and opens no data folder here.
    if (command == QStringLiteral("seed")) {
        const QUrl url(parser.value(urlOption));
        if (!url.isValid() || url.scheme() != QStringLiteral("http") || firestoreHost.isEmpty()) {
            fail(QStringLiteral(
                "seed needs --url http://127.0.0.1:<port> and --firestore host:port"));
            return 2;
        }
        SeedOptions seed;
        seed.cloudUrl = url;
        seed.firestoreHost = firestoreHost;
        seed.projectId = parser.value(projectOption);
        // Text that is no number reads as 0, which means no big project; -5 also becomes 0 and
        // 300000 becomes 200000.
        seed.bigProjectClips = std::clamp(parser.value(bigProjectOption).toInt(), 0, 200000);
        seed.accountsFile = parser.value(accountsOption);
        int status = 0;
        bool done = false;
        // The lambda captures nothing and takes its options by value, because a coroutine's frame
        // keeps parameters but not the captures of its closure. The two pointers lead to locals of
        // run, which stays in this block until the coroutine has set them.
        auto runner = [](SeedOptions options, int *status, bool *done) -> QCoro::Task<> {
            try {
                QCoro::Task<> seeding = seedDemoData(std::move(options));
                co_await std::move(seeding);
            } catch (const std::exception &e) {
                fail(QStringLiteral("seeding failed: ") + QString::fromUtf8(e.what()));
                *status = 1;
            }
            *done = true;
            // Ends the app.exec() below. If the coroutine gets here without ever suspending, no
            // event loop runs yet and the call does nothing.
            QCoreApplication::quit();
        };
        QCoro::Task<> seeding = runner(seed, &status, &done);
        // The flag tells the two cases apart: seeding that failed at once has already called
        // quit(), and entering the event loop now would wait forever.
        if (!done)
            app.exec();
        return status;
    }
    if (command != QStringLiteral("serve")) {
        fail(QStringLiteral("unknown command %1").arg(command));
        return 2;
    }
    if (!parser.isSet(dataOption)) {
        fail(QStringLiteral("--data is required"));
        return 2;
    }
    const QHostAddress host(parser.value(hostOption));
    if (host.isNull() || !host.isLoopback()) {
        fail(QStringLiteral("--host must be a loopback address, not %1")
                 .arg(parser.value(hostOption)));
        return 2;
    }
    bool ok = false;
    // Port 0 is a valid choice, so only the flag can tell it from text that is no number. The
    // lifetime and the iterations need no flag: bad text reads as 0, which the range check below
    // refuses.
    const int port = parser.value(portOption).toInt(&ok);
    const int lifetime = parser.value(lifetimeOption).toInt();
    const int iterations = parser.value(iterationsOption).toInt();
    bool uploadOk = false;
    bool timeOk = false;
    ServerLimits limits;
    limits.maxUploadBytes = parser.value(uploadLimitOption).toLongLong(&uploadOk);
    const double timeLimit = parser.value(timeLimitOption).toDouble(&timeOk);
    // Fractions of a second count: 1.5 becomes 1500 ms. Less than a millisecond, such as 0.0004,
    // is cut to 0 and refused below.
    limits.requestTimeLimit = std::chrono::milliseconds(qint64(timeLimit * 1000.0));
    if (!ok || port < 0 || port > 65535 || lifetime <= 0 || iterations < 1000) {
        fail(QStringLiteral("bad --port, --token-lifetime or --pbkdf2-iterations"));
        return 2;
    }
    // An upload limit of 0 passes, since it stands for the room on the disk; a time limit must be
    // above 0.
    if (!uploadOk || limits.maxUploadBytes < 0 || !timeOk || limits.requestTimeLimit.count() <= 0) {
        fail(QStringLiteral("bad --max-upload-bytes or --request-time-limit"));
        return 2;
    }
    IdentityOptions identityOptions;
    identityOptions.passwordIterations = iterations;
    identityOptions.emailEnumerationProtection = parser.isSet(enumerationOption);

    // Declared before the document objects below, so that it is destroyed after them: they hold
    // references to its stores.
    std::unique_ptr<Services> services;
    try {
        services = std::make_unique<Services>(parser.value(dataOption), parser.value(projectOption),
            lifetime, identityOptions, limits);
    } catch (const std::exception &e) {
        fail(QString::fromUtf8(e.what()));
        return 1;
    }
    // The documents, as the emulator's administrator.
    std::unique_ptr<firebase::Firestore> documents;
    // These three work on *documents and are therefore declared after it, which makes them go
    // first when run returns.
    std::unique_ptr<ClipsBasicFollower> follower;
    std::unique_ptr<ProjectCascade> cascade;
    std::unique_ptr<UploadProcessing> processing;
    if (!firestoreHost.isEmpty()) {
        firebase::FirestoreOptions options = firebase::FirestoreOptions::fromSettings();
        // The same project id that the token service got, so that tokens and documents belong to
        // one project.
        options.projectId = parser.value(projectOption);
        options.emulatorHost = firestoreHost;
        documents = std::make_unique<firebase::Firestore>(
            options, firebase::fixedToken(QStringLiteral("owner")));
        addDocumentFunctions(services->functions, *documents, services->accounts);
        addBackupFunctions(services->functions, *documents);
        addJobFunctions(services->functions, *documents, services->push);
        addTransferFunctions(services->functions, *documents, services->objects);
        services->storage.setMembership(projectMembership(*documents));
        follower = std::make_unique<ClipsBasicFollower>(*documents);
        follower->start();
        cascade = std::make_unique<ProjectCascade>(
            *documents, firestoreHost, parser.value(projectOption));
        cascade->start();
        // What the production cloud does with the uploads of a data manager's machine.
        processing = std::make_unique<UploadProcessing>(*documents, services->objects);
        // The listeners hold a bare pointer and own nothing. It stays valid while requests are
        // served, because processing lives in run until the event loop has ended.
        services->storage.setStoredListener(
            [p = processing.get()](const QString &bucket, const QString &name,
                const QString &token) { p->objectStored(bucket, name, token); });
        services->objects.setStoredListener(
            [p = processing.get()](const QString &key) { p->proxyStored(key); });
    } else {
        std::printf("kestrane-cloud: no --firestore: the functions on documents and the clip "
                    "lists are off\n");
    }
    // Comes after both branches, when the functions on accounts and, with Firestore, those on
    // documents have all been added, and before the port opens.
    services->functions.addRoutes(services->server.router());
    const quint16 listening = services->server.listen(host, quint16(port));
    if (listening == 0) {
        fail(QStringLiteral("cannot listen on %1:%2").arg(host.toString()).arg(port));
        return 1;
    }
    // Built from the port really taken, not the one asked for: with --port 0 the number is known
    // only now. No request is handled before app.exec(), so none meets the services without their
    // base.
    QUrl base;
    base.setScheme(QStringLiteral("http"));
    base.setHost(host.toString());
    base.setPort(listening);
    services->objects.setBaseUrl(base);
    if (processing)
        processing->setStorageBase(base);
    if (parser.isSet(portFileOption)) {
        // QSaveFile writes to a temporary file and puts it in place at commit, so a script that
        // waits for the file never reads half a number. As it appears after listen, the port in it
        // already takes connections.
        QSaveFile file(parser.value(portFileOption));
        if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray::number(listening) + '\n') < 0
            || !file.commit()) {
            fail(QStringLiteral("cannot write %1").arg(parser.value(portFileOption)));
            return 1;
        }
    }
    std::printf("kestrane-cloud listening on %s (project %s, data %s)\n",
        qPrintable(base.toString()), qPrintable(parser.value(projectOption)),
        qPrintable(services->folder.root()));
    // Output to a pipe or file is buffered, and without the flush a parent process waiting for
    // this line would not see it while the server runs.
    std::fflush(stdout);
    return app.exec();
}

} // namespace kestrane::cloud
