#include "PostedCalls.h"

#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <sys/eventfd.h>
#include <unistd.h>

namespace virelo {

TThreadWakeup::TThreadWakeup(std::function<void()> woken, QObject* parent)
    : QObject(parent)
    , woken_(std::move(woken))
    , fd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{
    if (fd_ < 0)
        throw std::runtime_error(std::string("cannot make a wake-up event: ") + std::strerror(errno));
    notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &TThreadWakeup::wake);
}

TThreadWakeup::~TThreadWakeup()
{
    notifier_.reset();
    close(fd_);
}

void TThreadWakeup::Ring()
{
    const uint64_t one = 1;
    // A full counter (never reached) or an interrupted write still leaves the event readable.
    while (write(fd_, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

void TThreadWakeup::wake()
{
    uint64_t count = 0;
    // Cleared before the call, so a ring during it wakes again.
    while (read(fd_, &count, sizeof count) < 0 && errno == EINTR) {
    }
    woken_();
}

TPostedCalls::TPostedCalls()
    : wakeup_([this] { RunPending(); }) {}

void TPostedCalls::Post(std::function<void()> call)
{
    {
        std::lock_guard lock(mutex_);
        calls_.push_back(std::move(call));
    }
    wakeup_.Ring();
}

void TPostedCalls::RunPending()
{
    // One at a time, ringing again while more wait: a call that spins a nested event loop
    // (a box, a wait) lets the later ones run inside it, still in their order.
    for (;;) {
        std::function<void()> call;
        {
            std::lock_guard lock(mutex_);
            if (calls_.empty())
                return;
            call = std::move(calls_.front());
            calls_.pop_front();
            if (!calls_.empty())
                wakeup_.Ring();
        }
        call();
    }
}

} // namespace virelo
