#pragma once
// The state of the help page: the support request with the tail of the current log, sent to the
// server function "create_support_ticket", and the link to the online documentation.
//
// The composition root makes it with the cloud's support-ticket sender and its navigator; tests
// hand in theirs.

#include "features/help/support_ticket_sender.h"
#include "features/help/url_launcher.h"
#include "features/navigation/navigator.h"
#include "utils/qml/screen_model.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

namespace kestrane::authentication
{
class ScaffoldMessenger;
}

namespace kestrane::help
{

// The fixed texts of the help page's notices.
extern const QString kThankYouNotice; // shown for 4 seconds
extern const QString kFailureNoticePrefix; // + the support address, shown for 15 seconds
// + why the log file cannot be read, shown for 15 seconds
extern const QString kLogUnreadableNoticePrefix;
inline constexpr int kThankYouNoticeMs = 4000;
inline constexpr int kFailureNoticeMs = 15000;
inline constexpr int kMaxAttempts = 3;

// The support contact address (the setting "supportAddress").
QString supportAddress();
// The online documentation: "https://" + the web site host + "/docs".
QUrl documentationUrl();

class HelpPageModel : public QObject
{
    Q_OBJECT
    KESTRANE_SCREEN_MODEL
    Q_PROPERTY(bool sending READ sending NOTIFY sendingChanged)
    Q_PROPERTY(int attempts READ attempts NOTIFY attemptsChanged)
    Q_PROPERTY(QUrl documentationUrl READ docsUrl CONSTANT)

public:
    struct Sources {
        std::shared_ptr<ISupportTicketSender> sender;
        std::shared_ptr<navigation::INavigator> navigator;
        std::function<QString()> logFilePath; // the current log file
        UrlLauncher launchUrl;
        // Where the notices go; null: the application's messenger (rootScaffoldMessengerKey()),
        // so that a notice stays when the page closes.
        authentication::ScaffoldMessenger *messenger = nullptr;
    };

    explicit HelpPageModel(Sources sources, QObject *parent = nullptr);
    ~HelpPageModel() override;

    bool sending() const { return m_state->sending; }
    int attempts() const { return m_state->attempts; }
    QUrl docsUrl() const { return documentationUrl(); }

    // A press of "SEND": starts a send of the request text; errors that are not failed calls go
    // to the error guard.
    Q_INVOKABLE void send(const QString &message);
    // The send itself, awaitable (tests).
    QCoro::Task<void> sendRequest(QString message);

    // Opens the documentation in the system's browser: where the program's own web view cannot
    // be loaded.
    Q_INVOKABLE void openDocumentation();
    // The app bar's back button: back to the page below (the home page).
    Q_INVOKABLE void close();

Q_SIGNALS:
    void sendingChanged();
    void attemptsChanged();

private:
    struct State {
        bool sending = false;
        int attempts = 0;
    };

    authentication::ScaffoldMessenger &messenger() const;

    Sources m_sources;
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

} // namespace kestrane::help
