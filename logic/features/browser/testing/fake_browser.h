#pragma once
// The browser's services in memory, for the screens' tests: a clips state the test sets, a
// current project with the rights it asks for, the bins of that project, the user's setting of
// uncircled takes, recorded filters, sort choices, deletions and opened pages. Registered as
// FakeBrowser in the QML module "KestraneTesting"; the render cases make it in C++.

#include "app/testing/recording_screens.h"
#include "features/bins/testing/fake_bins_list_repository.h"
#include "features/browser/clips_state.h"
#include "features/projects/projects_state.h"
#include "repositories/testing/empty_repositories.h"
#include "state/change_notifier.h"
#include "state/cubit.h"

#include <QObject>
#include <QStringList>
#include <QVariantList>

namespace kestrane::test_support
{

class FakeBrowser : public RecordingScreens, public EmptyClipsRepository
{
    Q_OBJECT
    // "filter:<date>/<scene>/<cameras or *>/<uncircled>", "sort:<n>", "open:<scene or date>",
    // "detail:<clip>", "delete:<names>", "pop", "go:<location>", in order.
    Q_PROPERTY(QStringList events READ recorded NOTIFY changed)
    Q_PROPERTY(bool admin MEMBER m_admin WRITE setAdmin NOTIFY changed)
    Q_PROPERTY(bool dailies MEMBER m_dailies WRITE setDailies NOTIFY changed)
    Q_PROPERTY(QString failDeletionsWith MEMBER m_failDeletions NOTIFY changed)
    // What the clip detail page returns when it leaves (the index of the clip shown last).
    Q_PROPERTY(QVariant detailResult MEMBER m_detailResult NOTIFY changed)
    // The player's full screen; the clips page's back control records "fullScreen:<new value>".
    Q_PROPERTY(bool fullScreen READ fullScreen WRITE setFullScreen NOTIFY changed)
    // How many clips' records the clip detail pages have followed (one for each page made).
    Q_PROPERTY(int recordsFollowed MEMBER m_recordsFollowed NOTIFY changed)

public:
    explicit FakeBrowser(QObject *parent = nullptr);
    ~FakeBrowser() override;

    browser::HomePageModel *homePage(QObject *owner) override;
    browser::ClipsPageModel *clipsPage(QObject *owner, const QString &scene, const QVariant &date,
        const QStringList &cameras) override;
    browser::DailiesSearchDelegate *dailiesSearch(QObject *owner) override;
    // A pager whose pages follow their clips' records here (which never deliver).
    browser::ClipDetailPageModel *clipDetailPage(QObject *owner) override;
    void popPage(const QVariant &result = QVariant()) override;

    QStringList events() const { return recorded(); }
    Q_INVOKABLE void clear();
    void setAdmin(bool admin);
    void setDailies(bool dailies);
    bool fullScreen() const { return m_fullScreen; }
    void setFullScreen(bool on);

    // Loads `count` clips named A001..., of `days` days and `scenes` scenes (none: no scenes),
    // every third uncircled, on cameras A and B.
    Q_INVOKABLE void loadClips(int count, int days = 1, int scenes = 0);
    // Loads clips with these names (one day, no scenes).
    Q_INVOKABLE void loadNamed(const QStringList &names);
    Q_INVOKABLE void loadProjects(int count);
    Q_INVOKABLE void setProject(const QString &id, const QString &name, const QString &client);
    Q_INVOKABLE void loadBins(const QStringList &names);

    using EmptyClipsRepository::clips;
    state::Cubit<browser::ClipsState> &clips() { return m_clips; }
    state::Cubit<projects::ProjectsState> &projects() { return m_projects; }
    test_support::FakeBinsListRepository &bins() { return m_bins; }
    projects::Project &project() { return m_project; }
    state::ChangeNotifier &projectChanges() { return m_projectChanges; }

    QCoro::Task<void> deleteClips(QString projectId, QList<browser::ClipBasic> clips) override;
    async::Stream<std::optional<browser::ClipWithDetails>> clip(
        const QString &projectId, const QString &clipName) override;

private:
    void setPermissions();

    bool m_admin = true;
    bool m_dailies = true;
    QString m_failDeletions;
    QVariant m_detailResult;
    int m_recordsFollowed = 0;
    bool m_showUncircled = true;
    bool m_fullScreen = false;
    state::ChangeNotifier m_fullScreenChanges;
    QStringList m_history;
    projects::Project m_project;
    state::ChangeNotifier m_projectChanges;
    state::ChangeNotifier m_userChanges;
    state::Cubit<browser::ClipsState> m_clips { browser::ClipsState::initial() };
    state::Cubit<projects::ProjectsState> m_projects { projects::ProjectsState::initial() };
    test_support::FakeBinsListRepository m_bins;
};

} // namespace kestrane::test_support
