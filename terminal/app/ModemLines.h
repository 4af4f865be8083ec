#pragma once
// The serial port's modem lines for the window: DTR and RTS as the user sets them, a 250 ms
// break, and the peer's CTS, DSR, RI and DCD, polled while the port is open.
#include <QObject>
#include <QString>
#include <QTimer>
#include <atomic>
#include <functional>
#include <optional>
#include <thread>

#include "serial/SerialPort.h"

namespace brisel {

class TModemLines : public QObject {
    Q_OBJECT
public:
    static constexpr int kPollMs = 50;
    using LineSource = std::function<std::optional<virelo::ModemLines>()>;

    explicit TModemLines(virelo::SerialPort& port, QObject* parent = nullptr);
    ~TModemLines() override;

    // The port has opened with these outputs: polling starts.
    void Opened(bool dtr, bool rts);
    // Polling stops and the lines are unknown again.
    void Closed();
    bool IsOpen() const { return open_; }

    // False, with the reason in Error(), when the port refuses (a pty keeps no modem lines).
    bool SetDtr(bool on);
    bool SetRts(bool on);
    bool Dtr() const { return dtr_; }
    bool Rts() const { return rts_; }

    // tcsendbreak holds the caller for the break's length, so it runs on a thread of its own and
    // BreakFinished says how it went. False when the port is closed or a break is under way.
    bool SendBreak();
    bool BreakRunning() const { return breakRunning_; }

    // The lines as last polled; empty while closed or when the port cannot report them.
    const std::optional<virelo::ModemLines>& Lines() const { return lines_; }
    QString Error() const { return error_; }
    // The reason given while no port is open (the language's text).
    void SetNotOpenText(QString text) { notOpenText_ = std::move(text); }

    // Where the lines are read from: the port unless a test gives lines the machine cannot make.
    void SetLineSource(LineSource source) { source_ = std::move(source); }
    // One poll (the timer's step).
    void Poll();

signals:
    // Lines(), Dtr() or Rts() changed.
    void LinesChanged();
    void BreakFinished(bool ok, const QString& error);

private:
    bool SetOutput(bool dtr, bool on);
    void JoinBreak();

    virelo::SerialPort& port_;
    LineSource source_;
    QTimer pollTimer_;
    bool open_ = false;
    bool dtr_ = false;
    bool rts_ = false;
    std::optional<virelo::ModemLines> lines_;
    QString error_;
    QString notOpenText_ = QStringLiteral("port not open");
    std::thread breakThread_;
    std::atomic<bool> breakRunning_ = false;
};

} // namespace brisel
