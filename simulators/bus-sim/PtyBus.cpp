#include "bus-sim/PtyBus.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <unistd.h>

namespace virelo::bus::sim {

PtyBus::PtyBus(BusOptions options) : sim_(options) {}

PtyBus::~PtyBus() { close(); }

bool PtyBus::open(std::string* error)
{
    close();
    stopping_ = false;
    if (!pty_.open(error))
        return false;
    if (pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) {
        if (error)
            *error = std::string("cannot create a pipe: ") + std::strerror(errno);
        close();
        return false;
    }
    return true;
}

void PtyBus::start()
{
    stopping_ = false;
    thread_ = std::thread([this] { run(); });
}

void PtyBus::requestStop()
{
    stopping_ = true;
    if (wake_[1] >= 0) {
        const char c = 0;
        [[maybe_unused]] const ssize_t n = ::write(wake_[1], &c, 1);
    }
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
    pty_.close();
    for (int* fd : {&wake_[0], &wake_[1]}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
}

bool PtyBus::unplug()
{
    if (!pty_.isOpen())
        return false;
    unpluggedCom_ = pty_.comNumber();
    close();
    return true;
}

bool PtyBus::replug(std::string* error)
{
    if (pty_.isOpen()) {
        if (error)
            *error = "the port is plugged in";
        return false;
    }
    if (!open(error) || (unpluggedCom_ && !registerComPort(*unpluggedCom_, error))) {
        close();
        return false;
    }
    unpluggedCom_.reset();
    start();
    return true;
}

void PtyBus::run()
{
    // Answers wait here until their time; equal times keep their order.
    std::multimap<Clock::time_point, std::vector<uint8_t>> due;
    uint8_t buffer[4096];
    bool idle = false;
    // While no program has the port open the master reports a hang-up without end: then wait
    // for an open (or look again every 2 ms) instead of spinning.
    const Clock::duration idleWait = pty_.idleWait();
    const int master = pty_.master();
    while (!stopping_) {
        std::optional<Clock::duration> limit;
        if (!due.empty())
            limit = std::max(due.begin()->first - Clock::now(), Clock::duration::zero());
        if (idle)
            limit = std::min(limit.value_or(idleWait), idleWait);
        timespec wait{};
        if (limit) {
            const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(*limit).count();
            wait = {static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
        }
        pollfd fds[3] = {{wake_[0], POLLIN, 0}, {idle ? -1 : master, POLLIN, 0}, {pty_.openedFd(), POLLIN, 0}};
        if (ppoll(fds, 3, limit ? &wait : nullptr, nullptr) < 0 && errno != EINTR)
            break;
        if (fds[0].revents & POLLIN)
            while (::read(wake_[0], buffer, sizeof buffer) > 0) {
            }
        if (fds[2].revents & POLLIN)
            pty_.drainOpened();
        idle = (fds[1].revents & (POLLHUP | POLLIN)) == POLLHUP;
        if (fds[1].revents & POLLIN) {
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
