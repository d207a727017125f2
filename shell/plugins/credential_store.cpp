/*
 * Reads an account entry and then its password entry from the system's secret store through
 * QtKeychain, and returns them as one map. Each read is a race between the keychain job and a
 * timer, both feeding one stream whose first value decides. Failed reads become platform
 * exceptions, except a missing password, which only leaves its key out. Another store can be
 * wrapped so that its reading runs on a worker thread.
 */
#include "plugins/credential_store.h"

#include "async/stream.h"
#include "async/tasks.h"
#include "channels/method_channel.h"
#include "config/settings.h"

#include <qt6keychain/keychain.h>

#include <memory>
#include <optional>

namespace kestrane::shell::plugins
{
namespace
{

channels::PlatformException noCredentials()
{
    return channels::PlatformException(
        QStringLiteral("NO_CREDENTIALS"), QStringLiteral("No credentials are stored"));
}

// What one read of the secret store came to. The entry's text is kept here only until the
// caller takes it; it never goes into an error message.
struct Answer {
    bool timedOut = false;
    QKeychain::Error error = QKeychain::NoError;
    QString errorText;
    QString value;
};

// Reads the entry `key`; an answer that takes longer than the time limit counts as timed out.
// The job deletes itself when it finishes, also when that is after the time limit.
QCoro::Task<Answer> readEntry(const KeychainCredentialStore::Options &options, QString key)
{
    // Shared by both callbacks, because a job that finishes after the time limit still adds its
    // answer when this coroutine has already returned.
    auto answers = std::make_shared<async::StreamController<Answer>>();
    auto *job = new QKeychain::ReadPasswordJob(options.service);
    job->setAutoDelete(true);
    // Without the fallback, a missing backend is reported as an error instead of the job turning
    // to unencrypted storage.
    job->setInsecureFallback(false);
    job->setKey(key);
    QObject::connect(job, &QKeychain::Job::finished, job, [answers, job] {
        Answer answer;
        answer.error = job->error();
        if (answer.error == QKeychain::NoError)
            answer.value = job->textData();
        else
            answer.errorText = job->errorString();
        answers->add(answer);
    });
    async::Clock &clock = options.clock ? *options.clock : async::defaultClock();
    async::TimerHandle limit = clock.singleShot(options.timeout, [answers] {
        Answer answer;
        answer.timedOut = true;
        answers->add(answer);
    });
    // The wait for the first value is set up before the job starts, so that a quick answer finds
    // its listener.
    auto first = async::firstValue(answers->stream());
    job->start();
    Answer answer = co_await std::move(first);
    co_return answer;
}

// Turns a failed read into the channel's platform error.
void raiseFailure(const Answer &answer, const KeychainCredentialStore::Options &options)
{
    // Checked before the error code: a timed-out answer still carries the default NoError, which
    // the switch would take for success.
    if (answer.timedOut) {
        throw channels::PlatformException(QStringLiteral("UNAVAILABLE"),
            QStringLiteral("The secret store did not answer within %1 ms")
                .arg(options.timeout.count()));
    }
    switch (answer.error) {
    case QKeychain::NoError:
        return;
    case QKeychain::EntryNotFound:
        throw noCredentials();
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
        throw channels::PlatformException(QStringLiteral("UNAVAILABLE"),
            QStringLiteral("No secret store is available: ") + answer.errorText);
    default:
        throw channels::PlatformException(QStringLiteral("KEYCHAIN_ERROR"),
            QStringLiteral("The secret store failed: ") + answer.errorText);
    }
}

} // namespace

QCoro::Task<QVariantMap> EmptyCredentialStore::readCredentials()
{
    throw noCredentials();
    // Not reached, but it makes the function a coroutine, so the exception arrives through the
    // returned task and not from the call itself.
    co_return {};
}

KeychainCredentialStore::KeychainCredentialStore()
    : KeychainCredentialStore(Options { defaultService() })
{
}

KeychainCredentialStore::KeychainCredentialStore(Options options)
    : m_options(std::move(options))
{
}

QString KeychainCredentialStore::defaultService()
{
    return config::setting(QStringLiteral("shell.vaultService"), QStringLiteral("Kestrane"));
}

QCoro::Task<QVariantMap> KeychainCredentialStore::readCredentials()
{
    // readEntry takes the options by reference, so this copy in the coroutine's frame keeps them
    // valid across both waits.
    const Options options = m_options;
    auto readingAccount = readEntry(options, QStringLiteral("acct"));
    const Answer account = co_await std::move(readingAccount);
    raiseFailure(account, options);

    QVariantMap credentials { { QStringLiteral("acct"), account.value } };
    // The time limit applies to each read: with 1000 ms, an account answered after 900 ms still
    // leaves the password a full 1000 ms.
    auto readingPassword = readEntry(options, QStringLiteral("spwd"));
    Answer password = co_await std::move(readingPassword);
    // An account without a stored password is answered without "spwd".
    if (password.timedOut || password.error != QKeychain::EntryNotFound) {
        raiseFailure(password, options);
        credentials.insert(QStringLiteral("spwd"), password.value);
    }
    co_return credentials;
}

BackgroundCredentialStore::BackgroundCredentialStore(
    std::shared_ptr<ICredentialStore> inner, async::WorkerThread &thread)
    : m_inner(std::move(inner))
    , m_thread(thread)
{
}

QCoro::Task<QVariantMap> BackgroundCredentialStore::readCredentials()
{
    // The job and its timer are created on the worker thread; the captured pointer keeps the inner
    // store alive until the task has been started there.
    auto reading = m_thread.run<QVariantMap>(
        [inner = m_inner]() -> QCoro::Task<QVariantMap> { return inner->readCredentials(); });
    const QVariantMap credentials = co_await std::move(reading);
    co_return credentials;
}

} // namespace kestrane::shell::plugins
