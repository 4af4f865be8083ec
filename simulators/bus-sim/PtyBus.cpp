#include "bus-sim/PtyBus.h"

#include "serial/PortMap.h"

#include <asm/termbits.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace virelo::bus::sim {

PtyBus::PtyBus(BusOptions options) : sim_(options) {}

PtyBus::~PtyBus() { close(); }

bool PtyBus::open(std::string* error)
{
    auto fail = [&](const char* what) {
        if (error)
            *error = std::string(what) + ": " + std::strerror(errno);
        close();
        return false;
    };
    close();
    stopping_ = false;
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (master_ < 0)
        return fail("cannot create a pty");
    if (grantpt(master_) != 0 || unlockpt(master_) != 0)
        return fail("cannot unlock the pty");
    const char* name = ptsname(master_);
    if (!name)
        return fail("cannot name the pty");
    devicePath_ = name;
    const int slave = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (slave < 0)
        return fail("cannot open the pty");
    // Raw from the start, so nothing is echoed back before a program sets its own mode.
    termios2 tio{};
    const bool got = ioctl(slave, TCGETS2, &tio) == 0;
    tio.c_iflag = 0;
    tio.c_oflag = 0;
    tio.c_lflag = 0;
    tio.c_cflag = CS8 | CREAD | CLOCAL | BOTHER;
    tio.c_ispeed = tio.c_ospeed = 57600;
    const bool set = got && ioctl(slave, TCSETS2, &tio) == 0;
    // Not held open: the serial port class opens ttys exclusively, and only the last close
    // of the slave side ends that; a program must be able to close and reopen the port.
    ::close(slave);
    if (!set)
        return fail("cannot set up the pty");
    if (pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0)
        return fail("cannot create a pipe");
    // Tells when a program opens the port; without it the idle loop looks every 2 ms.
    opened_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (opened_ >= 0 && inotify_add_watch(opened_, name, IN_OPEN) < 0) {
        ::close(opened_);
        opened_ = -1;
    }
    return true;
}

bool PtyBus::registerComPort(int number, std::string* error)
{
    if (master_ < 0) {
        if (error)
            *error = "no pty";
        return false;
    }
    if (!virelo::registerComPort(number, devicePath_, error))
        return false;
    com_ = number;
    return true;
}

uint32_t PtyBus::lineSpeed() const
{
    termios2 tio{};
    if (ioctl(master_, TCGETS2, &tio) != 0)
        return 0;
    return tio.c_ospeed;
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
    if (com_)
        virelo::unregisterComPort(*com_);
    com_.reset();
    for (int* fd : {&master_, &wake_[0], &wake_[1], &opened_}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
}

void PtyBus::run()
{
    // Answers wait here until their time; equal times keep their order.
    std::multimap<Clock::time_point, std::vector<uint8_t>> due;
    uint8_t buffer[4096];
    bool idle = false;
    // While no program has the port open the master reports a hang-up without end: then wait
    // for an open (or look again every 2 ms) instead of spinning.
    const Clock::duration idleWait = opened_ >= 0 ? std::chrono::milliseconds(100) : std::chrono::milliseconds(2);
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
        pollfd fds[3] = {{wake_[0], POLLIN, 0}, {idle ? -1 : master_, POLLIN, 0}, {opened_, POLLIN, 0}};
        if (ppoll(fds, 3, limit ? &wait : nullptr, nullptr) < 0 && errno != EINTR)
            break;
        if (fds[0].revents & POLLIN)
            while (::read(wake_[0], buffer, sizeof buffer) > 0) {
            }
        if (fds[2].revents & POLLIN)
            while (::read(opened_, buffer, sizeof buffer) > 0) {
            }
        idle = (fds[1].revents & (POLLHUP | POLLIN)) == POLLHUP;
        if (fds[1].revents & POLLIN) {
            const ssize_t n = ::read(master_, buffer, sizeof buffer);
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
            [[maybe_unused]] const ssize_t n = ::write(master_, bytes.data(), bytes.size());
            due.erase(due.begin());
        }
    }
}

} // namespace virelo::bus::sim
