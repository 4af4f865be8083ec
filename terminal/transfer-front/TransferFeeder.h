#pragma once
// Hands the bytes the window receives to the running engine: what fits in the engine's queue
// goes in at once, the rest from a thread of its own, so the window's thread never waits for
// room in the engine's queue and no byte is dropped.
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "transfer/XfProtocol.h"

namespace brisel {

class TTransferFeeder {
public:
    TTransferFeeder() = default;
    ~TTransferFeeder() { Stop(); }
    TTransferFeeder(const TTransferFeeder&) = delete;
    TTransferFeeder& operator=(const TTransferFeeder&) = delete;

    void Start(TXfProtocol& engine);
    // Waits for the thread; returns the bytes not delivered yet.
    std::vector<uint8_t> Stop();
    void Push(const uint8_t* data, size_t size);
    // For the port's reader thread, which can hold bytes back: gives the engine what it has room
    // for and returns the count taken (waiting a little when there is no room), so that a fast
    // line waits in the kernel instead of here. Bytes pushed earlier go first.
    size_t Offer(const uint8_t* data, size_t size);
    // Drops what is waiting (the engine's input purge).
    void Clear();

private:
    void Run();

    std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<uint8_t> pending_;
    size_t offset_ = 0;
    bool running_ = false;
    TXfProtocol* engine_ = nullptr;
    std::thread thread_;
};

} // namespace brisel
