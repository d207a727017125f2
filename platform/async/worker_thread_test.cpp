// Work on a thread of its own: the caller's loop goes on while the work holds its thread, and the
// value or the exception comes back to the caller.
#include "async/testing/run_to_end.h"
#include "async/worker_thread.h"

#include <QCoreApplication>
#include <QSemaphore>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

using namespace kestrane;

TEST(WorkerThread, TheCallersLoopGoesOnWhileTheWorkHoldsItsThread)
{
    for (const bool fails : { false, true }) {
        SCOPED_TRACE(fails ? "failing work" : "work with a value");
        async::WorkerThread worker(QStringLiteral("test worker"));
        QSemaphore letGo;
        std::atomic<bool> wasLetGo = false;
        std::atomic<Qt::HANDLE> ranOn = nullptr;
        auto running = worker.run<QString>([&]() -> QCoro::Task<QString> {
            ranOn = QThread::currentThreadId();
            // Holds its thread, as a synchronous call would; bounded, so that a fault cannot hang
            // the test.
            wasLetGo = letGo.tryAcquire(1, 10000);
            if (fails)
                throw std::runtime_error("refused");
            co_return QStringLiteral("done");
        });
        bool turned = false;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [&] { turned = true; }, Qt::QueuedConnection);
        ASSERT_TRUE(test_support::processEventsUntil(
            [&] { return turned && ranOn != nullptr; }, std::chrono::seconds(5)));
        EXPECT_NE(ranOn, QThread::currentThreadId());
        EXPECT_FALSE(running.isReady());

        letGo.release();
        try {
            EXPECT_EQ(test_support::runToEnd(std::move(running)), QStringLiteral("done"));
            EXPECT_FALSE(fails);
        } catch (const std::runtime_error &e) {
            EXPECT_TRUE(fails);
            EXPECT_STREQ(e.what(), "refused");
        }
        EXPECT_TRUE(wasLetGo) << "the work ended before the test let it go";
    }
}
