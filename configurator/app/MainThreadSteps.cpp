/*
 * Carries work from worker threads to the main thread through one deque guarded by a mutex.
 * Synchronize and Queue append a step, notify the condition variable and ring the wakeup, so
 * either the event loop (RunPending) or a main thread already inside WaitFor picks it up. Both
 * take steps from the front and run them through runOne, which keeps their order. A worker's end
 * and a step's completion are announced on the same condition variable, so each waiter rechecks
 * its own predicate.
 */
#include "MainThreadSteps.h"

#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>

namespace tarvik {

TMainThreadSteps::TMainThreadSteps(QObject* parent)
    : QObject(parent), wakeup_([this] { RunPending(); }) {}

TMainThreadSteps::~TMainThreadSteps() = default;

void TMainThreadSteps::requestRun() { wakeup_.Ring(); }

void TMainThreadSteps::Synchronize(const std::function<void()>& step)
{
    auto item = std::make_shared<Step>();
    item->run = step;
    item->blocking = true;
    std::unique_lock lock(mutex_);
    pending_.push_back(item);
    changed_.notify_all();
    lock.unlock();
    requestRun();
    lock.lock();
    // Synchronize must come from a worker: on the main thread this wait would hold up the very
    // thread that has to run the step.
    changed_.wait(lock, [&] { return item->done; });
}

void TMainThreadSteps::Queue(std::function<void()> step)
{
    auto item = std::make_shared<Step>();
    item->run = std::move(step);
    {
        std::lock_guard lock(mutex_);
        pending_.push_back(item);
        changed_.notify_all();
    }
    requestRun();
}

void TMainThreadSteps::runOne(const std::shared_ptr<Step>& step, std::unique_lock<std::mutex>& lock)
{
    // The step runs unlocked, so it may itself queue further steps without deadlocking on mutex_.
    lock.unlock();
    try {
        step->run();
    } catch (const std::exception& e) {
        Failed(e);
    }
    lock.lock();
    step->done = true;
    changed_.notify_all();
}

void TMainThreadSteps::RunPending()
{
    std::unique_lock lock(mutex_);
    while (!pending_.empty()) {
        auto step = pending_.front();
        pending_.pop_front();
        runOne(step, lock);
    }
}

void TMainThreadSteps::Failed(const std::exception& error)
{
    const QString text = QString::fromLocal8Bit(error.what());
    std::fprintf(stderr, "tarvik: %s\n", error.what());
    if (OnFailure)
        OnFailure(text);
}

void TMainThreadSteps::Wake()
{
    // Taking the mutex keeps the notification from falling between WaitFor's check of `finished`
    // and its sleep, since finished_ is set without the lock.
    std::lock_guard lock(mutex_);
    changed_.notify_all();
}

void TMainThreadSteps::WaitFor(const std::function<bool()>& finished)
{
    std::unique_lock lock(mutex_);
    for (;;) {
        while (!pending_.empty()) {
            auto step = pending_.front();
            pending_.pop_front();
            runOne(step, lock);
        }
        if (finished())
            return;
        changed_.wait(lock, [&] { return !pending_.empty() || finished(); });
    }
}

TWorkerThread::~TWorkerThread()
{
    if (thread_.joinable()) {
        Terminate();
        WaitFor();
    }
}

void TWorkerThread::Start()
{
    thread_ = std::thread([this] {
        try {
            Execute();
        } catch (const std::exception& e) {
            // told on the main thread; the worker ends as if it had finished
            const std::string what = e.what();
            // Queued before finished_ is set, so WaitFor runs this report before it can see the
            // worker as finished and return.
            steps_.Queue([&steps = steps_, what] { steps.Failed(std::runtime_error(what)); });
        }
        finished_ = true;
        steps_.Wake();
    });
}

void TWorkerThread::WaitFor()
{
    if (!thread_.joinable())
        return;
    steps_.WaitFor([this] { return finished_.load(); });
    thread_.join();
}

} // namespace tarvik
