#pragma once
// The terminal's serial port: the port, its reader thread and the hand-over that gives each
// received chunk to the user-interface thread and waits until it has been taken there. While a
// transfer owns the line, the reader thread gives the chunks straight to the transfer instead:
// a block-by-block protocol waits for every answer, and a trip through the user-interface
// thread would cost each one a turn of its event loop.
#include <QObject>
#include <QString>
#include <functional>
#include <mutex>

#include "handover/PostedCalls.h"
#include "serial/SerialPort.h"
#include "serial/SerialReader.h"

namespace brisel {

class TSerialComm : public QObject, private virelo::ReadSink {
    Q_OBJECT
public:
    // Takes what it can of a received chunk on the reader thread and returns the count taken;
    // the rest is offered again, so a sink that took nothing waits a little for room itself.
    using TransferSink = std::function<size_t(const uint8_t* data, size_t size)>;

    // How long a write from the user-interface thread may wait for a held-back line.
    static constexpr int kWriteTimeoutMs = 1000;

    explicit TSerialComm(QObject* parent = nullptr);
    ~TSerialComm() override;

    // Opens the device at the settings; DTR as asked and RTS low right away (Linux raises both,
    // which would hold a board whose reset is wired to RTS in reset). RTS/CTS leaves RTS to the
    // driver. Emits Comm1Open on success.
    bool Open(const QString& devicePath, const virelo::LineSettings& settings, bool dtr);
    // Stops the reader (a chunk waiting in the hand-over is dropped) and closes; emits Comm1Close.
    void Close();
    bool Connected() const { return port_.isOpen(); }
    bool Apply(const virelo::LineSettings& settings);
    const virelo::LineSettings& Settings() const { return settings_; }
    long Write(const char* data, qsizetype size);
    void Purge();
    // Why the last Open or Apply failed, in words a user can act on.
    QString LastError() const { return lastError_; }
    virelo::SerialPort& Port() { return port_; }

    // The receive handler (Comm1RxBuf); detached (empty) while a transfer owns the line.
    std::function<void(const char* data, qsizetype size)> OnRxBuf;

    // Received chunks go to `sink` on the reader thread from now on, an empty sink gives them
    // back to OnRxBuf. A chunk already waiting in the hand-over still reaches OnRxBuf first, so
    // nothing is reordered. Once this returns, the reader no longer calls the old sink.
    void SetTransferSink(TransferSink sink);

signals:
    void Comm1Open();
    void Comm1Close();

private:
    void deliver();
    // The reader's sink: the transfer's while one is set, the hand-over otherwise.
    size_t Take(const uint8_t* data, size_t size) override;
    void WaitForRoom(int timeoutMs) override { handover_.WaitForRoom(timeoutMs); }
    void Cancel() override { handover_.Cancel(); }

    bool Failed(const std::string& why);

    virelo::SerialPort port_;
    virelo::LineSettings settings_;
    QString lastError_;
    virelo::TThreadWakeup wakeup_;
    virelo::ChunkHandover handover_;
    std::mutex transferSinkMutex_; // held while the reader calls the transfer's sink
    TransferSink transferSink_;
    virelo::SerialReader reader_;
};

} // namespace brisel
