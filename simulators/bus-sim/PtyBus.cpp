#include "bus-sim/PtyBus.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

namespace virelo::bus::sim {

PtyBus::PtyBus(BusOptions options)
    : sim_(options) {}

PtyBus::~PtyBus() { close(); }

bool PtyBus::open(std::string* error)
{
    close();
    stopping_ = false;
    return line_.open(error);
}

void PtyBus::start()
{
    stopping_ = false;
    thread_ = std::thread([this] { run(); });
}

void PtyBus::requestStop()
{
    stopping_ = true;
    line_.wake();
}

void PtyBus::stop()
{
    requestStop();
    if (thread_.joinable())
        thread_.join();
}

void PtyBus::close()
{
    stop();
    line_.close();
}

bool PtyBus::unplug()
{
    if (!line_.plugged())
        return false;
    stop();
    return line_.unplug();
}

bool PtyBus::replug(std::string* error)
{
    if (!line_.replug(error))
        return false;
    start();
    return true;
}

namespace {

// A device answers within its return delay however busy the host is, and the libraries time
// out a few milliseconds after that: on a loaded machine an ordinary thread may wait longer for
// a processor. So the line is served at the lowest real-time priority where the system allows
// it (root, or a real-time limit), and at the ordinary priority elsewhere. The thread sleeps in
// ppoll between packets, so it takes no time from anybody else.
class RealTimeWhileServing {
public:
    RealTimeWhileServing()
    {
        sched_param realTime{};
        realTime.sched_priority = sched_get_priority_min(SCHED_FIFO);
        raised_ = pthread_getschedparam(pthread_self(), &policy_, &previous_) == 0
            && pthread_setschedparam(pthread_self(), SCHED_FIFO, &realTime) == 0;
    }
    ~RealTimeWhileServing()
    {
        if (raised_)
            pthread_setschedparam(pthread_self(), policy_, &previous_);
    }
    RealTimeWhileServing(const RealTimeWhileServing&) = delete;
    RealTimeWhileServing& operator=(const RealTimeWhileServing&) = delete;

private:
    int policy_ = SCHED_OTHER;
    sched_param previous_{};
    bool raised_ = false;
};

} // namespace

void PtyBus::run()
{
    const RealTimeWhileServing priority;
    // Answers wait here until their time; equal times keep their order.
    std::multimap<Clock::time_point, std::vector<uint8_t>> due;
    uint8_t buffer[4096];
    const int master = line_.master();
    while (!stopping_) {
        std::optional<Clock::duration> limit;
        if (!due.empty())
            limit = std::max(due.begin()->first - Clock::now(), Clock::duration::zero());
        if (const auto idleLimit = line_.idleLimit())
            limit = std::min<Clock::duration>(limit.value_or(*idleLimit), *idleLimit);
        timespec wait{};
        if (limit) {
            const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(*limit).count();
            wait = {static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
        }
        virelo::sim::PtyLine::PollFds fds = line_.pollFds(POLLIN);
        if (ppoll(fds.data(), fds.size(), limit ? &wait : nullptr, nullptr) < 0 && errno != EINTR)
            break;
        if (line_.afterPoll(fds).readable) {
            const ssize_t n = ::read(master, buffer, sizeof buffer);
            if (n > 0) {
                const Clock::time_point now = Clock::now();
                const uint32_t speed = lineSpeed();
                std::vector<Reply> replies;
                {
                    std::lock_guard lock(mutex_);
                    replies = sim_.feed(std::span(buffer, static_cast<size_t>(n)), speed, now);
                }
                for (Reply& r : replies)
                    due.emplace(now + r.delay, std::move(r.bytes));
            }
        }
        const Clock::time_point now = Clock::now();
        while (!due.empty() && due.begin()->first <= now) {
            const std::vector<uint8_t>& bytes = due.begin()->second;
            // Nobody reading and the pty full: the answer is lost, as on a real line.
            [[maybe_unused]] const ssize_t n = ::write(master, bytes.data(), bytes.size());
            due.erase(due.begin());
        }
    }
}

} // namespace virelo::bus::sim
