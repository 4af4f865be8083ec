/*
 * Passes received bytes to the engine in order, from whichever thread brings them. The part of
 * pending_ from offset_ on is what the engine has not taken yet; mutex_ guards it together with
 * running_. Push queues what does not fit, Offer leaves it with the caller, and Run works the
 * queue off on its own thread between Start and Stop.
 */
#include "TransferFeeder.h"

namespace brisel {

void TTransferFeeder::Start(TXfProtocol& engine)
{
    // A thread from an earlier run must be joined first, because assigning to a joinable
    // std::thread terminates the program.
    Stop();
    std::lock_guard lock(mutex_);
    engine_ = &engine;
    pending_.clear();
    offset_ = 0;
    running_ = true;
    thread_ = std::thread([this] { Run(); });
}

std::vector<uint8_t> TTransferFeeder::Stop()
{
    {
        // Changing the flag under the mutex keeps Run from missing the wake-up between testing its
        // condition and going to sleep.
        std::lock_guard lock(mutex_);
        running_ = false;
    }
    cv_.notify_all();
    if (thread_.joinable())
        thread_.join();
    engine_ = nullptr;
    std::vector<uint8_t> rest(pending_.begin() + static_cast<std::ptrdiff_t>(offset_), pending_.end());
    pending_.clear();
    offset_ = 0;
    return rest;
}

void TTransferFeeder::Push(const uint8_t* data, size_t size)
{
    if (size == 0)
        return;
    {
        std::lock_guard lock(mutex_);
        if (!running_)
            return;
        if (offset_ == pending_.size()) {
            pending_.clear();
            offset_ = 0;
            // Nothing waits before these bytes: the engine takes what fits at once, which saves
            // a wake-up of the feeder's thread on every answer of a block-by-block protocol.
            const size_t taken = engine_->DataReceived(data, size);
            if (taken == size)
                return;
            data += taken;
            size -= taken;
        }
        pending_.insert(pending_.end(), data, data + size);
    }
    cv_.notify_all();
}

size_t TTransferFeeder::Offer(const uint8_t* data, size_t size)
{
    TXfProtocol* engine;
    {
        std::lock_guard lock(mutex_);
        if (!running_ || size == 0)
            return size;
        // With a backlog the new bytes join its end and count as taken; handing them to the engine
        // directly would let them overtake.
        if (offset_ < pending_.size()) {
            pending_.insert(pending_.end(), data, data + size);
            cv_.notify_all();
            return size;
        }
        const size_t taken = engine_->DataReceived(data, size);
        if (taken > 0)
            return taken;
        engine = engine_;
    }
    // The wait runs without the mutex so that Push, Clear and Stop can go on; returning 0 tells
    // the caller to offer the same bytes again.
    engine->WaitForRoom(20);
    return 0;
}

void TTransferFeeder::Clear()
{
    std::lock_guard lock(mutex_);
    pending_.clear();
    offset_ = 0;
}

void TTransferFeeder::Run()
{
    std::unique_lock lock(mutex_);
    while (running_) {
        if (offset_ >= pending_.size()) {
            pending_.clear();
            offset_ = 0;
            cv_.wait(lock, [this] { return !running_ || !pending_.empty(); });
            continue;
        }
        // DataReceived never blocks; it takes what fits in the engine's queue.
        offset_ += engine_->DataReceived(pending_.data() + offset_, pending_.size() - offset_);
        if (offset_ < pending_.size()) {
            lock.unlock();
            engine_->WaitForRoom(20);
            lock.lock();
        }
    }
}

} // namespace brisel
