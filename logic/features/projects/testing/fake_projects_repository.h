#pragma once
// A projects repository for tests of the screens and state holders: the lists of each user and
// each project's document come from controllers the test feeds; archive, restore, leave and delete
// are recorded and end as the test says, at once or when the test releases them.

#include "async/stream.h"
#include "repositories/testing/empty_repositories.h"
#include "repositories/testing/stream_controllers.h"

#include <QCoreApplication>
#include <QCoroSignal>
#include <QObject>
#include <QStringList>

#include <exception>
#include <stdexcept>

namespace kestrane::test_support
{

// Runs the queued events until the task has ended (a released gate resumes its waiters through
// the event queue); gives up after a bounded number of rounds.
template <typename T> void drain(QCoro::Task<T> &task)
{
    for (int round = 0; round < 1000 && !task.isReady(); ++round)
        QCoreApplication::processEvents();
}

// Holds a task until open() (or fail()) is called.
class ProjectsGate : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    bool isOpen() const { return m_open; }
    void open()
    {
        m_open = true;
        Q_EMIT opened();
    }
    // The held tasks end with this error.
    void fail(QString message)
    {
        m_failure = std::move(message);
        open();
    }
    QCoro::Task<void> wait()
    {
        if (!m_open)
            co_await qCoro(this, &ProjectsGate::opened);
        if (!m_failure.isEmpty())
            throw std::runtime_error(m_failure.toStdString());
    }

Q_SIGNALS:
    void opened();

private:
    bool m_open = false;
    QString m_failure;
};

// Ends a fake's call as the test set it when the call came: once the gate opens (at once without
// a gate), then with the failure (if any).
inline QCoro::Task<void> endAsSet(ProjectsGate *gate, std::exception_ptr failure = nullptr)
{
    if (gate) {
        auto waiting = gate->wait();
        co_await std::move(waiting);
    }
    if (failure)
        std::rethrow_exception(failure);
}

// A failure of the cloud with this text; none for an empty text.
inline std::exception_ptr cloudFailure(const QString &text)
{
    return text.isEmpty() ? nullptr
                          : std::make_exception_ptr(std::runtime_error(text.toStdString()));
}

class FakeProjectsRepository : public EmptyProjectsRepository
{
public:
    // The live list of the user (made on first use).
    async::StreamController<QList<projects::Project>> &lists(const QString &userId)
    {
        return m_lists[userId];
    }
    bool listened(const QString &userId) { return lists(userId).hasListener(); }
    int liveLists() const { return m_lists.listened(); }

    async::Stream<QList<projects::Project>> projectsOfUser(const QString &userId) override
    {
        requested.append(userId);
        return lists(userId).stream();
    }
    // The live document of the project (made on first use).
    async::StreamController<projects::Project> &projectFeed(const QString &projectId)
    {
        return m_projects[projectId];
    }
    async::Stream<projects::Project> project(const QString &, const QString &projectId) override
    {
        return projectFeed(projectId).stream();
    }
    QCoro::Task<void> archive(const projects::Project &project) override
    {
        return operation(QStringLiteral("archive"), project.id);
    }
    QCoro::Task<void> restore(const projects::Project &project) override
    {
        return operation(QStringLiteral("restore"), project.id);
    }
    QCoro::Task<void> leave(const projects::Project &project) override
    {
        return operation(QStringLiteral("leave"), project.id);
    }
    QCoro::Task<void> remove(const projects::Project &project) override
    {
        return operation(QStringLiteral("delete"), project.id);
    }

    // "archive p1", "leave p2", ... in the order asked.
    QStringList calls;
    QStringList requested; // the user ids of projectsOfUser
    // A non-empty text: the operations fail with it (a failure of the cloud).
    QString failure;
    // When set, the operations wait for it.
    ProjectsGate *gate = nullptr;
    bool throwLogicError = false;

private:
    QCoro::Task<void> operation(const QString &name, const QString &projectId)
    {
        calls.append(name + QLatin1Char(' ') + projectId);
        return endAsSet(gate,
            throwLogicError ? std::make_exception_ptr(std::logic_error("a programming error"))
                            : cloudFailure(failure));
    }

    StreamControllers<QList<projects::Project>> m_lists;
    StreamControllers<projects::Project> m_projects;
};

} // namespace kestrane::test_support
