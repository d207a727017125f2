#pragma once
// The face of the browser's home page: what it shows (HomeContent, decided on every change of
// its inputs), the grids of shooting days and scenes, the bins list, the current project's name
// and client for the bars, and the ways from there: a day's or a scene's clips, the projects page,
// a new project, the demo project.
//
// The composition root makes it over the application's services; tests hand in theirs.

#include "features/bins/bins_page_model.h"
#include "features/browser/browser_models.h"
#include "features/browser/clips_route.h"
#include "features/browser/home_content.h"
#include "features/help/url_launcher.h"
#include "features/navigation/navigator.h"
#include "features/projects/project.h"
#include "features/projects/projects_state.h"
#include "state/cubit.h"
#include "utils/qml/screen_model.h"

#include <QObject>
#include <QUrl>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

namespace kestrane::state
{
class ChangeNotifier;
}

namespace kestrane::browser
{

class ZenMode;

class HomePageModel : public QObject
{
    Q_OBJECT
    KESTRANE_SCREEN_MODEL
    Q_PROPERTY(Content content READ content NOTIFY contentChanged)
    // Whether a project is chosen (its id is not empty).
    Q_PROPERTY(bool hasProject READ hasProject NOTIFY projectChanged)
    Q_PROPERTY(QString projectName READ projectName NOTIFY projectChanged)
    Q_PROPERTY(QString projectClient READ projectClient NOTIFY projectChanged)
    // The user administers the current project.
    Q_PROPERTY(bool admin READ admin NOTIFY projectChanged)
    // The project requires a second factor that the signed-in user does not use.
    Q_PROPERTY(bool locked READ locked NOTIFY contentChanged)
    // The days and scenes grids' cell aspect ratio (two decimals).
    Q_PROPERTY(double aspectRatio READ aspectRatio NOTIFY projectChanged)
    Q_PROPERTY(bool clipsLoaded READ clipsLoaded NOTIFY contentChanged)
    Q_PROPERTY(kestrane::browser::DateListModel *dates READ dates CONSTANT)
    Q_PROPERTY(kestrane::browser::SceneListModel *scenes READ scenes CONSTANT)
    Q_PROPERTY(kestrane::bins::BinsPageModel *bins READ bins CONSTANT)
    // The one-day layout's day and its cameras.
    Q_PROPERTY(QString oneDayDate READ oneDayDate NOTIFY contentChanged)
    Q_PROPERTY(QStringList oneDayCameras READ oneDayCameras NOTIFY contentChanged)
    Q_PROPERTY(bool fullScreen READ fullScreen NOTIFY fullScreenChanged)
    // The documentation of uploading footage ("/docs/uploading" of the product's web site), which
    // the no-clips view shows in the program's own web view.
    Q_PROPERTY(QUrl documentationUrl READ documentationUrl CONSTANT)

public:
    enum class Content { Lock, Empty, NoProject, NoProjectId, BinsOnly, NoClips, OneDay, Days, Tabs };
    Q_ENUM(Content)

    struct Sources {
        // The current project, read again whenever `changes` notifies.
        std::function<projects::Project()> project;
        state::ChangeNotifier *changes = nullptr;
        std::shared_ptr<navigation::INavigator> navigator;
        // Whether the signed-in user's record says a second factor is in use, and the user's
        // id, read again whenever `userChanges` notifies.
        std::function<bool()> userUsesSecondFactor;
        std::function<QString()> userId;
        state::ChangeNotifier *userChanges = nullptr;
        // The projects of the signed-in user (none: they never load).
        state::Cubit<projects::ProjectsState> *projects = nullptr;
        // The clips state holder and its filter (ClipsCubit::filter).
        state::Cubit<ClipsState> *clips = nullptr;
        std::function<void(const Filter &)> filter;
        std::function<void(SortClipsBy)> sort;
        // The user setting "showUncircled".
        std::function<bool()> showUncircled;
        ZenMode *zenMode = nullptr;
        // The bins list's repository (none: the list stays loading).
        repositories::IBinsRepository *binsRepository = nullptr;
        OpenClipsPage openClips;
        // Full screen: read again whenever `fullScreenChanges` notifies.
        std::function<bool()> fullScreen;
        state::ChangeNotifier *fullScreenChanges = nullptr;
        // The locale of the days' titles (the current one when none).
        std::function<QString()> localeName;
        // Opens the documentation in the system's browser where the program has no web view.
        help::UrlLauncher launchUrl;
        // The id of the project chosen, read again whenever `chosenChanges` notifies (unset:
        // the current project's). While it differs from the current project's, the chosen
        // project's record is on its way and the page shows none of the former's days or scenes,
        // whatever the clips state still holds.
        std::function<QString()> chosenProjectId;
        state::ChangeNotifier *chosenChanges = nullptr;
    };

    explicit HomePageModel(Sources sources, QObject *parent = nullptr);
    ~HomePageModel() override;

    Content content() const { return m_content; }
    bool hasProject() const { return !m_project.id.isEmpty(); }
    QString projectName() const { return m_project.name; }
    QString projectClient() const { return m_project.client; }
    bool admin() const;
    bool locked() const { return m_content == Content::Lock; }
    double aspectRatio() const;
    bool clipsLoaded() const;
    DateListModel *dates() const { return m_dates; }
    SceneListModel *scenes() const { return m_scenes; }
    bins::BinsPageModel *bins() const { return m_bins; }
    QString oneDayDate() const { return m_oneDay.date; }
    QStringList oneDayCameras() const { return m_oneDay.cameras; }
    bool fullScreen() const;
    QUrl documentationUrl() const;

    static Content contentOf(HomeContent content);

    // Goes to the projects page, the new project's page, the demo project.
    Q_INVOKABLE void openProjects();
    Q_INVOKABLE void addProject();
    Q_INVOKABLE void showDemoProject();
    // Opens the clips of the day or scene at that row of its grid.
    Q_INVOKABLE void openDay(int row);
    Q_INVOKABLE void openScene(int row);
    // Opens the documentation of uploading footage in the system's browser (where the program's
    // web view cannot be had).
    Q_INVOKABLE void openDocumentation();
    // The one-day layout's sort menu (SortClipsBy: 0 scene info, 1 clip name, 2 timecode).
    Q_INVOKABLE void sort(int order);
    // A tab of the tabbed layout was tapped.
    Q_INVOKABLE void tabTapped();

Q_SIGNALS:
    void projectChanged();
    void contentChanged();
    void fullScreenChanged();

private:
    void readProject();
    void readProjects();
    void decide();
    QCoro::Task<void> open(ClipsRoute route, Filter filter);

    Sources m_sources;
    projects::Project m_project = projects::Project::empty();
    std::optional<int> m_projectCount;
    Content m_content = Content::Empty;
    Date m_oneDay;
    DateListModel *m_dates;
    SceneListModel *m_scenes;
    bins::BinsPageModel *m_bins;
};

} // namespace kestrane::browser
