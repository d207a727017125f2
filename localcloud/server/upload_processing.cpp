/*
 * Writes the address of a stored thumbnail or proxy into the document of its clip, which may not
 * exist yet. objectStored and proxyStored derive project and clip from the object's name and end
 * in setOnClip, which registers a Waiting per project, clip and field. Two things then trigger
 * apply, a snapshot that shows the clip and a timer with growing delays, until the update
 * succeeds, fails for good or the patience runs out. The map m_waiting owns the entries; listeners
 * and timers hold weak references, and a running apply holds a strong one.
 */
#include "upload_processing.h"

#include "log_text.h"
#include "storage_service.h"

#include "firebase/firestore/document_id.h"

#include <QPointer>

namespace kestrane::cloud
{

using firebase::DocumentSnapshot;
using firebase::FirestoreException;

namespace
{

const QString kThumbnails = QStringLiteral("thumbnails");
const QString kTransfers = QStringLiteral("transfers/");

QString loggable(const QString &text)
{
    // Clip names and paths come from object names, so they are escaped before they reach the log.
    return escapeControlCharacters(text);
}

bool holdsRight(const QVariantMap &permissions, const QString &name)
{
    const QVariant right = permissions.value(name);
    // A right counts only as a real boolean; the text "true" or the number 1 does not grant it.
    return right.typeId() == QMetaType::Bool && right.toBool();
}

} // namespace

// One value on its way to one field. Once finished is set, the callbacks and timers that still
// reach the entry leave it alone.
struct UploadProcessing::Waiting {
    firebase::Firestore *db = nullptr;
    QString key; // "<project>/<clip>/<field>"
    QString path; // the clip document
    QString field;
    QString value;
    firebase::ListenerRegistration listener;
    bool heard = false; // the listener has had its first snapshot
    // True while an update is under way, so that a snapshot and a timer don't start two at once.
    bool applying = false;
    bool finished = false;
    // Takes the value out of the owner's list (when it is still the one listed there).
    std::function<void(const std::shared_ptr<Waiting> &)> done;
};

UploadProcessing::UploadProcessing(
    firebase::Firestore &db, const ObjectStore &objects, QObject *parent)
    : QObject(parent)
    , m_db(db)
    , m_objects(objects)
{
}

UploadProcessing::~UploadProcessing()
{
    *m_alive = false;
    // An apply that is still suspended keeps its entry alive beyond this object; the flag keeps it
    // from logging an outcome later.
    for (auto &[key, waiting] : m_waiting) {
        waiting->finished = true;
        waiting->listener.remove();
    }
}

void UploadProcessing::objectStored(
    const QString &bucket, const QString &name, const QString &downloadToken)
{
    // "<uid>/<project>/thumbnails/<token>/<clip>.jpg"
    const QStringList segments = name.split(QLatin1Char('/'));
    // For "u1/p1/thumbnails/t9/A001.jpg" the five segments give user "u1", project "p1" and,
    // without the last four characters, clip "A001". Other uploads are ordinary objects and are
    // passed over silently.
    if (segments.size() != 5 || segments[2] != kThumbnails || segments[3].isEmpty()
        || !segments[4].endsWith(QStringLiteral(".jpg")))
        return;
    const QString uid = segments[0];
    const QString projectId = segments[1];
    const QString clip = segments[4].chopped(4);
    if (!firebase::isDocumentId(uid) || !firebase::isDocumentId(projectId)
        || !firebase::isDocumentId(clip) || downloadToken.isEmpty())
        return;
    // Nobody waits for this task. Its arguments are taken by value because this call returns while
    // the member document is still being read.
    static_cast<void>(thumbnail(
        projectId, uid, clip, storageDownloadAddress(m_storageBase, bucket, name, downloadToken)));
}

QCoro::Task<> UploadProcessing::thumbnail(
    QString projectId, QString uid, QString clip, QString address)
{
    // A share of the flag, not the member itself: after the wait this object may be gone, and the
    // flag must still be readable to find that out.
    const std::shared_ptr<bool> alive = m_alive;
    // Only the project's data manager (the right "transfers") and its administrators set the
    // pictures of its clips; anyone may store objects below their own folder.
    bool allowed = false;
    try {
        QCoro::Task<DocumentSnapshot> reading
            = m_db.document(QStringLiteral("projects/%1/users/%2").arg(projectId, uid)).get();
        const DocumentSnapshot member = co_await std::move(reading);
        if (!*alive)
            co_return;
        // A missing or unreadable member document leaves allowed false, so the upload changes
        // nothing.
        if (member.exists() && member.isReadable()) {
            const QVariantMap permissions
                = member.data().value(QStringLiteral("permissions")).toMap();
            allowed = holdsRight(permissions, QStringLiteral("transfers"))
                || holdsRight(permissions, QStringLiteral("admin"));
        }
    } catch (const std::exception &e) {
        if (!*alive)
            co_return;
        qWarning("kestrane-cloud: the thumbnail of clip %s of project %s stays unused: the "
                 "members cannot be read: %s",
            qPrintable(loggable(clip)), qPrintable(projectId), e.what());
        co_return;
    }
    if (!allowed) {
        qInfo("kestrane-cloud: a thumbnail of clip %s of project %s by %s changes nothing: they "
              "hold neither \"transfers\" nor \"admin\" there",
            qPrintable(loggable(clip)), qPrintable(projectId), qPrintable(uid));
        co_return;
    }
    setOnClip(projectId, clip, QStringLiteral("thumb"), address);
}

void UploadProcessing::proxyStored(const QString &key)
{
    // "transfers/<project>/<file name below the proxy folder>"
    if (!key.startsWith(kTransfers))
        return;
    const QString rest = key.mid(kTransfers.size());
    const QString projectId = rest.section(QLatin1Char('/'), 0, 0);
    const QString file = rest.section(QLatin1Char('/'), -1);
    // Only the last dot ends the clip's name: "A001.v2.mov" gives "A001.v2". A dot in first place
    // is not an extension, so ".mov" stays whole. Folders between project and file are ignored.
    const qsizetype dot = file.lastIndexOf(QLatin1Char('.'));
    const QString clip = dot > 0 ? file.left(dot) : file;
    // Without a slash both sections return the same text: "transfers/abc" would name project "abc"
    // and clip "abc", hence the last test.
    if (!firebase::isDocumentId(projectId) || !firebase::isDocumentId(clip)
        || !rest.contains(QLatin1Char('/')))
        return;
    // The address comes from "zelvorn", which hands it to holders of "transfers" only.
    setOnClip(projectId, clip, QStringLiteral("h264"),
        m_objects.signedUrl("GET", key, kProxyAddressLifetimeSeconds).toString(QUrl::FullyEncoded));
}

void UploadProcessing::setOnClip(
    const QString &projectId, const QString &clip, const QString &field, const QString &value)
{
    auto waiting = std::make_shared<Waiting>();
    waiting->db = &m_db;
    // The field is part of the key, so a thumbnail and a proxy of the same clip wait side by side.
    waiting->key = projectId + QLatin1Char('/') + clip + QLatin1Char('/') + field;
    waiting->path = QStringLiteral("projects/%1/clips/%2").arg(projectId, clip);
    waiting->field = field;
    waiting->value = value;
    // apply may call done after this object has been destroyed; the guarded pointer is then null
    // and the map is not touched.
    QPointer<UploadProcessing> self(this);
    waiting->done = [self](const std::shared_ptr<Waiting> &w) {
        w->finished = true;
        w->listener.remove();
        if (!self)
            return;
        auto it = self->m_waiting.find(w->key);
        // An entry that was replaced meanwhile must not erase its successor under the same key.
        if (it != self->m_waiting.end() && it->second == w)
            self->m_waiting.erase(it);
    };
    // A later upload replaces a value that still waits.
    if (auto it = m_waiting.find(waiting->key); it != m_waiting.end()) {
        it->second->finished = true;
        it->second->listener.remove();
    }
    m_waiting[waiting->key] = waiting;

    // The entry holds the listener, whose callbacks would hold the entry: strong references would
    // form a cycle and neither would ever be freed.
    const std::weak_ptr<Waiting> weak = waiting;
    waiting->listener
        = m_db.document(waiting->path)
              .addSnapshotListener(
                  [weak](const DocumentSnapshot &clipDoc) {
                      const std::shared_ptr<Waiting> w = weak.lock();
                      // A snapshot of a missing clip counts as well; it shows that the listener
                      // has been answered, which tryAgainLater waits for.
                      if (w)
                          w->heard = true;
                      if (w && !w->finished && !w->applying && clipDoc.exists())
                          static_cast<void>(apply(w));
                  },
                  [weak](const FirestoreException &e) {
                      if (const std::shared_ptr<Waiting> w = weak.lock()) {
                          qWarning("kestrane-cloud: %s of %s stays unset: following "
                                   "the clip failed: %s",
                              qPrintable(w->field), qPrintable(loggable(w->path)), e.what());
                          w->done(w);
                      }
                  });
    tryAgainLater(weak, kFirstTryAgain);
    // The limit for the whole wait, whatever the retries are doing. If an update is under way at
    // that moment, it runs on, but its result is no longer logged.
    QTimer::singleShot(m_patience, this, [weak] {
        const std::shared_ptr<Waiting> w = weak.lock();
        if (!w || w->finished)
            return;
        qInfo("kestrane-cloud: %s of %s stays unset: the clip did not appear", qPrintable(w->field),
            qPrintable(loggable(w->path)));
        w->done(w);
    });
}

void UploadProcessing::tryAgainLater(
    std::weak_ptr<Waiting> waiting, std::chrono::milliseconds delay)
{
    // With this object as context the timer dies with it, so the captured pointer is not used
    // afterwards.
    QTimer::singleShot(delay, this, [this, waiting, delay] {
        const std::shared_ptr<Waiting> w = waiting.lock();
        if (!w || w->finished)
            return;
        // An update of a clip that is not there changes nothing: it waits on. Only once the
        // listener has been answered, so that it is never taken away before its answer: the
        // emulator's stream was seen to fall silent for good otherwise, with no listener left
        // waiting to notice.
        if (!w->applying && w->heard)
            static_cast<void>(apply(w));
        // Doubles up to the limit: a start of 1 s and a limit of 10 s would give waits of 1, 2, 4,
        // 8, 10 and 10 s. The chain ends by itself once the entry is finished or gone.
        tryAgainLater(waiting, std::min(2 * delay, kLongestTryAgain));
    });
}

QCoro::Task<> UploadProcessing::apply(std::shared_ptr<Waiting> waiting)
{
    // Set before the first wait, so a snapshot that arrives during the update finds it. Each way
    // out below resets it.
    waiting->applying = true;
    try {
        // An update: a clip deleted meanwhile is not brought back.
        QCoro::Task<void> updating
            = waiting->db->document(waiting->path).update({ { waiting->field, waiting->value } });
        co_await std::move(updating);
    } catch (const FirestoreException &e) {
        waiting->applying = false;
        // The one failure that leaves the entry waiting; any other ends it through done, without
        // another try.
        if (e.code() == FirestoreException::Code::NotFound)
            co_return; // not there (again): the next snapshot that shows it, or the next try
        if (!waiting->finished)
            qWarning("kestrane-cloud: setting %s of %s failed: %s", qPrintable(waiting->field),
                qPrintable(loggable(waiting->path)), e.what());
        waiting->done(waiting);
        co_return;
    }
    waiting->applying = false;
    if (!waiting->finished)
        qInfo("kestrane-cloud: %s of %s set from its upload", qPrintable(waiting->field),
            qPrintable(loggable(waiting->path)));
    // Also reached by an entry that was replaced during its update; done then leaves the newer one
    // in the map.
    waiting->done(waiting);
}

} // namespace kestrane::cloud
