#pragma once
// The two ways a worker thread reaches the main thread: Synchronize runs a step there and waits
// for it, Queue leaves it there and goes on. The main thread runs pending steps from its event
// loop, and also while it waits for a worker to end (WaitFor), so a worker blocked in
// Synchronize can always finish.
#include <QObject>
#include <QString>

#include "handover/PostedCalls.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace tarvik {

class TMainThreadSteps : public QObject {
    Q_OBJECT
public:
    explicit TMainThreadSteps(QObject* parent = nullptr);
    ~TMainThreadSteps() override;

    // A step must end without the user: no modal box, no nested event loop. The main thread may
    // wait for the worker's end while the worker waits here, and that wait runs the step.
    void Synchronize(const std::function<void()>& step);
    void Queue(std::function<void()> step);
    // Main thread: runs every pending step.
    void RunPending();

    // Main thread: waits until `finished` holds, running pending steps meanwhile.
    void WaitFor(const std::function<bool()>& finished);
    // Wakes a WaitFor (a worker's end).
    void Wake();

    // Told on the main thread what a step or a worker failed on; it must not block (a step may
    // be running inside a wait for a worker).
    std::function<void(const QString&)> OnFailure;
    void Failed(const std::exception& error);

private:
    struct Step {
        std::function<void()> run;
        bool blocking = false;
        bool done = false;
    };
    void requestRun();
    void runOne(const std::shared_ptr<Step>& step, std::unique_lock<std::mutex>& lock);

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::shared_ptr<Step>> pending_;
    virelo::TThreadWakeup wakeup_;
};

// A worker thread in the manner of the desktop library's: Terminate() asks it to stop, the
// main thread waits for it with WaitFor, and it is freed by its owner.
class TWorkerThread {
public:
    explicit TWorkerThread(TMainThreadSteps& steps)
        : steps_(steps) {}
    virtual ~TWorkerThread();
    TWorkerThread(const TWorkerThread&) = delete;
    TWorkerThread& operator=(const TWorkerThread&) = delete;

    void Start();
    void Terminate() { terminated_ = true; }
    bool Terminated() const { return terminated_; }
    bool Finished() const { return finished_; }
    // Main thread.
    void WaitFor();

protected:
    virtual void Execute() = 0;
    void Synchronize(const std::function<void()>& step) { steps_.Synchronize(step); }
    void Queue(std::function<void()> step) { steps_.Queue(std::move(step)); }

private:
    TMainThreadSteps& steps_;
    std::thread thread_;
    std::atomic<bool> terminated_{false};
    std::atomic<bool> finished_{false};
};

} // namespace tarvik
