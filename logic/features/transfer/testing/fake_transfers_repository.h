/*
 * Replaces the transfers store with memory, for tests. The test calls set() on the feed of a
 * project or a machine, and the code that asked for that list through the interface receives it.
 * Each request for a fed list also adds a line to subscribed, in call order. Registrations,
 * switches and distributed files are recorded but not fed back, so a test that needs a list to
 * change after such a write must set the new list itself. The other writes finish without leaving
 * a trace.
 */
#pragma once
// A transfers repository for the state holder's and the screen's tests: live lists that the test
// feeds (each new subscriber gets the latest list at once), and a record of every write.

#include "features/transfer/transfers_repository.h"

#include <QStringList>

#include <map>
#include <optional>

namespace kestrane::test_support
{

class FakeTransfersRepository : public transfer::ITransfersRepository
{
public:
    using TransferFile = transfer::TransferFile;
    using TransferMachine = transfer::TransferMachine;

    // An absent latest means that nothing was set yet and the subscriber hears nothing until the
    // first set(). An empty list that was set is different: it counts as the latest list and is
    // sent.
    template <typename T> struct Feed {
        async::StreamController<QList<T>> controller;
        std::optional<QList<T>> latest;
        void set(const QList<T> &list)
        {
            // Stored before the add, so that a stream asked for by a listener during the add
            // already starts with the new list.
            latest = list;
            controller.add(list);
        }
        async::Stream<QList<T>> stream()
        {
            async::Stream<QList<T>> s = controller.stream();
            return latest ? s.startWith(*latest) : s;
        }
    };

    // By project id; the machines' files by "<project>/<user>@<machine>".
    std::map<QString, Feed<TransferMachine>> machines;
    std::map<QString, Feed<TransferFile>> all;
    std::map<QString, Feed<TransferFile>> ofMachine;
    QStringList subscribed; // "machines <p>", "all <p>", "machine <p>/<user>@<machine>"
    QList<std::pair<QString, QVariantMap>> registered; // project, the map written
    QList<std::pair<QString, bool>> switched; // "<project>/<machine document>", enabled
    QList<std::pair<QString, QList<TransferFile>>> distributed; // "<project>/<user>@<machine>"

    // Project "p1", user "u1" and machine "MAC-A" give "p1/u1@MAC-A". Tests need the same key to
    // feed ofMachine and to check distributed.
    static QString machineKey(const QString &projectId, const QString &userId,
        const QString &machineId)
    {
        return projectId + QLatin1Char('/') + userId + QLatin1Char('@') + machineId;
    }

    async::Stream<QList<TransferMachine>> transferMachines(const QString &projectId) override
    {
        subscribed.append(QStringLiteral("machines ") + projectId);
        // operator[] makes the feed on first use, so the test may set the list before or after the
        // subscription.
        return machines[projectId].stream();
    }
    async::Stream<QList<TransferFile>> allFiles(const QString &projectId) override
    {
        subscribed.append(QStringLiteral("all ") + projectId);
        return all[projectId].stream();
    }
    async::Stream<QList<TransferFile>> filesOfMachine(
        const QString &projectId, const QString &userId, const QString &machineId) override
    {
        const QString key = machineKey(projectId, userId, machineId);
        subscribed.append(QStringLiteral("machine ") + key);
        return ofMachine[key].stream();
    }
    async::Stream<QList<TransferFile>> localFiles(const QString &) override
    {
        // No list ever comes, not even an empty one.
        return async::Stream<QList<TransferFile>>::never();
    }
    QCoro::Task<void> markTransferAsFinished(QString, QString, QString, QString) override
    {
        co_return;
    }
    QCoro::Task<void> incrementErrorCount(QString, QString, QString, QString) override
    {
        co_return;
    }
    QCoro::Task<void> updateProgress(double, QString, QString, QString) override { co_return; }
    async::Stream<bool> downloadEnabled(const QString &, const QString &, const QString &) override
    {
        return async::Stream<bool>::value(true);
    }
    QCoro::Task<QString> getSignedDownloadUrl(QString, QString) override { co_return QString(); }
    QCoro::Task<QString> getSignedUploadUrl(QString, QString) override { co_return QString(); }
    QCoro::Task<void> distributeFiles(
        QList<TransferFile> files, QString projectId, QString machineId, QString userId) override
    {
        // The interface passes the machine before the user, while machineKey takes the user first.
        distributed.append({ machineKey(projectId, userId, machineId), files });
        co_return;
    }
    QCoro::Task<void> writeFile(QString, QString, TransferFile) override { co_return; }
    QCoro::Task<void> registerMachine(QString projectId, TransferMachine machine) override
    {
        // Keeps the map that registrationFields makes of the machine, so a test checks the written
        // keys rather than the record.
        registered.append({ projectId, transfer::registrationFields(machine) });
        co_return;
    }
    QCoro::Task<void> setMachineEnabled(
        QString projectId, QString machineDocumentId, bool enabled) override
    {
        switched.append({ projectId + QLatin1Char('/') + machineDocumentId, enabled });
        co_return;
    }
    http::HttpRequest storageUploadRequest(
        const QString &, const QString &, qint64, const QString &) override
    {
        return {};
    }
};

} // namespace kestrane::test_support
