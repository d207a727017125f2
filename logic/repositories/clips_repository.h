#pragma once
// A project's clips: the live list items (one shared, throttled live query per project and
// permission filter), the full records, one clip, merges into a clip and batched deletions.

#include "async/clock.h"
#include "async/stream.h"
#include "features/browser/clip.h"
#include "features/browser/clip_with_details.h"
#include "features/projects/project.h"
#include "firebase/firestore/firestore.h"

#include <QHash>
#include <QList>
#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

namespace kestrane::repositories
{

class IClipsRepository
{
public:
    virtual ~IClipsRepository() = default;

    // The project's list items, live; without the metadata permission only clips with video.
    // Ends at once for the empty and the placeholder project.
    virtual async::Stream<QList<browser::ClipBasic>> clips(const projects::Project &project) = 0;
    virtual async::Stream<QList<browser::ClipWithDetails>> clipsWithDetails(
        const QString &projectId)
        = 0;
    // The clip's full record; null while it is missing or unreadable.
    virtual async::Stream<std::optional<browser::ClipWithDetails>> clip(
        const QString &projectId, const QString &clipId)
        = 0;
    virtual QCoro::Task<void> setClipData(QString projectId, QString clipId, QVariantMap data) = 0;
    virtual QCoro::Task<void> deleteClips(QString projectId, QList<browser::ClipBasic> clips) = 0;
};

class ClipsRepository : public IClipsRepository
{
public:
    static constexpr int kDeletionsPerBatch = 498;
    static constexpr std::chrono::seconds kThrottleWindow { 4 };

    ClipsRepository();
    // clock: the throttle's timers (the default clock when null).
    explicit ClipsRepository(firebase::Firestore db, async::Clock *clock = nullptr);

    async::Stream<QList<browser::ClipBasic>> clips(const projects::Project &project) override;
    async::Stream<QList<browser::ClipWithDetails>> clipsWithDetails(
        const QString &projectId) override;
    async::Stream<std::optional<browser::ClipWithDetails>> clip(
        const QString &projectId, const QString &clipId) override;
    QCoro::Task<void> setClipData(QString projectId, QString clipId, QVariantMap data) override;
    // Commits full batches while it fills the next; fails when any batch failed.
    QCoro::Task<void> deleteClips(QString projectId, QList<browser::ClipBasic> clips) override;

    // The list of one query result: readable documents, cameras filled from the names.
    static QList<browser::ClipBasic> parseClips(const firebase::QuerySnapshot &snapshot);

private:
    firebase::Firestore m_db;
    async::Clock *m_clock;
    // Per project id and filter ("<id>/all" or "<id>/video").
    QHash<QString, async::Stream<QList<browser::ClipBasic>>> m_cache;
};

} // namespace kestrane::repositories
