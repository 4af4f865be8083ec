#pragma once
// The reader thread of a serial port. It reads chunks and offers them to a sink; what the sink
// does not take yet is offered again once it has room, and nothing new is read meanwhile, so the
// bytes wait in the kernel (and flow control holds the peer back) instead of being dropped or
// piling up in memory.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "serial/SerialPort.h"

namespace virelo {

class ReadSink {
public:
    virtual ~ReadSink() = default;
    // Takes what it can of a chunk (on the reader thread) and returns the count taken.
    virtual size_t Take(const uint8_t* data, size_t size) = 0;
    // Called when Take took less than offered: waits at most timeoutMs until there is room.
    virtual void WaitForRoom(int timeoutMs) = 0;
    // The reader is stopping: a Take or WaitForRoom that waits must return now.
    virtual void Cancel() {}
};

class SerialReader {
public:
    static constexpr size_t kChunkSize = 64 * 1024;

    SerialReader(SerialPort& port, ReadSink& sink, size_t chunkSize = kChunkSize);
    ~SerialReader();
    SerialReader(const SerialReader&) = delete;
    SerialReader& operator=(const SerialReader&) = delete;

    // Starts reading; bytes left over from an earlier run are dropped.
    void Start();
    // Cancels the sink's wait and joins the thread; safe to call more than once.
    void Stop();
    bool Running() const { return thread_.joinable(); }
    // Forgets bytes read but not yet taken (they count as unread input when input is purged).
    void DropPending();

private:
    void Loop();

    SerialPort& port_;
    ReadSink& sink_;
    std::vector<uint8_t> buffer_;
    std::atomic<bool> running_ = false;
    std::mutex pendingMutex_; // guards offset_ and length_
    size_t offset_ = 0;
    size_t length_ = 0;
    std::thread thread_;
};

// A ReadSink that hands each chunk to another thread (the user-interface thread) and waits until
// that thread has taken it: one chunk in flight, never a copy queued. `notify` is called on the
// reader thread and must arrange for Deliver to run on the consumer thread (a posted event).
class ChunkHandover : public ReadSink {
public:
    using Consumer = std::function<void(const uint8_t* data, size_t size)>;
    explicit ChunkHandover(std::function<void()> notify);

    size_t Take(const uint8_t* data, size_t size) override;
    void WaitForRoom(int) override {}
    void Cancel() override;
    // Lets a cancelled hand-over carry chunks again (before the reader restarts).
    void Reset();

    // On the consumer thread: passes the waiting chunk, if any, to `consumer` and releases the
    // reader. The consumer must copy what it keeps and must not destroy the reader.
    bool Deliver(const Consumer& consumer);

private:
    std::function<void()> notify_;
    std::mutex mutex_;
    std::condition_variable changed_;
    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
    bool cancelled_ = false;
};

} // namespace virelo
