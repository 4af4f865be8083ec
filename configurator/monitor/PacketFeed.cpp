/*
 * Copies each tapped record into a bounded queue under a mutex, so the reader later works on
 * copies of its own; Take empties that queue in one swap, and the number of discarded records
 * waits beside it until TakeDropped fetches and zeroes it.
 */
#include "PacketFeed.h"

#include <iterator>
#include <utility>

namespace tarvik {

void TPacketFeed::Tap(void* context, const VBUS_TapRecord* record)
{
    if (!context || !record)
        return;
    auto* feed = static_cast<TPacketFeed*>(context);
    TTapRecord copy;
    copy.handle = record->handle;
    copy.timeUs = static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - feed->started_).count());
    copy.kind = record->kind;
    copy.protocol = record->protocol;
    if (record->bytes && record->length > 0)
        copy.bytes.assign(record->bytes, record->bytes + record->length);
    feed->Push(std::move(copy));
}

void TPacketFeed::Push(TTapRecord record)
{
    std::lock_guard lock(mutex_);
    if (capacity_ == 0) {
        ++dropped_;
        return;
    }
    if (pending_.size() >= capacity_) {
        pending_.pop_front();
        ++dropped_;
    }
    pending_.push_back(std::move(record));
}

std::vector<TTapRecord> TPacketFeed::Take()
{
    // Swapping with an empty deque keeps the lock short: the moves into the vector run after it is
    // released.
    std::deque<TTapRecord> taken;
    {
        std::lock_guard lock(mutex_);
        taken.swap(pending_);
    }
    return {std::make_move_iterator(taken.begin()), std::make_move_iterator(taken.end())};
}

size_t TPacketFeed::TakeDropped()
{
    std::lock_guard lock(mutex_);
    return std::exchange(dropped_, 0);
}

} // namespace tarvik
