#pragma once
// One fake of everything the pages' faces ask of the application, for Qt Quick Tests, handed to
// the pages as their screens: it records navigation, sign-outs, user-document writes and support
// tickets, and answers with what the test sets. Registered as FakeServices in the QML module
// "KestraneTesting".

#include "app/testing/recording_screens.h"
#include "features/help/support_ticket_sender.h"
#include "features/navigation/navigator.h"
#include "features/onboarding/consent_document.h"

#include <QObject>
#include <QStringList>
#include <QVariantList>

namespace kestrane::test_support
{

class QmlFakeServices : public RecordingScreens,
                        public navigation::ISignOut,
                        public onboarding::ISignedInUser,
                        public onboarding::IUserDocumentWriter,
                        public help::ISupportTicketSender
{
    Q_OBJECT
    // "go:<location>" and "logout", in order.
    Q_PROPERTY(QStringList events READ recorded NOTIFY changed)
    Q_PROPERTY(bool hasConsents MEMBER m_hasConsents NOTIFY changed)
    Q_PROPERTY(QVariant crashReports MEMBER m_crashReports NOTIFY changed)
    Q_PROPERTY(QVariant analytics MEMBER m_analytics NOTIFY changed)
    Q_PROPERTY(QVariant newsletter MEMBER m_newsletter NOTIFY changed)
    Q_PROPERTY(QString uid MEMBER m_uid NOTIFY changed)
    Q_PROPERTY(bool failWrites MEMBER m_failWrites NOTIFY changed)
    // Maps with "uid" and "fields".
    Q_PROPERTY(QVariantList writes READ writes NOTIFY changed)
    Q_PROPERTY(int ticketFailures MEMBER m_ticketFailures NOTIFY changed)
    Q_PROPERTY(QVariantList tickets READ tickets NOTIFY changed)

public:
    using RecordingScreens::RecordingScreens;

    // The models of the drawer, the consent page, the help page and the sign-up badge over this
    // fake.
    navigation::NavigationDrawerModel *navigationDrawer(QObject *owner) override;
    onboarding::OnBoardingModel *onBoarding(QObject *owner) override;
    help::HelpPageModel *helpPage(QObject *owner) override;
    demo::SignUpBadgeModel *signUpBadge(QObject *owner) override;

    QVariantList writes() const { return m_writes; }
    QVariantList tickets() const { return m_tickets; }
    Q_INVOKABLE void clear();

    QCoro::Task<void> logout() override;
    bool hasBothConsents() const override { return m_hasConsents; }
    onboarding::ConsentChoices storedChoices() const override;
    QString signedInUid() const override { return m_uid; }
    QCoro::Task<void> mergeUserDocument(const QString &uid, const QVariantMap &fields) override;
    QCoro::Task<void> createSupportTicket(const QVariantMap &request) override;

private:
    bool m_hasConsents = false;
    QVariant m_crashReports;
    QVariant m_analytics;
    QVariant m_newsletter;
    QString m_uid = QStringLiteral("user-1");
    bool m_failWrites = false;
    QVariantList m_writes;
    int m_ticketFailures = 0;
    QVariantList m_tickets;
};

} // namespace kestrane::test_support
