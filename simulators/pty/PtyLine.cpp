/*
 * Runs the poll side of a pty that can be unplugged and replugged while the loop goes on. A turn
 * takes pollFds(), polls, then hands the same array to afterPoll(), which updates idle_ and
 * lineOpen_; idle_ decides whether the next turn watches the master or the inotify descriptor. The
 * wake pipe outlives an unplug, so wake() still works then.
 */
#include "pty/PtyLine.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace virelo::sim {

bool PtyLine::open(std::string* error)
{
    close();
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

void PtyLine::close()
{
    pty_.close();
    for (int* fd : {&wake_[0], &wake_[1]}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
    idle_ = false;
    lineOpen_ = false;
}

bool PtyLine::unplug()
{
    if (!pty_.isOpen())
        return false;
    // Read before the pty closes, which clears the number.
    unpluggedCom_ = pty_.comNumber();
    pty_.close();
    idle_ = false;
    lineOpen_ = false;
    return true;
}

bool PtyLine::replug(std::string* error)
{
    if (pty_.isOpen()) {
        if (error)
            *error = "the port is plugged in";
        return false;
    }
    // On failure unpluggedCom_ is kept, so a later replug can try the same number again.
    if (!pty_.open(error) || (unpluggedCom_ && !pty_.registerComPort(*unpluggedCom_, error))) {
        pty_.close();
        return false;
    }
    unpluggedCom_.reset();
    idle_ = false;
    lineOpen_ = false;
    return true;
}

void PtyLine::wake() const
{
    if (wake_[1] >= 0) {
        const char c = 0;
        [[maybe_unused]] const ssize_t n = ::write(wake_[1], &c, 1);
    }
}

PtyLine::PollFds PtyLine::pollFds(short masterEvents) const
{
    const bool plugged = pty_.isOpen();
    // poll skips negative descriptors, so an entry keeps its index while switched off.
    return {{{wake_[0], POLLIN, 0},
             {plugged && !idle_ ? pty_.master() : -1, masterEvents, 0},
             {plugged && idle_ ? pty_.openedFd() : -1, POLLIN, 0}}};
}

std::optional<std::chrono::milliseconds> PtyLine::idleLimit() const
{
    if (idle_ && pty_.isOpen())
        return pty_.idleWait();
    return std::nullopt;
}

PtyLine::Events PtyLine::afterPoll(const PollFds& fds)
{
    if (fds[0].revents & POLLIN) {
        char buffer[256];
        while (::read(wake_[0], buffer, sizeof buffer) > 0) {
        }
    }
    if (fds[2].revents & POLLIN)
        pty_.drainOpened();
    Events events;
    // The master polled belongs to a pty closed in this turn: nothing to learn from it.
    if (!pty_.isOpen() || (fds[1].fd >= 0 && fds[1].fd != pty_.master()))
        return events;
    // An idle turn leaves the master out, so revents is 0 and idle_ turns false; the next turn
    // polls the master, and POLLHUP alone makes it idle again. POLLHUP with POLLIN is not idle, so
    // leftover bytes are still reported as readable.
    const short revents = fds[1].revents;
    // After an idle wait the master is looked at again.
    idle_ = (revents & (POLLHUP | POLLIN)) == POLLHUP;
    if (idle_) {
        lineOpen_ = false;
    } else if (fds[1].fd >= 0 && !lineOpen_) {
        lineOpen_ = true;
        events.opened = true;
    }
    events.readable = revents & POLLIN;
    events.writable = !idle_ && (revents & POLLOUT);
    return events;
}

} // namespace virelo::sim
