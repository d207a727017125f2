#pragma once
// The face of the clips page: the clips of one shooting day or one scene as a grid, with the
// filter and sort menus, the selection of clips for deletion (administrators of projects not
// linked to Silverstack) and the deletion itself.
//
// While a selection exists the grid keeps the list it showed when the selection began, so that the
// selected rows keep naming the clips the user chose while new lists arrive; the next list after
// the selection is cleared shows again.

#include "features/browser/browser_models.h"
#include "features/browser/clips_state.h"
#include "features/projects/project.h"
#include "repositories/clips_repository.h"
#include "state/cubit.h"
#include "utils/qml/grid_selection.h"
#include "utils/qml/screen_model.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

Q_MOC_INCLUDE("features/browser/clip_detail_page_model.h")

namespace kestrane::state
{
class ChangeNotifier;
}

namespace kestrane::browser
{

class ClipDetailPageModel;

class ClipsPageModel : public QObject
{
    Q_OBJECT
    KESTRANE_SCREEN_MODEL
    Q_PROPERTY(QString scene READ scene CONSTANT)
    Q_PROPERTY(QString date READ date CONSTANT)
    // The day's title ("Wed, Mar 15"), or the date text when it is no calendar date.
    Q_PROPERTY(QString dayTitle READ dayTitle CONSTANT)
    // The page is a scene's or a day's (also a day whose date text is empty): it has a bar.
    Q_PROPERTY(bool titled READ titled CONSTANT)
    Q_PROPERTY(bool loaded READ loaded NOTIFY listChanged)
    // Loaded, and no clip passes the filter.
    Q_PROPERTY(bool noClips READ noClips NOTIFY listChanged)
    Q_PROPERTY(kestrane::browser::ClipListModel *clips READ clips CONSTANT)
    // Whether the grid selects (administrators of projects not linked to Silverstack).
    Q_PROPERTY(bool canSelect READ canSelect NOTIFY projectChanged)
    Q_PROPERTY(double aspectRatio READ aspectRatio NOTIFY projectChanged)
    Q_PROPERTY(bool sceneOrderingOffered READ sceneOrderingOffered NOTIFY listChanged)
    // The grid's selection, which DragSelectArea.qml drives.
    Q_PROPERTY(kestrane::utils::GridSelection *gridSelection READ gridSelection CONSTANT)
    Q_PROPERTY(QList<int> selection READ selection NOTIFY selectionChanged)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY selectionChanged)
    // The filter menu: "Uncircled" with its tick, then one entry per camera of the page
    // ({"name", "checked"}).
    Q_PROPERTY(bool uncircledOffered READ uncircledOffered NOTIFY projectChanged)
    Q_PROPERTY(bool showUncircled READ showUncircled NOTIFY filterChanged)
    Q_PROPERTY(QVariantList cameraEntries READ cameraEntries NOTIFY filterChanged)
    Q_PROPERTY(bool deleting READ deleting NOTIFY deletingChanged)
    // The player's full screen: the page shows the clip detail pager alone, with a back control.
    Q_PROPERTY(bool fullScreen READ fullScreen NOTIFY fullScreenChanged)
    // The last failed deletion's text, until the next deletion.
    Q_PROPERTY(QString deleteError READ deleteError NOTIFY deletingChanged)

public:
    struct Sources {
        state::Cubit<ClipsState> *clips = nullptr;
        std::function<void(const Filter &)> filter;
        std::function<void(SortClipsBy)> sort;
        std::function<projects::Project()> project;
        state::ChangeNotifier *projectChanges = nullptr;
        // The user setting "showUncircled", and storing it.
        std::function<bool()> showUncircled;
        std::function<void(bool)> setShowUncircled;
        repositories::IClipsRepository *repository = nullptr;
        std::function<QString()> localeName;
        // Opens the clip detail over the page, on the grid's clips at that row; completes with
        // what the page returned when it left (the index of the clip shown last, or nothing).
        std::function<QCoro::Task<QVariant>(const ClipList &clips, int row)> openClipDetail;
        // The application's full-screen switch: read again whenever `fullScreenChanges`
        // notifies; flipped by the back control of the full-screen layout.
        std::function<bool()> fullScreen;
        state::ChangeNotifier *fullScreenChanges = nullptr;
        std::function<void()> toggleFullScreen;
    };
    struct Arguments {
        std::optional<QString> scene;
        std::optional<QString> date;
        QStringList cameras;
    };

    ClipsPageModel(Sources sources, Arguments arguments, QObject *parent = nullptr);
    ~ClipsPageModel() override;

    QString scene() const { return m_arguments.scene.value_or(QString()); }
    QString date() const { return m_arguments.date.value_or(QString()); }
    QString dayTitle() const;
    bool titled() const { return m_arguments.scene || m_arguments.date; }
    bool loaded() const { return m_loaded; }
    bool noClips() const { return m_loaded && m_current.isEmpty(); }
    ClipListModel *clips() const { return m_clips; }
    bool canSelect() const;
    double aspectRatio() const;
    bool sceneOrderingOffered() const { return m_sceneOrdering; }
    utils::GridSelection *gridSelection() const { return m_selection; }
    QList<int> selection() const { return m_selection->selection(); }
    int selectedCount() const { return m_selection->count(); }
    bool uncircledOffered() const;
    bool showUncircled() const;
    QVariantList cameraEntries() const;
    bool deleting() const { return m_deleting; }
    QString deleteError() const { return m_deleteError; }
    const Filter &pageFilter() const { return m_pageFilter; }
    bool fullScreen() const { return m_sources.fullScreen && m_sources.fullScreen(); }

    // The back control of the full-screen layout.
    Q_INVOKABLE void toggleFullScreen();
    // The clip detail pager beside the grid (or alone in full screen) pages through the clips of
    // every loaded state, from the first; it keeps the clip it shows across new lists; a click on
    // a card moves it (pagerJump), and so does the clip last viewed on the clip detail page.
    Q_INVOKABLE void attachPager(kestrane::browser::ClipDetailPageModel *pager);

    // The selection: a set of rows of the grid, in the order chosen. Ignored unless the grid
    // selects; rows outside the grid are dropped.
    Q_INVOKABLE void setSelection(const QList<int> &rows);
    Q_INVOKABLE void toggle(int row);
    // Adds the rows from `from` to `to` (either order) to the selection.
    Q_INVOKABLE void selectRange(int from, int to);
    Q_INVOKABLE void clearSelection();
    Q_INVOKABLE bool isSelected(int row) const { return m_selection->contains(row); }

    // The filter menu's choices and the empty view's "Show all".
    Q_INVOKABLE void chooseUncircled();
    Q_INVOKABLE void chooseCamera(const QString &camera);
    Q_INVOKABLE void showAll();
    // The sort menu's choice (SortClipsBy: 0 scene info, 1 clip name, 2 timecode).
    Q_INVOKABLE void sort(int order);

    // A click on the card at that row while nothing is selected: in the wide layout the pager
    // beside the grid follows it, elsewhere the clip detail opens.
    Q_INVOKABLE void openClip(int row, bool wide);

    // The window showed the page's first cards: logged once, with the time since the page was
    // made and the number of clips.
    Q_INVOKABLE void cardsDrawn();

    // Deletes the selected clips; on success clears the selection and announces the count; on
    // failure keeps the selection and reports the error.
    Q_INVOKABLE void deleteSelected();
    QCoro::Task<void> deleteSelection();

Q_SIGNALS:
    void listChanged();
    void projectChanged();
    void selectionChanged();
    void filterChanged();
    void deletingChanged();
    // A loaded state without any clip of the project: the page leaves.
    void projectHasNoClips();
    void clipsDeleted(int count);
    // The pager beside the grid goes to that row.
    void pagerJump(int row);
    void deleteFailed(const QString &error);
    void fullScreenChanged();

private:
    void readState();
    void readProject();
    void choose(const Filter &filter);
    void showClips(const ClipList &clips);
    void selectionMoved();
    QCoro::Task<void> openDetail(ClipList clips, int row);
    // The pager beside the grid goes to the clip of that name.
    void jumpTo(const QString &name);

    Sources m_sources;
    Arguments m_arguments;
    Filter m_pageFilter;
    projects::Project m_project = projects::Project::empty();
    ClipListModel *m_clips;
    ClipList m_current; // the clips of the last loaded state
    utils::GridSelection *m_selection;
    bool m_selecting = false;
    bool m_loaded = false;
    bool m_sceneOrdering = false;
    bool m_deleting = false;
    QPointer<ClipDetailPageModel> m_pager;
    QString m_deleteError;
    QElapsedTimer m_sinceMade;
    bool m_cardsDrawn = false;
};

} // namespace kestrane::browser
