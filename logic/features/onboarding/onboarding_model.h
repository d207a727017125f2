#pragma once
// The state of the consent page: the terms switch and the three choices, taken once from the
// signed-in user's record, and the done step that stores them in the user's document.
//
// The composition root makes it with the signed-in user of its session, a user-document writer
// over the application's document store and its navigator; tests hand in theirs.
//
// The router sends a signed-in user without both consents to this page: after the write the page
// goes home once the user's record (followed live) holds them, so that one press of Done is
// enough and the way home is not turned back here.

#include "features/navigation/navigator.h"
#include "features/onboarding/consent_document.h"
#include "state/change_notifier.h"
#include "utils/qml/screen_model.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

namespace kestrane::onboarding
{

// The next value of a choice's check box: unset becomes unchecked, unchecked checked, checked
// unchecked.
std::optional<bool> nextChoice(const std::optional<bool> &value);
// Qt::CheckState of a choice: unset is partially checked (undecided).
int checkStateOf(const std::optional<bool> &value);

class OnBoardingModel : public QObject
{
    Q_OBJECT
    KESTRANE_SCREEN_MODEL
    Q_PROPERTY(bool termsAccepted READ termsAccepted NOTIFY choicesChanged)
    // Qt::CheckState values.
    Q_PROPERTY(int termsState READ termsState NOTIFY choicesChanged)
    Q_PROPERTY(int crashReportsState READ crashReportsState NOTIFY choicesChanged)
    Q_PROPERTY(int analyticsState READ analyticsState NOTIFY choicesChanged)
    Q_PROPERTY(int newsletterState READ newsletterState NOTIFY choicesChanged)

public:
    struct Sources {
        std::shared_ptr<ISignedInUser> user;
        std::shared_ptr<IUserDocumentWriter> writer;
        std::shared_ptr<navigation::INavigator> navigator;
        std::function<utils::DateTime()> nowUtc; // UTC
        // Notifies on every change of the signed-in user's record (none: the page goes home
        // right after the write).
        state::ChangeNotifier *userChanges = nullptr;
    };

    explicit OnBoardingModel(Sources sources, QObject *parent = nullptr);
    ~OnBoardingModel() override;

    bool termsAccepted() const { return m_termsAccepted; }
    int termsState() const { return checkStateOf(m_termsAccepted); }
    int crashReportsState() const { return checkStateOf(m_choices.crashReports); }
    int analyticsState() const { return checkStateOf(m_choices.analytics); }
    int newsletterState() const { return checkStateOf(m_choices.newsletter); }
    const ConsentChoices &choices() const { return m_choices; }

    // A tap on a check box: "terms", "crashReports", "analytics" or "newsletter".
    Q_INVOKABLE void toggle(const QString &field);
    // The done control: nothing while the terms are not accepted; otherwise stores the consents
    // and the choices and goes to the home page (started here; errors go to the error guard).
    Q_INVOKABLE void done();
    // The done step, awaitable.
    QCoro::Task<void> finish();

Q_SIGNALS:
    void choicesChanged();

private:
    void takeInitialValues();
    // Home, once the record holds both consents after a finished write.
    void goHomeWhenConsented();

    Sources m_sources;
    bool m_termsAccepted = false;
    bool m_written = false;
    ConsentChoices m_choices;
};

} // namespace kestrane::onboarding
