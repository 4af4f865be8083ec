#include "XfSerialLink.h"

#include <chrono>
#include <vector>

namespace brisel {

TXfSerialLink::TXfSerialLink(virelo::SerialPort& port, TXfProtocol& engine, bool freshPort)
    : port_(port)
    , engine_(engine)
    , keepFirstInput_(freshPort)
{
}

void TXfSerialLink::Start()
{
    if (!reader_.joinable())
        reader_ = std::thread([this] { ReadLoop(); });
}

TXfSerialLink::~TXfSerialLink() { Stop(); }

void TXfSerialLink::Stop()
{
    running_ = false;
    if (reader_.joinable())
        reader_.join();
}

void TXfSerialLink::Write(const uint8_t* data, size_t size) { port_.write(data, size); }

void TXfSerialLink::PurgeInput()
{
    // Bytes the reader holds but has not delivered are pending input too.
    std::lock_guard lock(pendingMutex_);
    if (keepFirstInput_) {
        keepFirstInput_ = false;
        return;
    }
    offset_ = length_ = 0;
    port_.purge(true, false);
}

void TXfSerialLink::PurgeOutput() { port_.purge(false, true); }

size_t TXfSerialLink::OutputQueued()
{
    int n = port_.outputQueued();
    return n > 0 ? static_cast<size_t>(n) : 0;
}

void TXfSerialLink::ReadLoop()
{
    std::vector<uint8_t> buffer(64 * 1024);
    while (running_) {
        bool full;
        {
            std::lock_guard lock(pendingMutex_);
            if (offset_ < length_)
                offset_ += engine_.DataReceived(buffer.data() + offset_, length_ - offset_);
            full = offset_ < length_;
        }
        if (full) {
            engine_.WaitForRoom(20);
            continue;
        }
        long n = port_.read(buffer.data(), buffer.size(), 20);
        if (n < 0) {
            // The other side has gone; the engine finds out through its own time-outs.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            continue;
        }
        std::lock_guard lock(pendingMutex_);
        offset_ = 0;
        length_ = static_cast<size_t>(n);
    }
}

} // namespace brisel
