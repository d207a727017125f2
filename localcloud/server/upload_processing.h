#pragma once
// What the cloud does with the uploads of a data manager's machine, in place of the production
// cloud's processing of them:
//   - a thumbnail stored under "<uid>/<project>/thumbnails/<token>/<clip>.jpg" by a member of the
//     project who holds "transfers" or "admin" (their member document says so) becomes the clip's
//     "thumb": the object's download address, as the demo clips have it;
//   - a proxy put into the second object store through a "zelvorn" address
//     ("transfers/<project>/<file name>") whose file name, without folders and extension, is a
//     clip's name becomes the clip's "h264": a signed GET address of the object, which answers
//     byte ranges.
// Only an existing clip is changed. A clip that is not there yet (the thumbnail upload runs beside
// the write of the clip) gets its value once it appears, if it does within a few minutes; a later
// upload for the same clip and field replaces a value still waiting. A value waits by following
// its clip, and also tries again now and then: the Firestore emulator does not tell a listener
// of a write that comes while the listener's target is being added, and the syncer writes the
// clip just then. The list items ("clips_basic") follow the clips as usual.

#include "object_store.h"

#include "firebase/firestore/firestore.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <map>
#include <memory>

namespace kestrane::cloud
{

class UploadProcessing : public QObject
{
    Q_OBJECT
public:
    // db: the documents as their administrator; objects signs the proxies' addresses.
    UploadProcessing(
        firebase::Firestore &db, const ObjectStore &objects, QObject *parent = nullptr);
    ~UploadProcessing() override;

    // The base of the storage's download addresses ("http://127.0.0.1:<port>").
    void setStorageBase(const QUrl &base) { m_storageBase = base; }
    // How long a value waits for its clip (tests).
    void setPatience(std::chrono::milliseconds patience) { m_patience = patience; }

    // An object stored through the storage upload: its bucket, name and download token.
    void objectStored(const QString &bucket, const QString &name, const QString &downloadToken);
    // An object put into the second object store under key.
    void proxyStored(const QString &key);

    // How long the proxies' addresses are good for: longer than the local stack lives.
    static constexpr int kProxyAddressLifetimeSeconds = 365 * 24 * 3600;
    // The waits between the tries of a value whose clip is not there: from the first up to the
    // longest, twice as long each time.
    static constexpr std::chrono::milliseconds kFirstTryAgain { 1000 };
    static constexpr std::chrono::milliseconds kLongestTryAgain { 30000 };

private:
    struct Waiting;
    QCoro::Task<> thumbnail(QString projectId, QString uid, QString clip, QString address);
    // Sets the clip's field to value once the clip exists (at once when it does).
    void setOnClip(
        const QString &projectId, const QString &clip, const QString &field, const QString &value);
    static QCoro::Task<> apply(std::shared_ptr<Waiting> waiting);
    // Tries the waiting value again after delay, and again after longer and longer waits.
    void tryAgainLater(std::weak_ptr<Waiting> waiting, std::chrono::milliseconds delay);

    firebase::Firestore &m_db;
    const ObjectStore &m_objects;
    QUrl m_storageBase;
    std::chrono::milliseconds m_patience = std::chrono::minutes(10);
    // "<project>/<clip>/<field>" -> the value waiting for its clip.
    std::map<QString, std::shared_ptr<Waiting>> m_waiting;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace kestrane::cloud
