#pragma once
// The state of the clip detail pager: the clips paged through and the index of the page shown
// (kept here, so that a rebuild of the face does not jump back to the first clip), one detail
// model per page following its clip's record, the arrow keys, the pinch that stores the user's
// zoom, the full-screen rule of a page pushed on its own, the display kept awake while the page
// is shown, and the user's choice of open sections.
//
// An independent page switches full screen on in landscape and off in portrait; leaving full
// screen in landscape pops it with the index of the clip shown (popRequested), once; leaving the
// page turns the switch off. An embedded page never touches the switch.

#include "features/browser/browser_models.h"
#include "features/browser/clip.h"
#include "features/player/player_pool.h"
#include "features/projects/project.h"
#include "features/users/user_info.h"

#include "async/clock.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

Q_MOC_INCLUDE("features/browser/clip_detail_model.h")
Q_MOC_INCLUDE("features/browser/comments_model.h")

namespace kestrane::state
{
class ChangeNotifier;
}
namespace kestrane::repositories
{
class IClipsRepository;
class IDatabaseRepository;
} // namespace kestrane::repositories
namespace kestrane::player
{
class FullScreenNotifier;
class PlayerSettings;
} // namespace kestrane::player
namespace kestrane::colourlab
{
class LutLibrary;
}

namespace kestrane::browser
{

class ClipDetailModel;
class CommentsModel;

class ClipDetailPageModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The composition root makes the screen models")
    Q_PROPERTY(int count READ count NOTIFY clipsChanged)
    // The pages, one row per clip by its name: a new list moves, adds and removes rows, so a
    // page keeps showing its clip.
    Q_PROPERTY(kestrane::browser::ClipListModel *pages READ pages CONSTANT)
    Q_PROPERTY(int currentPage READ currentPage WRITE setCurrentPage NOTIFY currentPageChanged)
    Q_PROPERTY(bool independent READ independent WRITE setIndependent NOTIFY independentChanged)
    Q_PROPERTY(bool zoomed READ zoomed NOTIFY zoomedChanged)
    Q_PROPERTY(bool metadataOpen READ metadataOpen WRITE setMetadataOpen NOTIFY sectionsChanged)
    Q_PROPERTY(bool commentsOpen READ commentsOpen WRITE setCommentsOpen NOTIFY sectionsChanged)
    Q_PROPERTY(QObject *fullScreenNotifier READ fullScreenObject CONSTANT)
    // The settings that every player follows.
    Q_PROPERTY(QObject *playerSettings READ playerSettingsObject CONSTANT)
    Q_PROPERTY(bool keepsDisplayAwake READ keepsDisplayAwake CONSTANT)
    // The players of the pages that keep one, handed from page to page.
    Q_PROPERTY(kestrane::player::PlayerPool *playerPool READ playerPool CONSTANT)

public:
    // How many pages on each side of the current one keep their player.
    static constexpr int kPlayersAround = 1;

    // One user setting of the page: its value and where a change goes (either unset: off, and
    // a change is not kept).
    struct Setting {
        std::function<bool()> value;
        std::function<void(bool)> set;
    };

    struct Sources {
        std::function<projects::Project()> project;
        state::ChangeNotifier *projectChanges = nullptr;
        std::function<users::UserInfo()> user;
        repositories::IClipsRepository *clips = nullptr;
        repositories::IDatabaseRepository *database = nullptr;
        // The user settings zoomedIn, metadataOpen and commentsOpen.
        Setting zoomedIn;
        Setting metadataOpen;
        Setting commentsOpen;
        player::FullScreenNotifier *fullScreen = nullptr;
        player::PlayerSettings *playerSettings = nullptr;
        // A token that keeps the display awake while it lives (null: none).
        std::function<std::shared_ptr<void>()> keepDisplayAwake;
        QNetworkAccessManager *network = nullptr;
        async::Clock *clock = nullptr;
        // The pages' grades: ClipDetailModel::Sources.
        bool gradeStage = false;
        colourlab::LutLibrary *luts = nullptr;
    };

    explicit ClipDetailPageModel(Sources sources, QObject *parent = nullptr);
    ~ClipDetailPageModel() override;

    // The clips (the list items' field maps) and the page shown first; unreadable items are
    // logged and left out.
    Q_INVOKABLE void setClips(const QVariantList &clips, int index);
    void setClipList(ClipList clips, int index);
    // A new list of the same pages: the clip shown stays shown where the list has it (else the
    // page at the same place, or the last one).
    void followList(ClipList clips);
    // The page of the clip of that name; false when the list has no such clip.
    bool showClip(const QString &name);
    const ClipList &clips() const { return m_clips; }
    ClipListModel *pages() const { return m_pages; }

    // The detail of the page at index, following its clip's record, living as long as owner.
    Q_INVOKABLE kestrane::browser::ClipDetailModel *detail(int index, QObject *owner);
    // The same for the page of the clip of that name (null when the list has none); its index
    // follows the clip through later lists.
    Q_INVOKABLE kestrane::browser::ClipDetailModel *detailOf(const QString &name, QObject *owner);
    // The comments of the page's clip, living as long as owner.
    Q_INVOKABLE kestrane::browser::CommentsModel *comments(QObject *detail, QObject *owner);
    // Whether the page at index keeps a player (it is one of the nearest to the current one).
    Q_INVOKABLE bool keepsPlayer(int index) const;

    // The page that an arrow key moves to, or -1 when the pager leaves the key alone.
    Q_INVOKABLE int pageForKey(int key) const;
    // A scale gesture's present scale.
    Q_INVOKABLE void scaleChanged(double scale);
    // The window's size, whenever it changes.
    Q_INVOKABLE void windowResized(double width, double height);

    int count() const { return int(m_clips.size()); }
    int currentPage() const { return m_currentPage; }
    void setCurrentPage(int page);
    bool independent() const { return m_independent; }
    void setIndependent(bool independent);
    bool zoomed() const { return m_zoomed; }
    bool metadataOpen() const;
    void setMetadataOpen(bool open);
    bool commentsOpen() const;
    void setCommentsOpen(bool open);
    bool popped() const { return m_popped; }
    bool keepsDisplayAwake() const { return m_wakeLock != nullptr; }
    player::PlayerPool *playerPool() { return &m_players; }

Q_SIGNALS:
    void clipsChanged();
    void currentPageChanged();
    void independentChanged();
    void zoomedChanged();
    void sectionsChanged();
    // The page pops itself with the index of the clip shown.
    void popRequested(int index);

private:
    QObject *fullScreenObject() const;
    QObject *playerSettingsObject() const;
    void fullScreenChanged();
    static bool valueOf(const Setting &setting);
    static void keep(const Setting &setting, bool value);
    // Keeps a section's new open state and tells the page.
    void setSectionOpen(const Setting &setting, bool open);

    int indexOf(const QString &name) const;

    Sources m_sources;
    ClipList m_clips;
    ClipListModel *m_pages;
    // The details handed out, with their clips' names, to renumber them on a new list.
    QList<std::pair<QPointer<ClipDetailModel>, QString>> m_details;
    int m_currentPage = 0;
    bool m_independent = false;
    bool m_zoomed = false;
    bool m_popped = false;
    std::optional<bool> m_landscape;
    std::shared_ptr<void> m_wakeLock;
    QPointer<player::FullScreenNotifier> m_fullScreen;
    player::PlayerPool m_players { 2 * kPlayersAround + 1 };
};

} // namespace kestrane::browser
