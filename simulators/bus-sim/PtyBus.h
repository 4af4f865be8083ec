#pragma once
// Runs a BusSim on a pty: the programs open the pty's device (or the COM name it is
// registered under) as if it were a serial adapter with the devices behind it.
#include "bus-sim/BusSim.h"
#include "pty/PtyLine.h"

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
    const std::string& devicePath() const { return line_.pty().devicePath(); }

    // Enters the pty in the ports folder as COM<number>; removed again on close.
    bool registerComPort(int number, std::string* error = nullptr) { return line_.registerComPort(number, error); }
    std::optional<int> comNumber() const { return line_.pty().comNumber(); }

    // The line speed the program on the other side has set.
    uint32_t lineSpeed() const { return line_.pty().lineSpeed(); }

    // Serves the line on a thread of its own until stop(), or in the calling thread with run().
    void start();
    void run();
    // Safe from a signal handler: wakes run() and makes it return.
    void requestStop();
    void stop();
    void close();

    // A pulled adapter: the line stops being served, the pty closes and its COM entry goes.
    // The devices keep their tables. False when nothing is plugged in.
    bool unplug();
    // A new pty served under the COM name unplug() removed. False and *error on failure.
    bool replug(std::string* error = nullptr);
    bool plugged() const { return line_.plugged(); }

    // Access to the devices while the line is served.
    template <class F>
    decltype(auto) withSim(F f)
    {
        std::lock_guard lock(mutex_);
        return f(sim_);
    }

private:
    virelo::sim::PtyLine line_;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
    std::mutex mutex_;
    BusSim sim_;
};

} // namespace virelo::bus::sim
