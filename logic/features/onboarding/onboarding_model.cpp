/*
 * Holds the consent page's switch and check boxes and runs its done step. The user's values are
 * read once at construction, toggle() changes only the page's copies, and finish() writes them
 * with fresh consents. With no notifier the page goes home straight after the write; with one,
 * m_written marks a finished write until the user's record shows both consents.
 */
#include "features/onboarding/onboarding_model.h"

#include "async/tasks.h"

#include <stdexcept>

namespace kestrane::onboarding
{

std::optional<bool> nextChoice(const std::optional<bool> &value)
{
    // An unset value counts as checked, so the first tap gives unchecked: nullopt reads as true
    // and returns false.
    return !value.value_or(true);
}

int checkStateOf(const std::optional<bool> &value)
{
    if (!value)
        return Qt::PartiallyChecked;
    return *value ? Qt::Checked : Qt::Unchecked;
}

OnBoardingModel::OnBoardingModel(Sources sources, QObject *parent)
    : QObject(parent)
    , m_sources(std::move(sources))
{
    takeInitialValues();
    // With this as the receiver, Qt drops the connection when the page is destroyed.
    if (m_sources.userChanges)
        connect(m_sources.userChanges, &state::ChangeNotifier::changed, this,
            &OnBoardingModel::goHomeWhenConsented);
}

OnBoardingModel::~OnBoardingModel() = default;

void OnBoardingModel::takeInitialValues()
{
    if (const auto signedIn = m_sources.user) {
        m_termsAccepted = signedIn->hasBothConsents();
        m_choices = signedIn->storedChoices();
    }
    Q_EMIT choicesChanged();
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
    // The page may be destroyed while the write is suspended. The local copies keep the writer and
    // navigator alive, and self tells whether members may still be touched.
    const QPointer<OnBoardingModel> self(this);
    const auto signedIn = m_sources.user;
    const auto documents = m_sources.writer;
    const auto nav = m_sources.navigator;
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
    // The fields were fixed before this point, so later toggles don't affect this write. A failure
    // throws here, before m_written is set.
    co_await documents->mergeUserDocument(uid, fields);
    if (!self)
        co_return;
    m_written = true;
    if (!m_sources.userChanges) {
        if (nav)
            nav->goNamed(QStringLiteral("home"));
        co_return;
    }
    // The record may have received the consents during the write, with no further change to come,
    // so it is checked now.
    goHomeWhenConsented();
}

void OnBoardingModel::goHomeWhenConsented()
{
    if (!m_written || !m_sources.user || !m_sources.user->hasBothConsents())
        return;
    // Cleared first, so later record changes don't navigate again.
    m_written = false;
    if (m_sources.navigator)
        m_sources.navigator->goNamed(QStringLiteral("home"));
}

} // namespace kestrane::onboarding
