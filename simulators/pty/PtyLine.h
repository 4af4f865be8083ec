#pragma once
// A simulator's serial line as its serving loop sees it: the pty under its COM name, pulled out
// and plugged back in by the run-time controls (unplug, replug), a pipe that wakes the loop, and
// whether a program has the port open.
#include "pty/Pty.h"

#include <array>
#include <chrono>
#include <optional>
#include <poll.h>
#include <string>

namespace virelo::sim {

class PtyLine {
public:
    PtyLine() = default;
    ~PtyLine() { close(); }
    PtyLine(const PtyLine&) = delete;
    PtyLine& operator=(const PtyLine&) = delete;

    // Creates the pty (raw, 8N1, non-blocking master) and the wake pipe. False and *error on failure.
    bool open(std::string* error = nullptr);
    // Enters the pty in the ports folder as COM<number>; removed again on unplug and close.
    bool registerComPort(int number, std::string* error = nullptr) { return pty_.registerComPort(number, error); }
    void close();

    // A pulled adapter: the pty closes and its COM entry goes. False when nothing is plugged in.
    bool unplug();
    // A new pty entered under the COM name unplug() removed. False and *error on failure.
    bool replug(std::string* error = nullptr);
    bool plugged() const { return pty_.isOpen(); }

    const Pty& pty() const { return pty_; }
    int master() const { return pty_.master(); }

    // Wakes the loop from poll; safe from another thread and from a signal handler.
    void wake() const;

    // One turn of the loop: poll these (the wake pipe, the master with `masterEvents` unless
    // nobody has the port open, the slave's opening) beside the loop's own descriptors, with at
    // most idleLimit() as the timeout.
    using PollFds = std::array<pollfd, 3>;
    PollFds pollFds(short masterEvents) const;
    std::optional<std::chrono::milliseconds> idleLimit() const;

    // What poll said about the master; nothing after an unplug or replug in the same turn.
    struct Events {
        bool opened = false; // a program has just opened the port
        bool readable = false;
        bool writable = false;
    };
    // Takes poll's answer: empties the wake pipe, notes opens and follows whether a program
    // has the port open.
    Events afterPoll(const PollFds& fds);
    // No program has the port open: the master reports a hang-up until one does.
    bool idle() const { return idle_; }

private:
    Pty pty_;
    int wake_[2] = {-1, -1};
    std::optional<int> unpluggedCom_;
    bool idle_ = false;
    bool lineOpen_ = false;
};

} // namespace virelo::sim
