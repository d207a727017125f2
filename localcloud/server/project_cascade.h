#pragma once
// Deleting a project document removes everything below it: whenever a project disappears from the
// "projects" collection (and once at start), kestrane-cloud lists the project documents that are
// gone but still have collections below them ("missing" documents) and deletes those documents,
// depth first, through the emulator's REST endpoint as its administrator. For a deletion that the
// emulator's listen stream does not report (under heavy load it now and then stops sending on one
// stream), the projects and their bins are listed every five seconds, and a project or bin that one
// look saw and the next does not starts a sweep too; a sweep also runs every ten minutes. (Listing
// the missing documents takes the emulator time in proportion to every document it holds; the plain
// lists, to the projects and bins.)
//
// Deleting a bin likewise removes its clips and the comments on them (the project's "comments"
// whose "binId" is the bin's): each sweep also looks for the bins of the present projects that
// are gone but still have clips below them. Each present project's bins are followed: a bin that
// leaves them (or that one look saw and the next does not) is cleared at once in its own project,
// beside a sweep that may still be removing a deleted project's documents.

#include "firebase/firestore/firestore.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

#include <map>
#include <memory>

namespace kestrane::cloud
{

class ProjectCascade : public QObject
{
    Q_OBJECT
public:
    // db: the documents as their administrator; emulatorHost "host:port"; projectId the cloud
    // project whose documents these are.
    ProjectCascade(firebase::Firestore &db, QString emulatorHost, QString projectId,
        QObject *parent = nullptr);
    ~ProjectCascade() override;

    void start();
    // Sweeps finished (tests, diagnostics).
    int sweeps() const { return m_sweeps; }

Q_SIGNALS:
    void swept();

private:
    void follow();
    // Follows the bins of the projects present, and no others.
    void followBins(const QSet<QString> &projectIds);
    QCoro::Task<> sweep();
    // The periodic look at the projects and bins there are.
    QCoro::Task<> look();
    QCoro::Task<> removeBelow(QString documentName);
    QCoro::Task<> removeDeletedBins(QStringList projectIds);
    // removeDeletedBins for these projects, one run at a time; projects asked for meanwhile are
    // taken by the next turn.
    QCoro::Task<> clearDeletedBins(QSet<QString> projectIds);
    // Every document of the collection (a path below the REST root), the missing ones included.
    QCoro::Task<QJsonArray> listWithMissing(QString collection);
    QCoro::Task<QJsonObject> request(QByteArray verb, QString path, QByteArray body = {});
    QString documentsRoot() const;

    firebase::Firestore &m_db;
    QString m_host;
    QString m_projectId;
    QNetworkAccessManager m_network;
    QTimer m_periodic;
    QTimer m_backstop;
    // What the last look saw: project ids and "<project>/<bin>".
    QSet<QString> m_seen;
    bool m_looking = false;
    firebase::ListenerRegistration m_projects;
    QSet<QString> m_present;
    bool m_first = true;
    bool m_sweeping = false;
    bool m_again = false;
    bool m_clearingBins = false;
    std::map<QString, firebase::ListenerRegistration> m_bins;
    QSet<QString> m_binProjects;
    int m_sweeps = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace kestrane::cloud
