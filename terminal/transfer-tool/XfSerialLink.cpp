/*
 * Joins a transfer engine to a serial port: writes and purges go straight to the port, while a
 * reader thread brings received bytes back to the engine. Stopping is repeated on destruction,
 * because that thread calls into this object.
 */
#include "XfSerialLink.h"

namespace brisel {

TXfSerialLink::TXfSerialLink(virelo::SerialPort& port, TXfProtocol& engine, bool freshPort)
    : port_(port)
    , engine_(engine)
    , keepFirstInput_(freshPort)
    , reader_(port, *this)
{
}

void TXfSerialLink::Start() { reader_.Start(); }

TXfSerialLink::~TXfSerialLink() { Stop(); }

void TXfSerialLink::Stop() { reader_.Stop(); }

void TXfSerialLink::Write(const uint8_t* data, size_t size) { port_.write(data, size); }

// On a fresh port the first call only clears the flag; later calls purge normally.
void TXfSerialLink::PurgeInput()
{
    if (keepFirstInput_) {
        keepFirstInput_ = false;
        return;
    }
    // Bytes the reader holds but has not delivered are pending input too.
    reader_.DropPending();
    port_.purge(true, false);
}

void TXfSerialLink::PurgeOutput() { port_.purge(false, true); }

// A negative count from the port is reported as an empty queue.
size_t TXfSerialLink::OutputQueued()
{
    int n = port_.outputQueued();
    return n > 0 ? static_cast<size_t>(n) : 0;
}

} // namespace brisel
