#pragma once
// The library's packet tap (BusApi.h): one per library, shared by its ports. Reporting checks
// one atomic flag first, so a library without a tap pays nothing more.
#include "link/BusApi.h"
#include "link/Packet.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <span>

namespace virelo::bus {

class PacketTap {
public:
    static void set(VBUS_PacketTap_fn* tap, void* context);
    static bool active() { return active_.load(std::memory_order_relaxed); }
    static void report(uint64_t handle, Protocol protocol, uint8_t kind, std::span<const uint8_t> bytes,
                       std::chrono::microseconds sinceOpen);

private:
    static std::atomic<bool> active_;
};

} // namespace virelo::bus
