#pragma once
// Where the library's tap puts its records: the bus thread appends under a short lock and
// never waits for the reader, which takes everything pending at once. Bounded: past the
// capacity the oldest records go (and are counted).
#include "PacketDecode.h"

#include <chrono>
#include <cstddef>
#include <deque>
#include <mutex>
#include <vector>

namespace tarvik {

class TPacketFeed {
public:
    explicit TPacketFeed(size_t capacity = 100000)
        : capacity_(capacity) {}

    // The tap the library calls; context is the feed. It stamps each record on the feed's own
    // clock: the library counts from each port opening, and a list that outlives a closed or
    // pulled port, or a protocol switch, would go back in time.
    static void Tap(void* context, const VBUS_TapRecord* record);

    void Push(TTapRecord record);
    std::vector<TTapRecord> Take();
    // Records dropped since the last Take because the reader was behind.
    size_t TakeDropped();

private:
    const size_t capacity_;
    const std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
    std::mutex mutex_;
    std::deque<TTapRecord> pending_;
    size_t dropped_ = 0;
};

} // namespace tarvik
