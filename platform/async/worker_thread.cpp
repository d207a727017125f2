/*
 * Runs posted tasks in order on the event loop of one thread, which the constructor starts and the
 * destructor asks to end.
 */
#include "async/worker_thread.h"

#include <QDeadlineTimer>
#include <QObject>
#include <QThread>

namespace kestrane::async
{

struct WorkerThread::Shared {
    QThread thread;
    QObject *context = nullptr; // lives on the thread
};

WorkerThread::WorkerThread(const QString &name)
    : m_shared(std::make_shared<Shared>())
{
    m_shared->thread.setObjectName(name);
    m_shared->context = new QObject;
    m_shared->context->moveToThread(&m_shared->thread);
    m_shared->thread.start();
}

WorkerThread::~WorkerThread()
{
    m_shared->thread.quit();
    if (!m_shared->thread.wait(QDeadlineTimer(std::chrono::seconds(2)))) {
        new std::shared_ptr<Shared>(m_shared); // NOLINT: kept on purpose, see the header
        return;
    }
    // The thread has finished, so deleting its object from here races with nothing.
    delete m_shared->context;
}

void WorkerThread::post(std::function<void()> task)
{
    // Queued even when called from the worker thread itself, so the task never runs inside post().
    QMetaObject::invokeMethod(m_shared->context, std::move(task), Qt::QueuedConnection);
}

} // namespace kestrane::async
