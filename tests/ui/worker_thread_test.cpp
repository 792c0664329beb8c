// The room workers at quit: a job stuck in a call nothing can interrupt holds the window
// thread at most a second, and reports nothing once it is let go.

#include "ui/playlist/worker_thread.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <future>

using sonelle::WorkerThread;

TEST(WorkerThread, QuitWaitsAtMostASecondForAStuckJobThatThenReportsNothing)
{
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> started{false};
    std::atomic<bool> finished{false};
    QObject receiver;
    int reports = 0;

    auto worker = std::make_unique<WorkerThread>("test-stuck");
    const WorkerThread::Link link = worker->link();
    const std::shared_ptr<const std::atomic<bool>> token = link.token();
    worker->post([link, released, &started, &finished, &receiver, &reports] {
        started = true;
        released.wait();  // a read from a mount that stopped answering
        link.report(&receiver, [&reports] { ++reports; });
        finished = true;
    });
    // A second job behind it never runs.
    bool secondRan = false;
    worker->post([&secondRan] { secondRan = true; });
    QElapsedTimer waited;
    waited.start();
    while (!started && waited.elapsed() < 10000)
        QThread::msleep(1);
    ASSERT_TRUE(started);
    EXPECT_FALSE(token->load());

    QElapsedTimer quitting;
    quitting.start();
    worker.reset();
    const qint64 ms = quitting.elapsed();
    EXPECT_GE(ms, WorkerThread::kQuitWaitMs - 50);
    EXPECT_LT(ms, WorkerThread::kQuitWaitMs + 1500);  // generous for a loaded machine
    EXPECT_TRUE(token->load());  // the token outlives the worker and says "cancelled"
    EXPECT_TRUE(link.cancelled());

    release.set_value();
    waited.restart();
    while (!finished && waited.elapsed() < 10000)
        QThread::msleep(1);
    ASSERT_TRUE(finished);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(reports, 0);
    EXPECT_FALSE(secondRan);
}

TEST(WorkerThread, AJobThatEndsInTimeReportsAndQuitDoesNotWait)
{
    QObject receiver;
    int reports = 0;
    auto worker = std::make_unique<WorkerThread>("test-quick");
    std::atomic<bool> done{false};
    worker->post([link = worker->link(), &receiver, &reports, &done] {
        link.report(&receiver, [&reports] { ++reports; });
        done = true;
    });
    QElapsedTimer waited;
    waited.start();
    while (!done && waited.elapsed() < 10000)
        QThread::msleep(1);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(reports, 1);
    QElapsedTimer quitting;
    quitting.start();
    worker.reset();
    EXPECT_LT(quitting.elapsed(), WorkerThread::kQuitWaitMs / 2);
}
