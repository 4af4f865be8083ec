// Calls handed over from worker threads, run by the owning thread's event loop.
#include "handover/PostedCalls.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace virelo {
namespace {

// Events are delivered only while this loops, so it must run on the thread that owns the objects
// under test. The condition is checked once more at the end, so one that came true during the last
// pass counts even past the timeout.
bool spinUntil(const std::function<bool()>& done, int timeoutMs = 20000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    return done();
}

TEST(PostedCalls, CallsFromManyThreadsRunOnTheOwnerInEachThreadsOrder)
{
    TPostedCalls calls;
    constexpr int kThreads = 4, kEach = 2000;
    // Plain data written by the workers and read by the owner: the hand-over must order them.
    std::vector<std::vector<int>> seen(kThreads);
    std::vector<int> payload(kThreads * kEach);
    int ran = 0;
    const auto owner = std::this_thread::get_id();
    bool elsewhere = false;
    std::vector<std::thread> workers;
    workers.reserve(kThreads);
    for (int w = 0; w < kThreads; ++w)
        workers.emplace_back([&, w] {
            for (int k = 0; k < kEach; ++k) {
                // Slots never overlap: worker 1 at k = 5 writes slot 2005 with 2006, and worker 2
                // starts at slot 4000.
                const int slot = w * kEach + k;
                payload[static_cast<size_t>(slot)] = slot + 1;
                // The loop variables are copied because the worker has moved on by the time the
                // owner runs the call. The counters can be plain since only the owner touches
                // them.
                calls.Post([&, w, k, slot] {
                    elsewhere |= std::this_thread::get_id() != owner;
                    seen[static_cast<size_t>(w)].push_back(k);
                    EXPECT_EQ(payload[static_cast<size_t>(slot)], slot + 1);
                    ++ran;
                });
            }
        });
    ASSERT_TRUE(spinUntil([&] { return ran == kThreads * kEach; })) << ran;
    for (std::thread& t : workers)
        t.join();
    EXPECT_FALSE(elsewhere);
    // Order is promised within one worker only; how the four interleave is left open.
    for (const auto& order : seen) {
        ASSERT_EQ(order.size(), static_cast<size_t>(kEach));
        for (int k = 0; k < kEach; ++k)
            ASSERT_EQ(order[static_cast<size_t>(k)], k);
    }
}

TEST(PostedCalls, ACallThatSpinsTheEventLoopLetsTheLaterOnesRunInOrder)
{
    TPostedCalls calls;
    std::vector<int> order;
    calls.Post([&] {
        order.push_back(1);
        // The first call is already off the queue, and the ring made while others wait wakes this
        // nested loop to run 2 and 3. Without that ring the wait would time out and 4 would land
        // before them.
        spinUntil([&] { return order.size() == 3; }, 5000);
        order.push_back(4);
    });
    calls.Post([&] { order.push_back(2); });
    calls.Post([&] { order.push_back(3); });
    ASSERT_TRUE(spinUntil([&] { return order.size() == 4; }));
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4}));
}

TEST(PostedCalls, RingsFromAThreadAreFoldedAndCallsLeftWhenTheOwnerGoesAreDropped)
{
    std::atomic<int> woken{0};
    {
        TThreadWakeup wakeup([&] { ++woken; });
        std::thread ringer([&] {
            for (int k = 0; k < 1000; ++k)
                wakeup.Ring();
        });
        // Joining first puts all the rings into the event's counter before the owner looks, so a
        // single read can clear them.
        ringer.join();
        ASSERT_TRUE(spinUntil([&] { return woken > 0; }));
        QCoreApplication::processEvents();
        EXPECT_LT(woken, 10) << "a thousand rings wake the owner once or a few times";
    }
    bool ran = false;
    {
        TPostedCalls calls;
        calls.Post([&] { ran = true; });
    }
    // The queue and its notifier are gone before any event is processed, so nothing is left to run
    // the call.
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran);
}

} // namespace
} // namespace virelo
