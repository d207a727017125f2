#include "features/help/help_page_model.h"

#include "async/error_text.h"
#include "async/tasks.h"
#include "features/authentication/scaffold_messenger.h"
#include "features/help/log_tail.h"
#include "features/help/secret_redaction.h"
#include "generated/intl/messages_all.h"
#include "logging/logger.h"
#include "utils/loggers.h"

namespace kestrane::help
{

const QString kThankYouNotice
    = QStringLiteral("Thank you for your request. We will get back to you shortly.");
const QString kFailureNoticePrefix
    = QStringLiteral("Message could not be sent. Please send an email to ");
const QString kLogUnreadableNoticePrefix = QStringLiteral("Your request was not sent. ");

namespace
{

logging::Logger &helpPageModelLog()
{
    return utils::logger(utils::kHelpPageLogger);
}

// Secrets are found in a little more text than is sent, so that one cut by the start of the tail
// is still recognised.
constexpr qsizetype kRedactionMargin = 64 * 1024;

QString logsForRequest(const QString &path)
{
    const QString tail = readLogTail(path, kSupportLogCharacters + kRedactionMargin);
    return lastCharacters(redactSecrets(tail), kSupportLogCharacters);
}

} // namespace

QString supportAddress()
{
    return messages::supportContactAddress();
}

QUrl documentationUrl()
{
    return httpsUrl(webSiteHost(), QStringLiteral("/docs"));
}

HelpPageModel::HelpPageModel(Sources sources, QObject *parent)
    : QObject(parent)
    , m_sources(std::move(sources))
{
}

HelpPageModel::~HelpPageModel() = default;

authentication::ScaffoldMessenger &HelpPageModel::messenger() const
{
    return m_sources.messenger ? *m_sources.messenger : authentication::rootScaffoldMessengerKey();
}

void HelpPageModel::send(const QString &message)
{
    async::startDetached(sendRequest(message));
}

QCoro::Task<void> HelpPageModel::sendRequest(QString message)
{
    // The page may go away while a call runs: from the first suspension on, only what this frame
    // holds is used, and the page only through `self`.
    const QPointer<HelpPageModel> self(this);
    const std::shared_ptr<State> state = m_state;
    const std::shared_ptr<ISupportTicketSender> ticketSender = m_sources.sender;
    const std::shared_ptr<navigation::INavigator> nav = m_sources.navigator;
    const QString path = m_sources.logFilePath ? m_sources.logFilePath() : currentLogFilePath();

    // A log that cannot be read ends the send here, before anything is sent: the person is told,
    // the text stays in the field, and the error goes on to the error guard.
    QString logs;
    try {
        logs = logsForRequest(path);
    } catch (const LogReadError &e) {
        messenger().showSnackBar(kLogUnreadableNoticePrefix + QString::fromStdString(e.what()),
            std::chrono::milliseconds(kFailureNoticeMs));
        throw;
    }
    const QVariantMap request { { QStringLiteral("message"), message },
        { QStringLiteral("logs"), std::move(logs) } };

    state->sending = true;
    Q_EMIT sendingChanged();

    while (state->attempts < kMaxAttempts) {
        if (!self)
            co_return;
        try {
            if (!ticketSender)
                throw std::runtime_error("Support requests cannot be sent from this build");
            co_await ticketSender->createSupportTicket(request);
        } catch (const std::logic_error &) {
            throw; // a fault of the program: the error guard takes it
        } catch (const std::exception &) {
            const std::exception_ptr error = std::current_exception();
            helpPageModelLog().warning(async::describeError(error).text, error);
            ++state->attempts;
            if (self)
                Q_EMIT self->attemptsChanged();
            continue;
        }
        if (!self)
            co_return;
        self->messenger().showSnackBar(
            kThankYouNotice, std::chrono::milliseconds(kThankYouNoticeMs));
        if (nav)
            nav->goNamed(QStringLiteral("home"));
        co_return;
    }
    if (self)
        self->messenger().showSnackBar(
            kFailureNoticePrefix + supportAddress(), std::chrono::milliseconds(kFailureNoticeMs));
}

void HelpPageModel::openDocumentation()
{
    const QUrl url = documentationUrl();
    if (m_sources.launchUrl)
        m_sources.launchUrl(url);
    else
        launchUrl(url);
}

void HelpPageModel::close()
{
    if (m_sources.navigator)
        m_sources.navigator->goNamed(QStringLiteral("home"));
}

} // namespace kestrane::help
