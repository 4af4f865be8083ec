/*
 * Keeps the library's single tap and calls it with a record of each reported packet, under the
 * mutex that set() also takes. The tap must therefore not call set() or report() itself.
 */
#include "link/Tap.h"

#include <algorithm>
#include <mutex>

namespace virelo::bus {

namespace {

// Held while the tap runs, so that set() returns only once the replaced tap has finished.
std::mutex& tapMutex()
{
    static std::mutex m;
    return m;
}

VBUS_PacketTap_fn* tapFunction = nullptr;
void* tapContext = nullptr;

} // namespace

std::atomic<bool> PacketTap::active_{false};

void PacketTap::set(VBUS_PacketTap_fn* tap, void* context)
{
    std::lock_guard lock(tapMutex());
    tapFunction = tap;
    tapContext = context;
    active_.store(tap != nullptr, std::memory_order_relaxed);
}

void PacketTap::report(uint64_t handle, Protocol protocol, uint8_t kind, std::span<const uint8_t> bytes,
                       std::chrono::microseconds sinceOpen)
{
    if (!active())
        return;
    std::lock_guard lock(tapMutex());
    // The tap may have been removed between the flag check and the lock.
    if (!tapFunction)
        return;
    // The record borrows the caller's bytes, so a tap must copy what it keeps.
    VBUS_TapRecord record{};
    record.handle = handle;
    // A negative time would become huge when cast to unsigned.
    record.time_us = static_cast<uint64_t>(std::max<int64_t>(0, sinceOpen.count()));
    record.bytes = bytes.data();
    record.length = static_cast<int32_t>(bytes.size());
    record.kind = kind;
    record.protocol = static_cast<uint8_t>(protocol);
    tapFunction(tapContext, &record);
}

} // namespace virelo::bus
