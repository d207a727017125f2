#include "features/onboarding/onboarding_model.h"

#include "app/app_state.h"
#include "async/tasks.h"
#include "change_notifiers/current_user.h"
#include "features/authentication/login_cubit.h"
#include "features/onboarding/user_document_writer.h"
#include "main.h"

#include <stdexcept>

namespace kestrane::onboarding
{
namespace
{

template <typename Service> std::shared_ptr<Service> borrowed(QObject *object)
{
    return std::shared_ptr<Service>(
        std::shared_ptr<Service>(), navigation::serviceOf<Service>(object));
}

// The running application's signed-in user: the record of CurrentUser, the id of the identity
// that the session signed in.
class RunningSignedInUser : public ISignedInUser
{
public:
    explicit RunningSignedInUser(app::AppState &state)
        : m_currentUser(state.currentUser)
        , m_session(state.loginCubit)
    {
    }
    bool hasBothConsents() const override
    {
        const users::UserInfo &user = m_currentUser->value();
        return user.privacy.has_value() && user.terms.has_value();
    }
    ConsentChoices storedChoices() const override
    {
        const users::UserInfo &user = m_currentUser->value();
        return { user.crashReports, user.analytics, user.newsletter };
    }
    QString signedInUid() const override
    {
        if (m_session) {
            if (const auto *loggedIn
                = m_session->state().as<authentication::LoginState::LoggedIn>())
                return loggedIn->user.id;
        }
        return QString();
    }

private:
    std::shared_ptr<change_notifiers::CurrentUser> m_currentUser;
    std::shared_ptr<authentication::LoginCubit> m_session;
};

OnBoardingModel::Sources runningSources()
{
    OnBoardingModel::Sources sources;
    if (app::AppState *state = app::runningAppState()) {
        if (state->currentUser)
            sources.user = std::make_shared<RunningSignedInUser>(*state);
        sources.writer = state->providers().find<IUserDocumentWriter>();
        if (!sources.writer)
            sources.writer = std::make_shared<DocumentStoreUserWriter>();
    }
    sources.navigator = navigation::runningNavigator();
    sources.nowUtc = &utils::DateTime::nowUtc;
    return sources;
}

} // namespace

std::optional<bool> nextChoice(const std::optional<bool> &value)
{
    return !value.value_or(true);
}

int checkStateOf(const std::optional<bool> &value)
{
    if (!value)
        return Qt::PartiallyChecked;
    return *value ? Qt::Checked : Qt::Unchecked;
}

OnBoardingModel::OnBoardingModel(QObject *parent)
    : QObject(parent)
{
}

OnBoardingModel::OnBoardingModel(Sources sources, QObject *parent)
    : QObject(parent)
    , m_sources(std::move(sources))
    , m_started(true)
{
    takeInitialValues();
}

OnBoardingModel::~OnBoardingModel() = default;

void OnBoardingModel::componentComplete()
{
    if (m_started)
        return;
    m_started = true;
    m_sources = runningSources();
    takeInitialValues();
}

void OnBoardingModel::takeInitialValues()
{
    if (const auto signedIn = user()) {
        m_termsAccepted = signedIn->hasBothConsents();
        m_choices = signedIn->storedChoices();
    }
    Q_EMIT choicesChanged();
}

void OnBoardingModel::setServicesObject(QObject *services)
{
    if (services == m_services)
        return;
    m_services = services;
    Q_EMIT servicesChanged();
}

std::shared_ptr<ISignedInUser> OnBoardingModel::user() const
{
    return m_services ? borrowed<ISignedInUser>(m_services) : m_sources.user;
}

std::shared_ptr<IUserDocumentWriter> OnBoardingModel::writer() const
{
    return m_services ? borrowed<IUserDocumentWriter>(m_services) : m_sources.writer;
}

std::shared_ptr<navigation::INavigator> OnBoardingModel::navigator() const
{
    return m_services ? borrowed<navigation::INavigator>(m_services) : m_sources.navigator;
}

void OnBoardingModel::toggle(const QString &field)
{
    if (field == QLatin1String("terms"))
        m_termsAccepted = !m_termsAccepted;
    else if (field == QLatin1String("crashReports"))
        m_choices.crashReports = nextChoice(m_choices.crashReports);
    else if (field == QLatin1String("analytics"))
        m_choices.analytics = nextChoice(m_choices.analytics);
    else if (field == QLatin1String("newsletter"))
        m_choices.newsletter = nextChoice(m_choices.newsletter);
    else
        return;
    Q_EMIT choicesChanged();
}

void OnBoardingModel::done()
{
    async::startDetached(finish());
}

QCoro::Task<void> OnBoardingModel::finish()
{
    if (!m_termsAccepted)
        co_return;
    const QPointer<OnBoardingModel> self(this);
    const auto signedIn = user();
    const auto documents = writer();
    const auto nav = navigator();
    const QString uid = signedIn ? signedIn->signedInUid() : QString();
    // An empty id would write into the collection itself; nobody signed in is an error.
    if (uid.isEmpty())
        throw std::runtime_error("Consents cannot be stored: nobody is signed in");
    userDocumentPath(uid); // refuses an id that names another document
    if (!documents)
        throw std::runtime_error("Consents cannot be stored: no user-document writer is provided");
    const std::function<utils::DateTime()> now = m_sources.nowUtc
        ? m_sources.nowUtc
        : std::function<utils::DateTime()>(&utils::DateTime::nowUtc);
    const QVariantMap fields = consentFields(m_choices, now);
    co_await documents->mergeUserDocument(uid, fields);
    if (self && nav)
        nav->goNamed(QStringLiteral("home"));
}

} // namespace kestrane::onboarding
