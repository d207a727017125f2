#pragma once
// The backup screens' services for Qt Quick Tests, handed to the pages as their screens: fake
// backup repositories fed from QML, a fake clock, a recording navigator and a save dialog that
// answers with savePath ("" cancels). Registered as FakeVellixServices in the QML module
// "KestraneTesting".

#include "app/testing/recording_screens.h"
#include "features/vellix/testing/fake_vellix_repositories.h"
#include "features/vellix/vellix_dashboard_cubit.h"
#include "features/vellix/vellix_missing_files_cubit.h"

#include <QObject>
#include <QStringList>

#include <memory>

namespace kestrane::test_support
{

class QmlFakeVellixServices : public RecordingScreens
{
    Q_OBJECT
    Q_PROPERTY(QStringList events READ recorded NOTIFY changed) // "go:<location>"
    Q_PROPERTY(QStringList ignored READ ignored NOTIFY changed) // every key handed over
    Q_PROPERTY(QString ignoreFailure READ ignoreFailure WRITE setIgnoreFailure NOTIFY changed)
    Q_PROPERTY(QString savePath MEMBER m_savePath NOTIFY changed)
    Q_PROPERTY(int saveRequests MEMBER m_saveRequests NOTIFY changed)

public:
    explicit QmlFakeVellixServices(QObject *parent = nullptr);
    ~QmlFakeVellixServices() override;

    vellix::VellixDashboardPageModel *vellixDashboardPage(QObject *owner) override;
    vellix::VellixMissingFilesPageModel *vellixMissingFilesPage(
        QObject *owner, const QString &projectId, QObject *pageHolder) override;

    QStringList ignored() const;
    QString ignoreFailure() const { return m_missing->ignoreFailure; }
    void setIgnoreFailure(const QString &failure);

    // The sample projects of the dashboard, at the fake clock's time.
    Q_INVOKABLE void deliverProjects();
    // The sample missing files of the project.
    Q_INVOKABLE void deliverMissingFiles(const QString &projectId);
    Q_INVOKABLE void advanceSeconds(int seconds);
    Q_INVOKABLE QString readFile(const QString &path) const;
    Q_INVOKABLE void clear();

private:
    class SaveDialog;
    async::FakeClock m_clock;
    change_notifiers::CurrentCompany m_company;
    change_notifiers::CurrentUser m_user;
    std::shared_ptr<test_support::FakeVellixDashboardRepository::Shared> m_dashboard;
    std::unique_ptr<vellix::VellixDashboardCubit> m_dashboardCubit;
    std::shared_ptr<test_support::FakeVellixRepository::Shared> m_missing;
    QString m_savePath;
    int m_saveRequests = 0;
};

} // namespace kestrane::test_support
