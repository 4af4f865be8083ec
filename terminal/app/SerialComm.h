#pragma once
// The terminal's serial port: the port, its reader thread and the hand-over that gives each
// received chunk to the user-interface thread and waits until it has been taken there.
#include <QObject>
#include <QString>
#include <functional>

#include "serial/SerialPort.h"
#include "serial/SerialReader.h"

namespace brisel {

class TSerialComm : public QObject {
    Q_OBJECT
public:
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
    QString LastError() const { return QString::fromStdString(port_.lastError()); }
    virelo::SerialPort& Port() { return port_; }

    // The receive handler (Comm1RxBuf); detached (empty) while a transfer owns the line.
    std::function<void(const char* data, qsizetype size)> OnRxBuf;

signals:
    void Comm1Open();
    void Comm1Close();

private:
    void deliver();

    virelo::SerialPort port_;
    virelo::LineSettings settings_;
    virelo::ChunkHandover handover_;
    virelo::SerialReader reader_;
};

} // namespace brisel
