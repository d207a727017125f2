#pragma once
// A thread with an event loop of its own, for work that may hold its thread for a while (the
// secret store's first use asks D-Bus which secret service there is, and waits for the answer):
// run() makes and runs the work there, and the task it returns ends on the caller's thread with
// the work's value or its exception.
//
//   async::WorkerThread thread(QStringLiteral("secret store"));
//   QVariantMap answer = co_await thread.run<QVariantMap>([] { return readOnThisThread(); });

#include "async/tasks.h"

#include <QCoroFuture>
#include <QCoroTask>
#include <QFuture>
#include <QPromise>
#include <QString>

#include <exception>
#include <functional>
#include <memory>

namespace kestrane::async
{

class WorkerThread
{
public:
    explicit WorkerThread(const QString &name);
    // Ends the thread's loop. Work that still holds the thread after a short wait keeps it: the
    // thread is then left to end with the process rather than destroyed while it runs.
    ~WorkerThread();
    WorkerThread(const WorkerThread &) = delete;
    WorkerThread &operator=(const WorkerThread &) = delete;

    // work() is called on the worker thread, and the task it makes runs there.
    template <typename T> QCoro::Task<T> run(std::function<QCoro::Task<T>()> work)
    {
        auto promise = std::make_shared<QPromise<T>>();
        QFuture<T> answer = promise->future();
        promise->start();
        post([work = std::move(work), promise] { startDetached(deliver(work, promise)); });
        T value = co_await answer;
        co_return value;
    }

private:
    template <typename T>
    static QCoro::Task<void> deliver(
        std::function<QCoro::Task<T>()> work, std::shared_ptr<QPromise<T>> promise)
    {
        try {
            auto running = work();
            T value = co_await std::move(running);
            promise->addResult(std::move(value));
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    }
    // Runs task on the worker thread's loop.
    void post(std::function<void()> task);

    struct Shared;
    std::shared_ptr<Shared> m_shared;
};

} // namespace kestrane::async
