#pragma once
// A transfer engine's link over a virelo::SerialPort, with the reader thread that feeds the
// engine. The reader never drops bytes: while the engine's queue is full it stops reading, so
// the data waits in the kernel and the peer is held back by the line itself.
#include "transfer/XfProtocol.h"
#include "serial/SerialPort.h"
#include "serial/SerialReader.h"

namespace brisel {

class TXfSerialLink : public TXfLink, private virelo::ReadSink {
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
    size_t Take(const uint8_t* data, size_t size) override { return engine_.DataReceived(data, size); }
    void WaitForRoom(int timeoutMs) override { engine_.WaitForRoom(timeoutMs); }

    virelo::SerialPort& port_;
    TXfProtocol& engine_;
    bool keepFirstInput_;
    virelo::SerialReader reader_;
};

} // namespace brisel
