#pragma once
// The face of a bin's page (BinPage.qml): the state of its state holder as the page shows it,
// the clips as a list model, the current project's layout values and the user's rights, and the
// page's operations (opening a clip, selection holding back live updates, removal of clips, the
// clip's own edit), with the faces of the editor, the comments and the invitation.

#include "features/bins/bin_clips_model.h"
#include "features/bins/bin_comments_model.h"
#include "features/bins/bin_cubit.h"
#include "features/bins/bin_edit_model.h"
#include "features/navigation/navigator.h"
#include "features/player/player_settings.h"
#include "features/projects/project.h"
#include "features/users/invite_user_model.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

namespace kestrane::state
{
class ChangeNotifier;
}

namespace kestrane::bins
{

// Layout rules of the page.
struct BinPageLayout {
    // Wider than 600 logical pixels.
    static bool isWide(double width) { return width > 600; }
    // The available width over 190, rounded half away from zero, at least 1.
    static int columnsFor(double width);
    // The larger of 400 and a quarter of the window.
    static double editorSheetWidth(double windowWidth);
    // The grid cells' aspect ratio: the thumbnails' when set, else the project's; two decimals.
    static double cellAspectRatio(const projects::Project &project);
};

class BinPageModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the screens")
    // "initial", "loaded", "playing", "playingFullscreen".
    Q_PROPERTY(QString state READ stateName NOTIFY stateChanged)
    Q_PROPERTY(QString binName READ binName NOTIFY stateChanged)
    Q_PROPERTY(QString binDescription READ binDescription NOTIFY stateChanged)
    Q_PROPERTY(kestrane::bins::BinClipsModel *clips READ clips CONSTANT)
    Q_PROPERTY(
        kestrane::bins::PageController *pageController READ pageController NOTIFY stateChanged)
    Q_PROPERTY(bool admin READ admin NOTIFY projectChanged)
    Q_PROPERTY(double aspectRatio READ aspectRatio NOTIFY projectChanged)
    Q_PROPERTY(double cellAspectRatio READ cellAspectRatio NOTIFY projectChanged)
    Q_PROPERTY(bool showWatermark READ showWatermark NOTIFY projectChanged)
    Q_PROPERTY(QString userEmail READ userEmail NOTIFY userChanged)
    Q_PROPERTY(QObject *fullScreenNotifier READ fullScreenNotifier CONSTANT)
    Q_PROPERTY(QObject *playerSettings READ playerSettings CONSTANT)
public:
    struct Sources {
        BinCubit *cubit = nullptr;
        player::FullScreenNotifier *fullScreen = nullptr;
        // The settings that every player follows.
        player::PlayerSettings *playerSettings = nullptr;
        std::function<projects::Project()> project;
        state::ChangeNotifier *projectChanges = nullptr;
        std::function<users::UserInfo()> user;
        state::ChangeNotifier *userChanges = nullptr;
        std::shared_ptr<navigation::INavigator> navigator;
        std::function<std::unique_ptr<ICommentsRepository>()> commentsRepository;
        std::function<std::unique_ptr<IBinEditRepository>()> binEditRepository;
        std::shared_ptr<repositories::CloudFunctionRepository> functions;
        BinCommentsModel::Settings commentSettings;
    };
    explicit BinPageModel(Sources sources, QObject *parent = nullptr);
    ~BinPageModel() override;

    QString stateName() const;
    QString binName() const;
    QString binDescription() const;
    BinClipsModel *clips() { return &m_clips; }
    PageController *pageController() const;
    bool admin() const;
    double aspectRatio() const { return m_project.aspectRatio; }
    double cellAspectRatio() const { return BinPageLayout::cellAspectRatio(m_project); }
    bool showWatermark() const;
    QString userEmail() const { return m_user.email; }
    QObject *fullScreenNotifier() const { return m_sources.fullScreen; }
    QObject *playerSettings() const { return m_sources.playerSettings; }

    Q_INVOKABLE static bool isWide(double width) { return BinPageLayout::isWide(width); }
    Q_INVOKABLE static int columnsFor(double width) { return BinPageLayout::columnsFor(width); }
    Q_INVOKABLE static double editorSheetWidth(double windowWidth)
    {
        return BinPageLayout::editorSheetWidth(windowWidth);
    }

    // The clip's controller; null until its signed address is known (signedUrlStored).
    Q_INVOKABLE QObject *videoController(const QString &clipId);
    // The pager settled on this row.
    Q_INVOKABLE void setCurrentRow(int row);
    // A tap on a card with nothing selected.
    Q_INVOKABLE void openClip(int row, bool wide);
    // The selection changed: live updates wait while it is not empty.
    Q_INVOKABLE void selectionChanged(int count);
    // Removes the clips at these rows; `clipsDeleted` when done (the selection is then cleared).
    Q_INVOKABLE void deleteClips(const QVariantList &rows);
    // The clip's own edit; not waited for.
    Q_INVOKABLE void updateClipMetadata(
        const QString &clipId, const QString &name, const QString &description);
    Q_INVOKABLE kestrane::bins::BinCommentsModel *comments(QObject *owner, const QString &clipId);
    Q_INVOKABLE kestrane::bins::BinEditModel *binEditor(QObject *owner);
    Q_INVOKABLE kestrane::users::InviteUserModel *inviteUser(QObject *owner);
    // Back: to the bin's grid from the page of one of its clips, else (and after the bin was
    // deleted) home.
    Q_INVOKABLE void leave(bool toGrid = false);

Q_SIGNALS:
    void stateChanged();
    void projectChanged();
    void userChanged();
    void signedUrlStored(const QString &clipId);
    void clipsDeleted();

private:
    // The bin's location (its grid); only with a state holder.
    QString binLocation() const;
    void onState();
    const MovieClip *clipAt(int row) const;

    Sources m_sources;
    projects::Project m_project = projects::Project::empty();
    users::UserInfo m_user;
    BinClipsModel m_clips;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

} // namespace kestrane::bins
