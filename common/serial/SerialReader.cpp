#include "serial/SerialReader.h"

#include <chrono>

namespace virelo {

SerialReader::SerialReader(SerialPort& port, ReadSink& sink, size_t chunkSize)
    : port_(port)
    , sink_(sink)
    , buffer_(chunkSize)
{
}

SerialReader::~SerialReader() { Stop(); }

void SerialReader::Start()
{
    if (thread_.joinable())
        return;
    DropPending();
    running_ = true;
    thread_ = std::thread([this] { Loop(); });
}

void SerialReader::Stop()
{
    running_ = false;
    sink_.Cancel();
    if (thread_.joinable())
        thread_.join();
}

void SerialReader::DropPending()
{
    std::lock_guard lock(pendingMutex_);
    offset_ = length_ = 0;
}

void SerialReader::Loop()
{
    while (running_) {
        bool behind;
        {
            std::lock_guard lock(pendingMutex_);
            if (offset_ < length_)
                offset_ += sink_.Take(buffer_.data() + offset_, length_ - offset_);
            behind = offset_ < length_;
        }
        if (behind) {
            sink_.WaitForRoom(20);
            continue;
        }
        long n = port_.read(buffer_.data(), buffer_.size(), 50);
        if (n < 0) {
            // The device has gone; its owner learns that from the device watcher or its own
            // time-outs, and the reader waits to be stopped.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            continue;
        }
        // Gather what is already waiting, so that a fast line arrives in large chunks (one
        // screen update each) instead of the pty's 4 KiB pieces.
        size_t got = static_cast<size_t>(n);
        while (got > 0 && got < buffer_.size()) {
            long more = port_.read(buffer_.data() + got, buffer_.size() - got, 0);
            if (more <= 0)
                break;
            got += static_cast<size_t>(more);
        }
        std::lock_guard lock(pendingMutex_);
        offset_ = 0;
        length_ = got;
    }
}

ChunkHandover::ChunkHandover(std::function<void()> notify)
    : notify_(std::move(notify))
{
}

size_t ChunkHandover::Take(const uint8_t* data, size_t size)
{
    std::unique_lock lock(mutex_);
    if (cancelled_)
        return 0;
    data_ = data;
    size_ = size;
    lock.unlock();
    notify_();
    lock.lock();
    changed_.wait(lock, [this] { return data_ == nullptr || cancelled_; });
    bool taken = data_ == nullptr;
    data_ = nullptr;
    return taken ? size : 0;
}

void ChunkHandover::Cancel()
{
    std::lock_guard lock(mutex_);
    cancelled_ = true;
    changed_.notify_all();
}

void ChunkHandover::Reset()
{
    std::lock_guard lock(mutex_);
    cancelled_ = false;
    data_ = nullptr;
}

bool ChunkHandover::Deliver(const Consumer& consumer)
{
    const uint8_t* data;
    size_t size;
    {
        std::lock_guard lock(mutex_);
        if (data_ == nullptr || cancelled_)
            return false;
        data = data_;
        size = size_;
    }
    // The reader stays blocked in Take until this returns, so the bytes stay valid.
    consumer(data, size);
    std::lock_guard lock(mutex_);
    if (!cancelled_) {
        data_ = nullptr;
        changed_.notify_all();
    }
    return true;
}

} // namespace virelo
