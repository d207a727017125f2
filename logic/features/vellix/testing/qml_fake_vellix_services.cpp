/*
 * Lets Qt Quick tests run the real page models and state holders on fake repositories. This object
 * keeps the shared part of each fake, through which QML feeds lists in and reads recorded calls
 * out. The pages also get it as their navigator, and the missing-files page gets a save dialog
 * that answers from savePath. A test opens a page, delivers its list and then checks what was
 * recorded.
 */
#include "features/vellix/testing/qml_fake_vellix_services.h"

#include "features/vellix/testing/vellix_samples.h"
#include "features/vellix/vellix_dashboard_page_model.h"
#include "features/vellix/vellix_missing_files_page_model.h"

#include <QCoreApplication>
#include <QFile>
#include <QQmlEngine>

namespace kestrane::test_support
{

// Holds a plain reference to the services object, so it must not be asked once that object is
// gone.
class QmlFakeVellixServices::SaveDialog : public vellix::ISaveFileDialog
{
public:
    explicit SaveDialog(QmlFakeVellixServices &owner)
        : m_owner(owner)
    {
    }
    QCoro::Task<std::optional<QString>> askSavePath(QString) override
    {
        ++m_owner.m_saveRequests;
        // Emitted before savePath is read, so a directly connected handler can still set the
        // answer to this request.
        Q_EMIT m_owner.changed();
        return answer(m_owner.m_savePath.isEmpty() ? std::nullopt
                                                   : std::optional<QString>(m_owner.m_savePath));
    }

private:
    // The path is taken by value and lives in the coroutine's frame, so later changes to savePath
    // do not reach an answer already given.
    static QCoro::Task<std::optional<QString>> answer(std::optional<QString> path)
    {
        co_return path;
    }
    QmlFakeVellixServices &m_owner;
};

QmlFakeVellixServices::QmlFakeVellixServices(QObject *parent)
    : RecordingScreens(parent)
    , m_clock(async::toTimePoint(QDateTime(QDate(2024, 5, 3), QTime(12, 0), Qt::UTC)))
    , m_dashboard(std::make_shared<test_support::FakeVellixDashboardRepository::Shared>())
    , m_missing(std::make_shared<test_support::FakeVellixRepository::Shared>())
{
    users::UserInfo me;
    me.id = QStringLiteral("u1");
    m_user.setValue(me);
    m_dashboardCubit = std::make_unique<vellix::VellixDashboardCubit>(m_company, m_user,
        std::make_unique<test_support::FakeVellixDashboardRepository>(m_dashboard));
}

QmlFakeVellixServices::~QmlFakeVellixServices()
{
    // Closed first, while the company, the user and the shared lists it was built on still exist.
    m_dashboardCubit->close();
}

vellix::VellixDashboardPageModel *QmlFakeVellixServices::vellixDashboardPage(QObject *owner)
{
    // The navigator pointer has an empty deleter because the page does not own this object; a
    // normal one would delete it along with the last copy. The cubit is lent too, so its state
    // carries over from one dashboard page to the next.
    return new vellix::VellixDashboardPageModel(
        { m_dashboardCubit.get(), std::shared_ptr<navigation::INavigator>(this, [](auto *) {}),
            &m_clock },
        owner);
}

vellix::VellixMissingFilesPageModel *QmlFakeVellixServices::vellixMissingFilesPage(
    QObject *owner, const QString &projectId, QObject *)
{
    // The page's own state holder, as the route gives it; it goes with the page's model.
    auto *cubit = new vellix::VellixMissingFilesCubit(
        projectId, std::make_unique<test_support::FakeVellixRepository>(m_missing));
    auto *model = new vellix::VellixMissingFilesPageModel(
        { projectId, cubit, std::make_shared<SaveDialog>(*this),
            std::shared_ptr<navigation::INavigator>(this, [](auto *) {}) },
        owner);
    // As a QObject child the cubit is deleted after the model's own destructor and members are
    // done, so those can still use it.
    cubit->setParent(model);
    return model;
}

QStringList QmlFakeVellixServices::ignored() const
{
    // Calls are joined in order and their project ids dropped: [a, b] and then [c] give [a, b, c].
    QStringList keys;
    for (const auto &[project, list] : m_missing->ignored)
        keys.append(list);
    return keys;
}

void QmlFakeVellixServices::setIgnoreFailure(const QString &failure)
{
    m_missing->ignoreFailure = failure;
    Q_EMIT changed();
}

void QmlFakeVellixServices::deliverProjects()
{
    // The samples are dated from the fake clock, so their ages are exact at delivery and grow with
    // advanceSeconds().
    const utils::DateTime now = utils::DateTime::fromMicrosecondsSinceEpoch(
        m_clock.now().time_since_epoch().count(), true);
    // The key must match the one the fake repository builds from user and company; the company
    // part is empty because no company is set here.
    m_dashboard->lists[QStringLiteral("u1|")].add(test_support::dashboardProjects(now));
}

void QmlFakeVellixServices::deliverMissingFiles(const QString &projectId)
{
    m_missing->missing[projectId].add(test_support::missingFileSamples());
}

void QmlFakeVellixServices::advanceSeconds(int seconds)
{
    m_clock.advance(std::chrono::seconds(seconds));
}

QString QmlFakeVellixServices::readFile(const QString &path) const
{
    QFile f(path);
    // A file that cannot be opened reads as empty text, just like an empty file.
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

void QmlFakeVellixServices::clear()
{
    // The clock and the lists already delivered stay as they are, so a test that needs a fresh
    // start time needs a new object.
    forgetRecord();
    m_missing->ignored.clear();
    m_missing->ignoreFailure.clear();
    m_savePath.clear();
    m_saveRequests = 0;
    Q_EMIT changed();
}

} // namespace kestrane::test_support

static void registerFakeVellixServices()
{
    qmlRegisterType<kestrane::test_support::QmlFakeVellixServices>(
        "KestraneTesting", 1, 0, "FakeVellixServices");
}
// Runs when the application object is created, so the type is known before a test loads its QML.
Q_COREAPP_STARTUP_FUNCTION(registerFakeVellixServices)
