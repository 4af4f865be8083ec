#pragma once
// Worker threads reaching the thread that owns these objects (the main thread) without Qt's
// posted events: a worker rings an eventfd the owner's event loop watches, and what it hands
// over waits in a queue under our own lock. Qt's cross-thread event queue locks with futexes a
// race detector cannot see, so every hand-over through it looked like a race; and a ring costs
// no allocation, so a fast worker cannot flood the event loop.
#include <QObject>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>

class QSocketNotifier;

namespace virelo {

// Rings from any thread run `woken` on the owning thread, once for any number of rings since
// the last run.
class TThreadWakeup : public QObject {
    Q_OBJECT
public:
    explicit TThreadWakeup(std::function<void()> woken, QObject* parent = nullptr);
    ~TThreadWakeup() override;
    TThreadWakeup(const TThreadWakeup&) = delete;
    TThreadWakeup& operator=(const TThreadWakeup&) = delete;

    void Ring();

private:
    void wake();

    std::function<void()> woken_;
    int fd_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
};

// Calls posted from any thread run on the owning thread in the order they were posted; those
// still waiting when the object goes are dropped.
class TPostedCalls {
public:
    TPostedCalls();
    void Post(std::function<void()> call);
    // Runs what is waiting now (the owning thread).
    void RunPending();

private:
    std::mutex mutex_;
    std::deque<std::function<void()>> calls_;
    TThreadWakeup wakeup_;
};

} // namespace virelo
