#pragma once
// The simulators' side of a serial line: a pty whose slave side a program opens as if it were
// a serial adapter, entered in the ports folder under a COM name.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "cli/CommandLine.h"

namespace virelo::sim {

class Pty {
public:
    Pty() = default;
    ~Pty() { close(); }
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    // Creates the pty (raw, 8N1, non-blocking master). False and *error on failure.
    bool open(std::string* error = nullptr);
    bool isOpen() const { return master_ >= 0; }
    int master() const { return master_; }
    const std::string& devicePath() const { return devicePath_; }

    // Enters the pty in the ports folder as COM<number>; removed again on close.
    bool registerComPort(int number, std::string* error = nullptr);
    std::optional<int> comNumber() const { return com_; }

    // The line speed the program on the other side has set (the pty keeps one set of line
    // settings; the master side reads the slave's).
    uint32_t lineSpeed() const;

    // While no program has the slave open the master reports a hang-up without end. Poll this
    // descriptor (-1 when there is none) for POLLIN to learn of an open instead of spinning,
    // and call drainOpened() when it fires; idleWait() is how long to sleep between looks.
    int openedFd() const { return opened_; }
    void drainOpened() const;
    std::chrono::milliseconds idleWait() const;

    // Closes the pty (a program on the other side sees the line hang up) and removes the COM
    // entry.
    void close();

private:
    int master_ = -1;
    int opened_ = -1; // inotify: the slave side was opened
    std::string devicePath_;
    std::optional<int> com_;
};

// A COM entry that points at a live device belongs to someone; a dangling one is left over.
bool comTaken(int number);

// The COM number a simulator registers under: the one asked for (refused when taken) or the
// first free one from `firstFree`. Nullopt and *error when there is none.
std::optional<int> chooseComNumber(std::optional<int> requested, int firstFree, std::string* error);
// The simulators' --com N.
cli::TTakeValue comOption(std::optional<int>& com);

} // namespace virelo::sim
