// The transfers against the local stack: a project folder uploaded (proxies to the second object
// store, the rest to the file storage), moved into "_done" and announced to an enabled machine,
// whose downloader, signed in as another member, fetches the proxies byte for byte; downloads
// that must not land (a short answer, another size, a refusal); uploads and downloads that hang
// (cancelled, tried again, and no hindrance to a stop); the rules and "zelvorn" for a
// member without the permission "transfers"; a registration that keeps the machine's switch and
// role.

#include "features/projects/testing/project_samples.h"
#include "features/transfer/downloader.h"
#include "features/transfer/testing/fake_clock_drive.h"
#include "features/transfer/testing/transfer_files.h"
#include "features/transfer/testing/transfer_member.h"
#include "features/transfer/transfer_paths.h"
#include "features/transfer/transfers_repository.h"
#include "features/transfer/uploader.h"

#include "firebase/firestore/firestore_exception.h"
#include "firebase/firestore/testing/firestore_emulator.h"
#include "firebase/firestore/testing/stack_documents.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRandomGenerator>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace kestrane::transfer
{
namespace
{

// Lets test bodies stay plain functions: the event loop runs until the task ends, and the task's
// exception comes out here, which the EXPECT_THROW checks rely on. Tasks without a result take the
// overload below, because a non-template wins over an equally good template.
template <typename T> T wait(QCoro::Task<T> task)
{
    return test_support::wait(std::move(task));
}
void wait(QCoro::Task<void> task)
{
    test_support::wait(std::move(task));
}
// Waits in real time, unlike driveFakeClock, and tells whether the condition came true within the
// limit. With a condition that stays false it serves as a pause during which events are still
// handled.
bool until(const std::function<bool()> &done, std::chrono::seconds limit = std::chrono::seconds(60))
{
    return test_support::processEventsUntil(done, limit);
}

using Member = test_support::TransferMember;

using test_support::randomBytes;
using test_support::readFile;
using test_support::writeFile;

// Paths are relative to the folder and sorted, so they can be compared with a literal list. Hidden
// files are included on purpose: partial downloads and the project marker ".kestrane-project"
// would otherwise go unnoticed.
QStringList filesBelow(const QString &folder)
{
    QStringList found;
    QDirIterator it(
        folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        found.append(QDir(folder).relativeFilePath(it.next()));
    found.sort();
    return found;
}

class TransfersItest : public test_support::StackDocumentsTest
{
protected:
    void SetUp() override
    {
        StackDocumentsTest::SetUp();
        // A skip in the base class only leaves the base's SetUp, so this one has to return by
        // itself before it uses the admin connection.
        if (IsSkipped())
            return;
        ASSERT_TRUE(uploads.isValid());
        ASSERT_TRUE(downloads.isValid());
        // A random 64-bit id in hexadecimal gives each test its own project, so documents of
        // earlier runs in the same stack don't mix with it.
        projectId = QStringLiteral("transfers-")
            + QString::number(QRandomGenerator::global()->generate64(), 16);
        wait(admin->document(QStringLiteral("projects/") + projectId)
                 .set({ { QStringLiteral("name"), projectName } }));
    }

    // Writes the membership through the admin connection. "user" is true in each case, so a member
    // added without "transfers" still belongs to the project, and a refusal can be put down to the
    // missing permission.
    void addMember(const Member &m, bool transfers, bool isAdmin = false)
    {
        const QVariantMap permissions { { QStringLiteral("transfers"), transfers },
            { QStringLiteral("admin"), isAdmin }, { QStringLiteral("user"), true } };
        wait(admin->document(QStringLiteral("projects/%1/users/%2").arg(projectId, m.uid))
                 .set({ { QStringLiteral("id"), m.uid },
                     { QStringLiteral("permissions"), permissions } }));
    }

    // The member's machine registered for the project and switched on; its document id.
    QString enabledMachine(const Member &member, const QString &machineId)
    {
        const QString machineDoc = member.uid + QLatin1Char('@') + machineId;
        // The member registers the machine through their own repository, but the switch below goes
        // through the admin connection, because the rules refuse it to the member.
        wait(member.repository->registerMachine(projectId,
            TransferMachine(TransferMachineFields {
                member.uid, QStringLiteral("S"), machineId, QStringLiteral("M") })));
        // Merge keeps the fields just registered; a plain set would replace the whole document
        // with the switch alone.
        wait(admin->document(QStringLiteral("projects/%1/transfers/%2").arg(projectId, machineDoc))
                 .set({ { QStringLiteral("enabled"), true } }, firebase::SetOption::Merge));
        return machineDoc;
    }

    // Starts from an empty project and fills in the id and name, which must be those of the
    // document written in SetUp: the folder on disk and the paths in the cloud are derived from
    // them.
    SyncProject syncProject() const
    {
        projects::Project p = projects::Project::empty();
        p.id = projectId;
        p.name = projectName;
        return SyncProject(p);
    }

    // Reads a file list as admin, so the result doesn't depend on the rights of the member under
    // test. The argument is "all" for the project's list or a machine's document id for that
    // machine's list.
    QList<TransferFile> listOf(const QString &collection)
    {
        const firebase::QuerySnapshot snapshot
            = wait(admin
                       ->collection(QStringLiteral("projects/") + projectId
                           + QStringLiteral("/transfers/") + collection + QStringLiteral("/files"))
                       .get());
        QList<TransferFile> files;
        for (const auto &d : snapshot.documents)
            files.append(TransferFile::fromJson(d.data()));
        return files;
    }

    // Both folders are deleted with the fixture, after the locals of the test body, so an uploader
    // or downloader is gone before its root disappears.
    QTemporaryDir uploads;
    QTemporaryDir downloads;
    QString projectId;
    // A name that is no plain folder name: it stays one folder inside the root.
    const QString projectName = QStringLiteral("Shoot #1 / 100% & more?");
};

using test_support::driveFakeClock;

// Every file goes up within the first listing period (60 s), renamed ones included: the uploader
// takes up a file it renamed at once, also one it renamed while listing the folder at its start.
TEST_F(TransfersItest, AFolderGoesUpIntoDoneAndAnotherMembersMachineFetchesItsProxies)
{
    using namespace std::chrono_literals;
    // One clock drives the uploader, the receiver's repository and the downloader, so their timers
    // advance together. It is declared first because the others keep a pointer to it.
    async::FakeClock clock;
    Member uploader(QStringLiteral("up"));
    Member receiver(QStringLiteral("down"), &clock);
    addMember(uploader, true);
    addMember(receiver, true);
    const QString receiverMachine = QStringLiteral("MAC-RECEIVER");
    // The machine is there and enabled before the uploader starts, so each finished proxy is also
    // listed for it and not only for the project.
    wait(admin
             ->document(QStringLiteral("projects/%1/transfers/%2@%3")
                            .arg(projectId, receiver.uid, receiverMachine))
             .set({ { QStringLiteral("userId"), receiver.uid },
                 { QStringLiteral("userName"), QStringLiteral("Rita Receiver") },
                 { QStringLiteral("machineId"), receiverMachine },
                 { QStringLiteral("machineName"), QStringLiteral("Edit Bay") },
                 { QStringLiteral("enabled"), true } }));

    const QString folder = claimProjectFolder(uploads.path(), projectName, projectId);
    // Only the slash of the project name is replaced, since it would split the name into two
    // folders; "#", "%", "&" and "?" stay.
    ASSERT_EQ(folder, uploads.path() + QStringLiteral("/Shoot #1 _ 100% & more?"));
    // The names carry spaces and characters with a meaning in URLs, which must survive signing,
    // upload, listing and download unchanged. "Solo.mov" lies directly in the proxy folder and so
    // has no day folder.
    const QMap<QString, QByteArray> proxies {
        { QStringLiteral("Day1/Interview 1.mov"), randomBytes(300 * 1024) },
        { QStringLiteral("Day1/Interview 2.mov"), randomBytes(200 * 1024) },
        { QStringLiteral("Day 2/Take ?&%=+.mov"), randomBytes(64 * 1024) },
        { QStringLiteral("Solo.mov"), randomBytes(1000) },
    };
    for (auto it = proxies.begin(); it != proxies.end(); ++it)
        writeFile(folder + QStringLiteral("/_proxy/") + it.key(), it.value());
    writeFile(folder + QStringLiteral("/_graded/Day1/A001 2.mp4"), randomBytes(5000));
    // "notes #3.csv" loses its "#" on the way, beside a file that has that name already; an
    // earlier "Solo.mov" is in "_done" already. Neither is replaced.
    const QByteArray hashNotes = "scene,take\n1,2\n";
    const QByteArray plainNotes = "scene,take\n3,4\n";
    const QByteArray earlierSolo = "an earlier upload";
    writeFile(folder + QStringLiteral("/Day1/notes #3.csv"), hashNotes);
    writeFile(folder + QStringLiteral("/Day1/notes 3.csv"), plainNotes);
    writeFile(folder + QStringLiteral("/_done/_proxy/Solo.mov"), earlierSolo);
    writeFile(folder + QStringLiteral("/Day1/skip.jpg"), "not uploaded");

    UploaderOptions upOptions;
    upOptions.clock = &clock;
    Uploader up(*uploader.token, http::HttpClient(), syncProject(), *uploader.repository,
        uploads.path(), uploader.uid, upOptions);
    ASSERT_EQ(up.projectUploadDir(), folder);
    // "notes #3.csv" turns into "notes 3.csv", which its neighbour also claims, so one of the two
    // ends as "notes 3 (1).csv". The new "Solo.mov" gives way to the earlier one in the same
    // manner and becomes "Solo (1).mov".
    const QStringList expectedDone { QStringLiteral("_done/Day1/notes 3 (1).csv"),
        QStringLiteral("_done/Day1/notes 3.csv"), QStringLiteral("_done/_graded/Day1/A001 2.mp4"),
        QStringLiteral("_done/_proxy/Day 2/Take ?&%=+.mov"),
        QStringLiteral("_done/_proxy/Day1/Interview 1.mov"),
        QStringLiteral("_done/_proxy/Day1/Interview 2.mov"),
        QStringLiteral("_done/_proxy/Solo (1).mov"), QStringLiteral("_done/_proxy/Solo.mov") };
    // The limit of 55 s lies below the listing period of 60 s, so a file that had to wait for the
    // second listing fails the test. On failure the folder's content is printed, which shows the
    // file that stayed behind.
    ASSERT_TRUE(driveFakeClock(
        clock,
        [&] {
            const QStringList now = filesBelow(folder);
            return std::all_of(expectedDone.begin(), expectedDone.end(),
                [&](const QString &p) { return now.contains(p); });
        },
        55s))
        << filesBelow(folder).join(u',').toStdString();
    // A jpg outside the proxy and graded folders is not taken up and stays where it was.
    EXPECT_TRUE(filesBelow(folder).contains(QStringLiteral("Day1/skip.jpg")));
    // Which of the two notes gets the plain name depends on the order of their upload, so the
    // contents are compared as a set. Both texts must be there, which shows that neither replaced
    // the other.
    EXPECT_EQ(QSet<QByteArray>({ readFile(folder + QStringLiteral("/_done/Day1/notes 3.csv")),
                  readFile(folder + QStringLiteral("/_done/Day1/notes 3 (1).csv")) }),
        QSet<QByteArray>({ hashNotes, plainNotes }));
    EXPECT_EQ(readFile(folder + QStringLiteral("/_done/_proxy/Solo.mov")), earlierSolo);
    EXPECT_EQ(readFile(folder + QStringLiteral("/_done/_proxy/Solo (1).mov")),
        proxies.value(QStringLiteral("Solo.mov")));
    wait(up.dispose());

    // Every proxy once in the project's list and in the enabled machine's, under its own name.
    QStringList all;
    for (const TransferFile &f : listOf(QStringLiteral("all")))
        all.append(f.filePath);
    all.sort();
    QStringList expected = proxies.keys();
    expected.sort();
    // Comparing the sorted lists also catches duplicates: a proxy listed twice would make the
    // first list longer. The keys say "Solo.mov", so the "(1)" given in "_done" must not reach the
    // cloud's list.
    EXPECT_EQ(all, expected);
    // Taken before the downloader starts, and used again further down for the modification times
    // the received files must carry.
    const QList<TransferFile> listed = listOf(receiver.uid + QLatin1Char('@') + receiverMachine);
    ASSERT_EQ(listed.size(), proxies.size());
    for (const TransferFile &f : listed) {
        EXPECT_EQ(f.status, TransferStatus::queued) << f.filePath.toStdString();
        EXPECT_EQ(f.bytes, proxies.value(f.filePath).size()) << f.filePath.toStdString();
        // The root directory is the part before the first slash: "Day1/Interview 1.mov" gives
        // "Day1". Without a slash the section is the whole path, so "Solo.mov" is its own root
        // directory.
        EXPECT_EQ(f.rootDirectory, f.filePath.section(u'/', 0, 0));
    }

    // The receiving member's downloader, on a machine of its own.
    DownloaderOptions options;
    // Has to be the id in the machine document's name, as the downloader works through the list
    // stored under the member's uid and this id.
    options.machineId = receiverMachine;
    options.clock = &clock;
    Downloader down(downloads.path(), syncProject(), *receiver.repository, receiver.uid, options);
    const QString target = down.projectDownloadDir();
    ASSERT_TRUE(isInside(downloads.path(), target));
    ASSERT_TRUE(driveFakeClock(
        clock,
        [&] {
            // The list is read anew from the cloud on each check, so what counts is the status the
            // downloader wrote there. An empty list would pass at once; the size check above rules
            // that out.
            for (const TransferFile &f : listOf(receiver.uid + QLatin1Char('@') + receiverMachine))
                if (f.status != TransferStatus::completed)
                    return false;
            return true;
        },
        55s))
        << "every proxy comes down at the first attempt";
    for (auto it = proxies.begin(); it != proxies.end(); ++it) {
        EXPECT_EQ(readFile(target + QLatin1Char('/') + it.key()), it.value())
            << it.key().toStdString();
        const TransferFile &doc = *std::find_if(listed.begin(), listed.end(),
            [&](const TransferFile &f) { return f.filePath == it.key(); });
        // The received file carries the modification time from its listing, to the millisecond,
        // and not the time of the download.
        EXPECT_EQ(
            QFileInfo(target + QLatin1Char('/') + it.key()).lastModified().toMSecsSinceEpoch(),
            doc.modificationTime.millisecondsSinceEpoch());
    }
    // Nothing may be left over in the folder for unfinished downloads once each file has its final
    // place.
    EXPECT_TRUE(QDir(target + QStringLiteral("/.tmp")).isEmpty());
    const firebase::DocumentSnapshot machine
        = wait(admin
                   ->document(QStringLiteral("projects/%1/transfers/%2@%3")
                                  .arg(projectId, receiver.uid, receiverMachine))
                   .get());
    // The percentage is waited for separately, because it is stored in the machine's document and
    // not in the file entries, and need not be there as soon as the last file is completed.
    EXPECT_TRUE(driveFakeClock(
        clock,
        [&] {
            return wait(admin
                            ->document(QStringLiteral("projects/%1/transfers/%2@%3")
                                           .arg(projectId, receiver.uid, receiverMachine))
                            .get())
                       .data()
                       .value(QStringLiteral("percentDone"))
                       .toDouble()
                == 100.0;
        },
        55s));
    wait(down.dispose());
}

// Answers every request with a head that promises more than the body it sends, then closes.
class ShortAnswers : public QTcpServer
{
public:
    // Port 0 lets the system pick a free port, which address() reads back, so tests don't compete
    // for a fixed one.
    ShortAnswers()
    {
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal can stand for several waiting connections, so the queue is
            // emptied each time.
            while (QTcpSocket *socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                    socket->readAll();
                    // The head promises 1000 bytes, 400 follow and the connection closes. The
                    // client has a status of 200 and can tell only from the missing 600 bytes that
                    // the body broke off.
                    socket->write("HTTP/1.1 200 OK\r\ncontent-length: 1000\r\n\r\n");
                    socket->write(QByteArray(400, 'x'));
                    socket->flush();
                    socket->disconnectFromHost();
                });
            }
        });
    }
    QString address() const
    {
        return QStringLiteral("http://127.0.0.1:%1/short").arg(serverPort());
    }
};

// The repository of a member whose download addresses of some files lead elsewhere, and whose
// upload addresses, when one is given, all lead there.
class RedirectedAddresses : public TransfersRepository
{
public:
    RedirectedAddresses(
        Dependencies d, QHash<QString, QString> addresses, QString uploadAddress = {})
        : TransfersRepository(std::move(d))
        , m_addresses(std::move(addresses))
        , m_uploadAddress(std::move(uploadAddress))
    {
    }
    // Only the file paths in the map are diverted; for the others the real cloud function is
    // asked. A single downloader can thus meet a broken server for one file and the real store for
    // the next.
    QCoro::Task<QString> getSignedDownloadUrl(QString projectId, QString fileName) override
    {
        if (m_addresses.contains(fileName))
            co_return m_addresses.value(fileName);
        co_return co_await TransfersRepository::getSignedDownloadUrl(projectId, fileName);
    }
    QCoro::Task<QString> getSignedUploadUrl(QString projectId, QString fileName) override
    {
        // An empty address means that uploads are not redirected.
        if (!m_uploadAddress.isEmpty())
            co_return m_uploadAddress;
        co_return co_await TransfersRepository::getSignedUploadUrl(projectId, fileName);
    }

private:
    QHash<QString, QString> m_addresses;
    QString m_uploadAddress;
};

// The member's repository with those addresses redirected; its timers on clock when given.
std::unique_ptr<RedirectedAddresses> redirectedFor(const Member &member,
    QHash<QString, QString> downloads, QString upload = {}, async::Clock *clock = nullptr)
{
    TransfersRepository::Dependencies d;
    d.db = *member.db;
    d.functions = member.cloud.functions.get();
    d.storage = member.storage.get();
    d.clock = clock;
    return std::make_unique<RedirectedAddresses>(
        std::move(d), std::move(downloads), std::move(upload));
}

// Takes every request in and then falls silent: it reads what comes and never answers, or (for
// downloads) answers each request with a head that promises 1000 bytes and sends 100 of them.
// Counts the requests (a client may send the next one on the same connection).
class SilentServer : public QTcpServer
{
public:
    // With false the server only reads, which leaves an upload without an answer; with true it
    // begins a download and stalls. In both cases the connection stays open, so the client sees
    // neither an end nor an error and only its own time limit can end the transfer.
    explicit SilentServer(bool startsAnAnswer)
    {
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this, startsAnAnswer] {
            while (QTcpSocket *socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket, startsAnAnswer] {
                    // Counts request lines such as "PUT /silent HTTP/1.1" in the data that
                    // arrived. The body of an upload comes through the same signal, often in
                    // several pieces, so counting signals would give too many.
                    const qsizetype requests = socket->readAll().count("/silent HTTP/1.");
                    m_requests += int(requests);
                    for (qsizetype i = 0; startsAnAnswer && i < requests; ++i) {
                        socket->write("HTTP/1.1 200 OK\r\ncontent-length: 1000\r\n\r\n");
                        socket->write(QByteArray(100, 'x'));
                        socket->flush();
                    }
                });
            }
        });
    }
    QString address() const
    {
        return QStringLiteral("http://127.0.0.1:%1/silent").arg(serverPort());
    }
    int requests() const { return m_requests; }

private:
    int m_requests = 0;
};

TEST_F(TransfersItest, AnUploadWithoutProgressIsCancelledAndTriedAgainAndAStopEndsInItsGrace)
{
    using namespace std::chrono_literals;
    // Has to exist before the uploader, because the attempts are counted from the messages it
    // logs.
    test_support::ScopedLogRecorder logs;
    async::FakeClock clock;
    Member member(QStringLiteral("silent-up"));
    addMember(member, true);
    SilentServer server(false);
    const auto repository = redirectedFor(member, {}, server.address());
    const QString folder = claimProjectFolder(uploads.path(), projectName, projectId);
    const QString proxy = folder + QStringLiteral("/_proxy/Day1/A001.mov");
    // One small proxy is enough: the server takes its 4096 bytes and stays silent, so what runs
    // out is the wait for the answer.
    writeFile(proxy, randomBytes(4096));
    UploaderOptions options;
    options.clock = &clock;
    Uploader up(*member.token, http::HttpClient(), syncProject(), *repository, uploads.path(),
        member.uid, options);
    ASSERT_TRUE(driveFakeClock(
        clock, [&] { return server.requests() >= 1; }, 30s));
    // A minute without progress: cancelled, and the file is taken up and sent again (well
    // before the next listing would take it up).
    const auto attempts = [&] {
        // A start is counted when the uploader logs it, whether or not its request has reached the
        // server yet.
        return logs->messages(QStringLiteral("Uploader"), logging::Level::Info)
            .filter(QStringLiteral("Uploading proxy "))
            .size();
    };
    // The 90 s leave room for the minute without progress and the new start after it.
    ASSERT_TRUE(driveFakeClock(
        clock, [&] { return attempts() >= 2; }, 90s));
    // Exactly one: the first attempt was cancelled, while the second has only just begun and has
    // not used up its own minute.
    EXPECT_EQ(logs->messages(QStringLiteral("Uploader"), logging::Level::Warning)
                  .filter(QStringLiteral("Cancelling the upload of "))
                  .size(),
        1);
    // A stop ends within its graces, whatever the upload still does.
    auto stopping = up.stop();
    ASSERT_TRUE(driveFakeClock(
        clock, [&] { return stopping.isReady(); }, 15s));
    EXPECT_EQ(up.runningWorkers(), 0);
}

TEST_F(TransfersItest, ADownloadWithoutProgressIsAbortedAndTriedAgainAndAStopEndsInItsGrace)
{
    using namespace std::chrono_literals;
    async::FakeClock clock;
    Member member(QStringLiteral("silent-down"), &clock);
    addMember(member, true);
    const QString machineId = QStringLiteral("MAC-SILENT");
    const QString machineDoc = enabledMachine(member, machineId);
    // The entry is written straight into the machine's list, without an object in the store,
    // because the address of this path leads to the silent server. Its 1000 bytes match the length
    // the server promises, so the size gives no reason to turn the answer down.
    TransferFile listed;
    listed.status = TransferStatus::queued;
    listed.filePath = QStringLiteral("Day1/silent.mov");
    listed.rootDirectory = QStringLiteral("Day1");
    listed.bytes = 1000;
    listed.modificationTime = utils::DateTime::utc(2024, 5, 3, 10);
    wait(member.repository->distributeFiles({ listed }, projectId, machineId, member.uid));

    SilentServer server(true);
    // The repository gets the fake clock as well, so its timers keep step with those of the
    // downloader.
    const auto repository
        = redirectedFor(member, { { listed.filePath, server.address() } }, {}, &clock);
    DownloaderOptions options;
    options.machineId = machineId;
    options.clock = &clock;
    Downloader down(downloads.path(), syncProject(), *repository, member.uid, options);
    ASSERT_TRUE(driveFakeClock(
        clock, [&] { return server.requests() >= 1; }, 30s));
    // A minute without a byte: aborted, counted as no failure of the file, tried again later.
    ASSERT_TRUE(driveFakeClock(
        clock, [&] { return server.requests() >= 2; }, 180s));
    // A stalled connection says nothing about the file itself, so its error count stays at 0.
    for (const TransferFile &f : listOf(machineDoc))
        EXPECT_EQ(f.errorCount, 0) << f.filePath.toStdString();
    auto stopping = down.stop();
    ASSERT_TRUE(driveFakeClock(
        clock, [&] { return stopping.isReady(); }, 15s));
    EXPECT_EQ(down.runningWorkers(), 0);
    // The 100 bytes that did arrive must not remain, neither under the final name nor as a hidden
    // partial file. Only the marker of the project folder is left.
    EXPECT_EQ(
        filesBelow(down.projectDownloadDir()), QStringList({ QStringLiteral(".kestrane-project") }))
        << filesBelow(down.projectDownloadDir()).join(u',').toStdString();
    wait(down.dispose());
}

TEST_F(TransfersItest, AShortAnswerAWrongSizeAndAMissingObjectLeaveNoFileAndCountAsFailures)
{
    Member member(QStringLiteral("short"));
    addMember(member, true);
    const QString machineId = QStringLiteral("MAC-SHORT");
    const QString machineDoc = enabledMachine(member, machineId);

    // A real object whose listing promises one byte more than it holds.
    const QByteArray bytes = randomBytes(4096);
    const QString address
        = wait(member.repository->getSignedUploadUrl(projectId, QStringLiteral("Day1/wrong.mov")));
    http::HttpRequest put;
    put.method = QByteArrayLiteral("PUT");
    // The signed address is already percent-encoded and is taken as it is; encoding it once more
    // would change the path or the signature.
    put.url = QUrl::fromEncoded(address.toUtf8());
    put.body = bytes;
    ASSERT_EQ(wait(http::HttpClient().send(put)).status, 200);

    auto listed = [&](const char *path, qint64 size) {
        TransferFile f;
        f.status = TransferStatus::queued;
        f.filePath = QString::fromLatin1(path);
        f.rootDirectory = QStringLiteral("Day1");
        f.bytes = size;
        f.modificationTime = utils::DateTime::utc(2024, 5, 3, 10);
        return f;
    };
    // Three ways to fail: "wrong.mov" is listed with 4097 bytes but holds 4096, "short.mov" breaks
    // off after 400 of 1000, and "missing.mov" was not uploaded at all.
    wait(member.repository->distributeFiles(
        { listed("Day1/wrong.mov", bytes.size() + 1), listed("Day1/short.mov", 1000),
            listed("Day1/missing.mov", 10) },
        projectId, machineId, member.uid));

    ShortAnswers server;
    const auto repository
        = redirectedFor(member, { { QStringLiteral("Day1/short.mov"), server.address() } });
    // No clock is set, so this downloader runs in real time and the test waits with until.
    DownloaderOptions options;
    options.machineId = machineId;
    Downloader down(downloads.path(), syncProject(), *repository, member.uid, options);
    auto errorsOf = [&](const char *path) {
        for (const TransferFile &f : listOf(machineDoc))
            if (f.filePath == QLatin1String(path))
                return f.errorCount;
        // The value -1 stands for a file that is not in the list, so a missing entry can't pass
        // for one with no errors.
        return qint64(-1);
    };
    ASSERT_TRUE(until([&] {
        return errorsOf("Day1/wrong.mov") == 1 && errorsOf("Day1/missing.mov") == 1;
    })) << "a wrong size and a refusal count once each";
    // A body that broke off is a failure of the network: it counts nothing and waits for a
    // later attempt.
    until([] { return false; }, std::chrono::seconds(2));
    EXPECT_EQ(errorsOf("Day1/short.mov"), 0);
    EXPECT_EQ(errorsOf("Day1/wrong.mov"), 1) << "no second attempt at once";
    const QString target = down.projectDownloadDir();
    // All three downloads failed, so only the project marker may be in the folder; the partial and
    // wrongly sized bodies are gone.
    EXPECT_EQ(filesBelow(target), QStringList({ QStringLiteral(".kestrane-project") }))
        << filesBelow(target).join(u',').toStdString();
    wait(down.dispose());
}

// The repository of a member whose first marks of a file as completed fail as an offline
// machine's writes do.
class FailingMarks : public TransfersRepository
{
public:
    FailingMarks(Dependencies d, int failures)
        : TransfersRepository(std::move(d))
        , m_failures(failures)
    {
    }
    // Counts the call first and then fails the given number of times before it passes calls on.
    // With 2, the first and second calls throw without touching the cloud, and the third writes
    // the mark. So the counter includes failed calls.
    QCoro::Task<void> markTransferAsFinished(
        QString filePath, QString projectId, QString machineId, QString userId) override
    {
        ++marks;
        if (m_failures > 0) {
            --m_failures;
            throw firebase::FirestoreException(firebase::FirestoreException::Code::Unavailable,
                QStringLiteral("the mark did not reach the cloud"));
        }
        co_await TransfersRepository::markTransferAsFinished(
            std::move(filePath), std::move(projectId), std::move(machineId), std::move(userId));
    }
    // Public so that the test can follow the attempts while the downloader runs.
    int marks = 0;

private:
    int m_failures;
};

TEST_F(TransfersItest, AMarkAsCompletedThatFailedIsTriedAgain)
{
    using namespace std::chrono_literals;
    async::FakeClock clock;
    Member member(QStringLiteral("marks"), &clock);
    addMember(member, true);
    const QString machineId = QStringLiteral("MAC-MARKS");
    const QString machineDoc = enabledMachine(member, machineId);
    // The object is real and its listing has the right size, so the download itself succeeds and
    // only the mark can fail.
    const QByteArray bytes = randomBytes(2048);
    const QString path = QStringLiteral("Day1/marked.mov");
    const QString address = wait(member.repository->getSignedUploadUrl(projectId, path));
    http::HttpRequest put;
    put.method = QByteArrayLiteral("PUT");
    put.url = QUrl::fromEncoded(address.toUtf8());
    put.body = bytes;
    ASSERT_EQ(wait(http::HttpClient().send(put)).status, 200);
    TransferFile listed;
    listed.status = TransferStatus::queued;
    listed.filePath = path;
    listed.rootDirectory = QStringLiteral("Day1");
    listed.bytes = bytes.size();
    listed.modificationTime = utils::DateTime::utc(2024, 5, 3, 10);
    wait(member.repository->distributeFiles({ listed }, projectId, machineId, member.uid));

    TransfersRepository::Dependencies d;
    d.db = *member.db;
    d.functions = member.cloud.functions.get();
    d.storage = member.storage.get();
    d.clock = &clock;
    // Declared before the downloader, which refers to it, and therefore destroyed after it.
    FailingMarks repository(std::move(d), 2);
    DownloaderOptions options;
    options.machineId = machineId;
    options.clock = &clock;
    Downloader down(downloads.path(), syncProject(), repository, member.uid, options);
    auto status = [&] {
        const QList<TransferFile> files = listOf(machineDoc);
        // Without exactly one entry there is no status, so a lost or duplicated entry fails the
        // comparisons below.
        return files.size() == 1 ? files.first().status : std::nullopt;
    };
    ASSERT_TRUE(driveFakeClock(
        clock, [&] { return repository.marks >= 1; }, 30s));
    // The file is already complete in its place when the first mark is tried. The order matters: a
    // mark written earlier would call a file completed that a crash could still prevent from
    // landing.
    EXPECT_EQ(readFile(down.projectDownloadDir() + QLatin1Char('/') + path), bytes);
    EXPECT_EQ(status(), TransferStatus::queued) << "the first mark did not reach the cloud";
    // 300 s of fake time leave room for two failed marks and the pauses between the attempts.
    ASSERT_TRUE(driveFakeClock(
        clock, [&] { return status() == TransferStatus::completed; }, 300s))
        << "marks tried: " << repository.marks;
    // Two calls fail by design, so the earliest that can reach the cloud is the third.
    EXPECT_GE(repository.marks, 3) << "tried until one went through";
    const int marks = repository.marks;
    // The condition stays false, so this only moves the clock on by 150 s. A retry timer that was
    // still running would raise the counter in that time.
    driveFakeClock(
        clock, [] { return false; }, 150s);
    EXPECT_EQ(repository.marks, marks) << "and then no more";
    EXPECT_EQ(readFile(down.projectDownloadDir() + QLatin1Char('/') + path), bytes)
        << "the file is not fetched again";
    wait(down.dispose());
}

TEST_F(TransfersItest, AMemberWithoutThePermissionGetsNoAddressAndNoTransferDocuments)
{
    Member outsider(QStringLiteral("noright"));
    addMember(outsider, false);
    // A try block instead of EXPECT_THROW, because the error's code is checked as well: another
    // failure, such as an unreachable function, must not pass for a refusal.
    try {
        wait(outsider.repository->getSignedUploadUrl(projectId, QStringLiteral("Day1/A.mov")));
        ADD_FAILURE() << "an address without the permission";
    } catch (const firebase::FunctionsException &e) {
        EXPECT_EQ(e.code(), QStringLiteral("permission-denied"));
    }
    try {
        // This member also lacks the permission, yet the expected code is "invalid-argument": a
        // path that climbs out with ".." is turned down for its form, before the permission
        // decides.
        wait(
            outsider.repository->getSignedDownloadUrl(projectId, QStringLiteral("../other/A.mov")));
        ADD_FAILURE() << "an address of a path outside the proxy folder";
    } catch (const firebase::FunctionsException &e) {
        EXPECT_EQ(e.code(), QStringLiteral("invalid-argument"));
    }
    // The machine carries the member's own uid, so the missing permission is what the rules can
    // object to, not a registration for somebody else.
    EXPECT_THROW(wait(outsider.repository->registerMachine(projectId,
                     TransferMachine(TransferMachineFields { outsider.uid, QStringLiteral("O"),
                         QStringLiteral("MAC-O"), QStringLiteral("M") }))),
        firebase::FirestoreException);
    // Read through the member's own connection; the admin connection used elsewhere in these tests
    // would not show what the rules allow a member.
    EXPECT_THROW(wait(outsider.db
                          ->collection(QStringLiteral("projects/") + projectId
                              + QStringLiteral("/transfers/all/files"))
                          .get()),
        firebase::FirestoreException);
}

TEST_F(TransfersItest, RegisteringAgainKeepsTheSwitchTheProgressAndTheRole)
{
    Member member(QStringLiteral("again"));
    addMember(member, true);
    const QString machineId = QStringLiteral("MAC-AGAIN");
    const QString path
        = QStringLiteral("projects/%1/transfers/%2@%3").arg(projectId, member.uid, machineId);
    // The four values are the user id, user name, machine id and machine name, in the order of the
    // struct's fields; the rest keep their defaults.
    TransferMachineFields fields { member.uid, QStringLiteral("Ada"), machineId,
        QStringLiteral("Studio") };
    wait(member.repository->registerMachine(projectId, TransferMachine(fields)));
    // Sets as admin the three values that a member's registration must leave alone. Merge keeps
    // the registered names beside them.
    wait(admin->document(path).set(
        { { QStringLiteral("enabled"), true }, { QStringLiteral("role"), QStringLiteral("dit") },
            { QStringLiteral("percentDone"), 50.0 } },
        firebase::SetOption::Merge));
    // The changed name shows that the second registration was really written: without it, the
    // unchanged switch, role and progress would prove nothing.
    fields.machineName = QStringLiteral("Studio 2");
    wait(member.repository->registerMachine(projectId, TransferMachine(fields)));
    const TransferMachine machine
        = TransferMachine::fromJson(wait(admin->document(path).get()).data());
    EXPECT_TRUE(machine.enabled());
    EXPECT_EQ(machine.role(), TransferRole::dit);
    EXPECT_EQ(machine.percentDone(), 50.0);
    EXPECT_EQ(machine.machineName(), QStringLiteral("Studio 2"));
    // The member cannot switch the machine on by themselves.
    EXPECT_THROW(wait(member.repository->setMachineEnabled(
                     projectId, member.uid + QLatin1Char('@') + machineId, false)),
        firebase::FirestoreException);
}

} // namespace
} // namespace kestrane::transfer
