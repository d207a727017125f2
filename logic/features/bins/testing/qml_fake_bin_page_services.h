#pragma once
// The bin page's services for Qt Quick Tests, handed to the page as its screens: a bin's state
// holder over a fake bins repository with the bin "Selects day 1" and the clips the test loads
// (no pictures, so no network), the current project with or without the administrator's right,
// a navigator that records where it goes, and clip controllers that record what they are asked.
// Registered as FakeBinPageServices in the QML module "KestraneTesting".

#include "app/testing/recording_screens.h"
#include "features/bins/bin_cubit.h"
#include "features/bins/testing/fake_bins_repository.h"
#include "features/bins/testing/fake_comments_repository.h"
#include "features/player/full_screen_notifier.h"
#include "features/player/testing/qml_fake_video_controller.h"
#include "features/projects/project.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantList>

#include <memory>

namespace kestrane::test_support
{

class QmlFakeBinPageServices : public RecordingScreens
{
    Q_OBJECT
    // The repository's changes ("delete p1 b1 c0,c2") and the navigator's locations ("go:/").
    Q_PROPERTY(QStringList calls READ calls NOTIFY changed)
    // Whether the state holder holds back the live updates.
    Q_PROPERTY(bool paused READ paused NOTIFY changed)
    Q_PROPERTY(bool admin READ admin WRITE setAdmin NOTIFY changed)

public:
    explicit QmlFakeBinPageServices(QObject *parent = nullptr);
    ~QmlFakeBinPageServices() override;

    bins::BinPageModel *binPage(QObject *owner, QObject *pageHolder) override;

    QStringList calls() const;
    bool paused() const { return m_cubit && m_cubit->isPaused(); }
    bool admin() const { return m_admin; }
    void setAdmin(bool admin);

    // A new clip list of the bin: clips c0.. named A001C001... (kept for a page made later)
    Q_INVOKABLE void loadClips(int count);
    // What the clip's controller was asked ("play", "pause", ...); empty while it has none.
    Q_INVOKABLE QStringList playerCalls(const QString &clipId) const;
    // How many clips have a controller.
    Q_INVOKABLE int controllerCount() const { return m_cubit ? m_cubit->controllerCount() : 0; }
    // The thumbnail address of the bin and of every clip (before the page is made).
    Q_INVOKABLE void setThumbnails(const QString &address) { m_thumbnail = address; }
    // A new list of the comments of the clip shown last: one comment per entry
    // ({"id", "userId", "text"}); the user is "u1".
    Q_INVOKABLE void setComments(const QVariantList &comments);
    // The comments' stored changes ("update c1 new text"), in order; `failComments` makes them
    // fail.
    Q_INVOKABLE QStringList commentCalls() const;
    Q_INVOKABLE void failComments(bool fail) { m_comments.fail = fail; }

private:
    test_support::FakeBinsRepository m_bins;
    player::FullScreenNotifier m_fullScreen;
    std::unique_ptr<bins::BinCubit> m_cubit;
    QPointer<bins::BinPageModel> m_model;
    QList<bins::MovieClip> m_clips;
    // The controllers made, by their signed address.
    QHash<QString, QPointer<test_support::QmlFakeVideoController>> m_players;
    bool m_admin = true;
    state::ChangeNotifier m_projectChanges;
    QString m_thumbnail;
    // The comments of every clip page (each page's repository hands its calls on to it).
    test_support::FakeCommentsRepository m_comments;
};

} // namespace kestrane::test_support
