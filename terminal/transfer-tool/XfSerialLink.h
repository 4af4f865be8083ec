#pragma once
// A transfer engine's link over a virelo::SerialPort, with the reader thread that feeds the
// engine. The reader never drops bytes: while the engine's queue is full it stops reading, so
// the data waits in the kernel and the peer is held back by the line itself.
#include <atomic>
#include <mutex>
#include <thread>

#include "XfProtocol.h"
#include "serial/SerialPort.h"

namespace brisel {

class TXfSerialLink : public TXfLink {
public:
    // freshPort: the port was opened for this one transfer, so the purge at the start of the
    // transfer must not throw away what the peer sent since (its first start character).
    TXfSerialLink(virelo::SerialPort& port, TXfProtocol& engine, bool freshPort = false);
    ~TXfSerialLink() override;
    TXfSerialLink(const TXfSerialLink&) = delete;
    TXfSerialLink& operator=(const TXfSerialLink&) = delete;

    void Write(const uint8_t* data, size_t size) override;
    void PurgeInput() override;
    void PurgeOutput() override;
    size_t OutputQueued() override;

    // Starts feeding the engine; call after Execute so that nothing read is offered to an idle
    // engine (which would ignore it).
    void Start();
    // Stops the reader; called before the port closes.
    void Stop();

private:
    void ReadLoop();

    virelo::SerialPort& port_;
    TXfProtocol& engine_;
    std::atomic<bool> running_{true};
    bool keepFirstInput_;
    std::mutex pendingMutex_; // guards the bytes read but not yet delivered
    size_t offset_ = 0;
    size_t length_ = 0;
    std::thread reader_;
};

} // namespace brisel
