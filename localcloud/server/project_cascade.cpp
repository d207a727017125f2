/*
 * Removes what stays in the store below deleted project and bin documents. Snapshot listeners, a
 * five-second look and a ten-minute timer notice deletions and start sweep() for projects or
 * clearDeletedBins() for bins, and both find leftover bins through removeDeletedBins(). The work
 * runs as detached coroutines on the event loop, so calls overlap at every co_await: m_looking,
 * m_sweeping and m_clearingBins keep each kind to one run at a time. Coroutines that touch members
 * after a wait hold a copy of m_alive to learn whether the object still exists.
 */
#include "project_cascade.h"

#include <QCoroSignal>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QUrlQuery>

#include <utility>
#include <vector>

namespace kestrane::cloud
{

ProjectCascade::ProjectCascade(
    firebase::Firestore &db, QString emulatorHost, QString projectId, QObject *parent)
    : QObject(parent)
    , m_db(db)
    , m_host(std::move(emulatorHost))
    , m_projectId(std::move(projectId))
{
}

// A suspended coroutine may resume after this. Its own copy of the shared pointer keeps the flag
// readable, and false tells it to return without touching a member.
ProjectCascade::~ProjectCascade()
{
    *m_alive = false;
}

void ProjectCascade::start()
{
    // The first snapshot that this listener delivers also starts the sweep at start, so no
    // separate call to sweep() is needed here.
    follow();
    m_periodic.setInterval(std::chrono::seconds(5));
    connect(&m_periodic, &QTimer::timeout, this, [this] { static_cast<void>(look()); });
    m_periodic.start();
    m_backstop.setInterval(std::chrono::minutes(10));
    connect(&m_backstop, &QTimer::timeout, this, [this] { static_cast<void>(sweep()); });
    m_backstop.start();
}

QCoro::Task<> ProjectCascade::look()
{
    // A tick that finds the last look still waiting is dropped. If a look takes 12 seconds, the
    // ticks at 5 and 10 do nothing and the one at 15 starts the next.
    if (m_looking)
        co_return;
    m_looking = true;
    const std::shared_ptr<bool> alive = m_alive;
    QSet<QString> seen;
    bool complete = true;
    try {
        auto reading = m_db.collection(QStringLiteral("projects")).get();
        const firebase::QuerySnapshot projects = co_await std::move(reading);
        if (!*alive)
            co_return;
        // Every project's bins are asked for at once: one after the other, a store of many
        // projects would take the look longer than a deleted bin may wait for its sweep.
        std::vector<std::pair<QString, QCoro::Task<firebase::QuerySnapshot>>> readings;
        for (const firebase::DocumentSnapshot &project : projects.documents) {
            // Projects go in as "p1" and bins as "p1/b1". A document id holds no slash, so the
            // slash alone tells the two apart below.
            seen.insert(project.id());
            readings.emplace_back(project.id(),
                m_db.collection(QStringLiteral("projects/%1/bins").arg(project.id())).get());
        }
        for (auto &[projectId, reading] : readings) {
            const firebase::QuerySnapshot bins = co_await std::move(reading);
            if (!*alive)
                co_return;
            for (const firebase::DocumentSnapshot &bin : bins.documents)
                seen.insert(projectId + QLatin1Char('/') + bin.id());
        }
    } catch (const std::exception &e) {
        qWarning("kestrane-cloud: listing the projects and bins failed: %s", e.what());
        // A partial set would make every unread project or bin look deleted. m_seen stays as it
        // is, and the next complete look compares with the last complete one.
        complete = false;
    }
    if (complete) {
        // With m_seen {p1, p1/b1, p1/b2, p2} and seen {p1, p1/b1}, gone is {p1/b2, p2}: p2 asks
        // for a sweep, p1 for a clearing of its bins. On the first look m_seen is empty, so
        // nothing counts as gone.
        const QSet<QString> gone = m_seen - seen;
        m_seen = std::move(seen);
        QSet<QString> binProjects;
        bool projectGone = false;
        for (const QString &key : gone) {
            const qsizetype slash = key.indexOf(QLatin1Char('/'));
            if (slash < 0)
                projectGone = true;
            else
                binProjects.insert(key.left(slash));
        }
        // One sweep is enough for several gone projects, as it lists the missing ones itself. The
        // bins of a gone project vanish from the look too, so its id can also be in binProjects;
        // bins that still exist are skipped there.
        if (projectGone)
            static_cast<void>(sweep());
        if (!binProjects.isEmpty())
            static_cast<void>(clearDeletedBins(std::move(binProjects)));
    }
    m_looking = false;
}

QCoro::Task<> ProjectCascade::clearDeletedBins(QSet<QString> projectIds)
{
    // The ids are merged before the flag is tested, so a call that returns at once has still
    // handed its projects to the running loop.
    m_binProjects += projectIds;
    if (m_clearingBins)
        co_return;
    m_clearingBins = true;
    const std::shared_ptr<bool> alive = m_alive;
    while (!m_binProjects.isEmpty()) {
        const QStringList ids = m_binProjects.values();
        // Emptied before the wait, not after it: a project asked for again during the removal
        // stays in the set and gets another turn, since its listing may have been read before the
        // newer deletion.
        m_binProjects.clear();
        try {
            auto bins = removeDeletedBins(ids);
            co_await std::move(bins);
        } catch (const std::exception &e) {
            if (!*alive)
                co_return;
            // The ids of a failed turn are not put back. The periodic sweep goes through the bins
            // of the present projects again.
            qWarning("kestrane-cloud: removing the clips of deleted bins failed: %s", e.what());
        }
        if (!*alive)
            co_return;
    }
    m_clearingBins = false;
}

// Relative to "/v1/", as request() expects. m_projectId is the cloud project; the "projects"
// collection of the application lies below this root.
QString ProjectCascade::documentsRoot() const
{
    return QStringLiteral("projects/%1/databases/(default)/documents").arg(m_projectId);
}

void ProjectCascade::follow()
{
    // The callbacks can outlive this object. The QPointer turns null when it is destroyed, which
    // they test before using any member.
    QPointer<ProjectCascade> self(this);
    m_projects = m_db.collection(QStringLiteral("projects"))
                     .addSnapshotListener(
                         [self](const firebase::QuerySnapshot &snapshot) {
                             if (!self)
                                 return;
                             QSet<QString> present;
                             for (const firebase::DocumentSnapshot &d : snapshot.documents)
                                 present.insert(d.id());
                             // {p1, p2} before and {p1} now leaves {p2}, so a sweep is due; an
                             // added project leaves nothing. After a renewed listening m_present
                             // still holds the state before the failure, so deletions made in
                             // between show up here as well.
                             const bool removed = !(self->m_present - present).isEmpty();
                             self->m_present = present;
                             self->followBins(present);
                             // On the first snapshot m_present was empty and removed is false.
                             // m_first forces the sweep then, which catches projects deleted
                             // before this object began to follow them.
                             if (removed || self->m_first) {
                                 self->m_first = false;
                                 static_cast<void>(self->sweep());
                             }
                         },
                         [self](const firebase::FirestoreException &e) {
                             qWarning("kestrane-cloud: following the projects for deletions failed "
                                      "(%s); again in 2 s",
                                 e.what());
                             // With self as its context the timer does not fire once the object is
                             // destroyed. m_first is not set again, so the renewed listener sweeps
                             // only when a project has really gone.
                             QTimer::singleShot(2000, self, [self] {
                                 if (self)
                                     self->follow();
                             });
                         });
}

void ProjectCascade::followBins(const QSet<QString> &projectIds)
{
    // erase() invalidates the iterator it is given and returns the next one, so the loop steps
    // forward itself only when it keeps an entry.
    for (auto it = m_bins.begin(); it != m_bins.end();) {
        if (!projectIds.contains(it->first))
            it = m_bins.erase(it);
        else
            ++it;
    }
    QPointer<ProjectCascade> self(this);
    for (const QString &projectId : projectIds) {
        // Every snapshot of the projects leads here, so a project already followed must keep its
        // listener and not get a second one.
        if (m_bins.count(projectId))
            continue;
        m_bins.emplace(projectId,
            m_db.collection(QStringLiteral("projects/%1/bins").arg(projectId))
                .addSnapshotListener(
                    [self, projectId](const firebase::QuerySnapshot &snapshot) {
                        if (!self)
                            return;
                        for (const firebase::DocumentChange &change : snapshot.changes) {
                            if (change.type == firebase::DocumentChange::Type::Removed) {
                                // One removed bin settles it: the clearing lists all missing bins
                                // of the project, so three bins deleted in one snapshot need one
                                // call.
                                static_cast<void>(self->clearDeletedBins({ projectId }));
                                return;
                            }
                        }
                    },
                    [self, projectId](const firebase::FirestoreException &e) {
                        // The looks stand in meanwhile.
                        qWarning("kestrane-cloud: following the bins of %s failed (%s); again "
                                 "in 2 s",
                            qPrintable(projectId), e.what());
                        QTimer::singleShot(2000, self, [self, projectId] {
                            if (!self)
                                return;
                            // The dead entry has to go first, or followBins() would take the
                            // project as followed and skip it. A project deleted during the 2 s is
                            // no longer in m_present and is not followed again.
                            self->m_bins.erase(projectId);
                            self->followBins(self->m_present);
                        });
                    }));
    }
}

// The parameters are taken by value because the coroutine reads them after its wait, when a
// caller's temporaries may be gone. A network or HTTP error is thrown as std::runtime_error; an
// answer that is no JSON object comes back as an empty object.
QCoro::Task<QJsonObject> ProjectCascade::request(QByteArray verb, QString path, QByteArray body)
{
    QUrl url(QStringLiteral("http://%1/v1/%2").arg(m_host, path));
    QNetworkRequest req(url);
    req.setRawHeader("Authorization", "Bearer owner");
    req.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    QNetworkReply *reply = m_network.sendCustomRequest(req, verb, body);
    co_await qCoro(reply, &QNetworkReply::finished);
    // Deletion waits for the event loop, so the reply can still be read below, and it is scheduled
    // before the throw so that a failed request releases it too.
    reply->deleteLater();
    const QByteArray answer = reply->readAll();
    if (reply->error() != QNetworkReply::NoError)
        throw std::runtime_error(QStringLiteral("%1 %2: %3 %4")
                                     .arg(QString::fromLatin1(verb), url.path(),
                                         reply->errorString(), QString::fromUtf8(answer.left(300)))
                                     .toStdString());
    co_return QJsonDocument::fromJson(answer).object();
}

// Follows nextPageToken until a page comes without one: 650 documents at 300 a page take at least
// three requests. A missing document is listed with its name but no createTime, which is how the
// callers tell it from an existing one.
QCoro::Task<QJsonArray> ProjectCascade::listWithMissing(QString collection)
{
    const std::shared_ptr<bool> alive = m_alive;
    QJsonArray documents;
    QString pageToken;
    do {
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("showMissing"), QStringLiteral("true"));
        query.addQueryItem(QStringLiteral("pageSize"), QStringLiteral("300"));
        if (!pageToken.isEmpty())
            query.addQueryItem(QStringLiteral("pageToken"), pageToken);
        auto listing
            = request("GET", collection + QLatin1Char('?') + query.toString(QUrl::FullyEncoded));
        const QJsonObject page = co_await std::move(listing);
        if (!*alive)
            co_return QJsonArray();
        for (const QJsonValue &d : page.value(QStringLiteral("documents")).toArray())
            documents.append(d);
        pageToken = page.value(QStringLiteral("nextPageToken")).toString();
    } while (!pageToken.isEmpty());
    co_return documents;
}

QCoro::Task<> ProjectCascade::sweep()
{
    if (m_sweeping) {
        // However many calls arrive during a sweep, they add up to one more turn.
        m_again = true;
        co_return;
    }
    m_sweeping = true;
    const std::shared_ptr<bool> alive = m_alive;
    do {
        // Cleared at the start of the turn, so a request made during its waits survives to the
        // loop condition. This turn's listing may be older than the deletion behind that request.
        m_again = false;
        try {
            // The project documents that are gone but have collections below them.
            auto listing = listWithMissing(documentsRoot() + QStringLiteral("/projects"));
            const QJsonArray projects = co_await std::move(listing);
            if (!*alive)
                co_return;
            QStringList gone;
            for (const QJsonValue &d : projects) {
                const QJsonObject doc = d.toObject();
                if (!doc.contains(QStringLiteral("createTime")))
                    gone.append(doc.value(QStringLiteral("name")).toString());
            }
            // An exception here leaves the remaining projects to a later sweep. The bins below
            // have their own try block and are still handled.
            for (const QString &name : gone) {
                auto removal = removeBelow(name);
                co_await std::move(removal);
                if (!*alive)
                    co_return;
                qInfo("kestrane-cloud: removed what lay below the deleted %s",
                    qPrintable(name.section(QLatin1Char('/'), -2)));
            }
        } catch (const std::exception &e) {
            qWarning(
                "kestrane-cloud: removing the documents of deleted projects failed: %s", e.what());
        }
        try {
            // values() makes a list of its own, so a snapshot that replaces m_present during the
            // waits does not disturb the loop over it.
            auto bins = removeDeletedBins(m_present.values());
            co_await std::move(bins);
            if (!*alive)
                co_return;
        } catch (const std::exception &e) {
            qWarning("kestrane-cloud: removing the clips of deleted bins failed: %s", e.what());
        }
        if (!*alive)
            co_return;
        // A turn is counted and announced even if a part of it failed with a warning, so swept()
        // means finished, not that everything was removed.
        ++m_sweeps;
        Q_EMIT swept();
    } while (m_again);
    m_sweeping = false;
}

QCoro::Task<> ProjectCascade::removeDeletedBins(QStringList projectIds)
{
    const std::shared_ptr<bool> alive = m_alive;
    for (const QString &projectId : projectIds) {
        auto listing = listWithMissing(
            documentsRoot() + QStringLiteral("/projects/") + projectId + QStringLiteral("/bins"));
        const QJsonArray bins = co_await std::move(listing);
        if (!*alive)
            co_return;
        for (const QJsonValue &d : bins) {
            const QJsonObject doc = d.toObject();
            // The bin still exists, so its clips and comments stay.
            if (doc.contains(QStringLiteral("createTime")))
                continue;
            const QString name = doc.value(QStringLiteral("name")).toString();
            const QString binId = name.section(QLatin1Char('/'), -1);
            // The comments first: while clips are left, the bin is found again by the next sweep.
            auto reading
                = m_db.collection(QStringLiteral("projects/%1/comments").arg(projectId))
                      .where(QStringLiteral("binId"), firebase::Query::Operator::Equal, binId)
                      .get();
            const firebase::QuerySnapshot comments = co_await std::move(reading);
            if (!*alive)
                co_return;
            // A failed removal leaves the function by exception and skips the bins and projects
            // after it. This bin's clips are untouched by then, so it is still listed as missing
            // next time.
            for (const firebase::DocumentSnapshot &comment : comments.documents) {
                auto removing = m_db.document(comment.path()).remove();
                co_await std::move(removing);
                if (!*alive)
                    co_return;
            }
            auto removal = removeBelow(name);
            co_await std::move(removal);
            if (!*alive)
                co_return;
            qInfo("kestrane-cloud: removed the clips and comments of the deleted bin %s of %s",
                qPrintable(binId), qPrintable(projectId));
        }
    }
}

// Removes everything below the document but not the document itself. Firestore keeps the
// subcollections of a deleted document, so each level is walked. For p1 with a missing bin b1 and
// a clip c1, the calls go p1, b1, c1; c1 has no collections and ends the recursion, and then c1 is
// deleted.
QCoro::Task<> ProjectCascade::removeBelow(QString documentName)
{
    // documentName: "projects/<p>/databases/(default)/documents/projects/<id>/..."
    const QString path = documentName;
    auto listingIds = request("POST", path + QStringLiteral(":listCollectionIds"), "{}");
    const QJsonObject ids = co_await std::move(listingIds);
    for (const QJsonValue &idValue : ids.value(QStringLiteral("collectionIds")).toArray()) {
        auto listing = listWithMissing(path + QLatin1Char('/') + idValue.toString());
        const QJsonArray documents = co_await std::move(listing);
        for (const QJsonValue &d : documents) {
            const QString child = d.toObject().value(QStringLiteral("name")).toString();
            auto deeper = removeBelow(child);
            co_await std::move(deeper);
            // A missing child has no document of its own to delete; it stops being listed once
            // nothing is left below it.
            if (d.toObject().contains(QStringLiteral("createTime"))) {
                auto removing = request("DELETE", child);
                co_await std::move(removing);
            }
        }
    }
}

} // namespace kestrane::cloud
