#pragma once
// Runs a BusSim on a pty: the programs open the pty's device (or the COM name it is
// registered under) as if it were a serial adapter with the devices behind it.
#include "bus-sim/BusSim.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace virelo::bus::sim {

class PtyBus {
public:
    explicit PtyBus(BusOptions options = {});
    ~PtyBus();
    PtyBus(const PtyBus&) = delete;
    PtyBus& operator=(const PtyBus&) = delete;

    // Creates the pty (raw, 8N1). False and *error on failure.
    bool open(std::string* error = nullptr);
    const std::string& devicePath() const { return devicePath_; }

    // Enters the pty in the ports folder as COM<number>; removed again on close.
    bool registerComPort(int number, std::string* error = nullptr);
    std::optional<int> comNumber() const { return com_; }

    // The line speed the program on the other side has set (the pty keeps one set of line
    // settings; the master side reads the slave's).
    uint32_t lineSpeed() const;

    // Serves the line on a thread of its own until stop(), or in the calling thread with run().
    void start();
    void run();
    // Safe from a signal handler: wakes run() and makes it return.
    void requestStop();
    void stop();
    void close();

    // Access to the devices while the line is served.
    template <class F>
    decltype(auto) withSim(F f)
    {
        std::lock_guard lock(mutex_);
        return f(sim_);
    }

private:
    int master_ = -1;
    int wake_[2] = {-1, -1};
    int opened_ = -1;  // inotify: the slave side was opened
    std::string devicePath_;
    std::optional<int> com_;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
    std::mutex mutex_;
    BusSim sim_;
};

} // namespace virelo::bus::sim
