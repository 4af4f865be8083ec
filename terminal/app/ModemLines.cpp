/*
 * Tracks a serial port's modem lines by polling while the port is open, and sets DTR, RTS and
 * break. Opened and Closed bracket the polling, and changes are reported through LinesChanged. The
 * break runs on its own thread and reports back through the object's event loop.
 */
#include "ModemLines.h"

#include <QMetaObject>

namespace brisel {

TModemLines::TModemLines(virelo::SerialPort& port, QObject* parent)
    : QObject(parent)
    , port_(port)
    , source_([this] { return port_.modemLines(); })
{
    pollTimer_.setInterval(kPollMs);
    connect(&pollTimer_, &QTimer::timeout, this, &TModemLines::Poll);
}

// A joinable std::thread must not be destroyed, so this waits for a running break.
TModemLines::~TModemLines() { JoinBreak(); }

void TModemLines::JoinBreak()
{
    if (breakThread_.joinable())
        breakThread_.join();
}

void TModemLines::Opened(bool dtr, bool rts)
{
    open_ = true;
    dtr_ = dtr;
    rts_ = rts;
    error_.clear();
    // Polled after the requested states are stored, so the driver's report can replace them.
    Poll();
    pollTimer_.start();
    emit LinesChanged();
}

void TModemLines::Closed()
{
    pollTimer_.stop();
    open_ = false;
    lines_.reset();
    emit LinesChanged();
}

void TModemLines::Poll()
{
    if (!open_)
        return;
    std::optional<virelo::ModemLines> now = source_();
    if (now == lines_)
        return;
    lines_ = now;
    // Where the driver reports our own outputs, they are what the line really carries (a flow
    // control change or a reset pulse may have moved them).
    if (lines_) {
        dtr_ = lines_->dtr;
        rts_ = lines_->rts;
    }
    emit LinesChanged();
}

bool TModemLines::SetOutput(bool dtr, bool on)
{
    const bool ok = open_ && (dtr ? port_.setDtr(on) : port_.setRts(on));
    if (!ok) {
        error_ = QString::fromLatin1(dtr ? "DTR" : "RTS") + ": "
            + (open_ ? QString::fromStdString(port_.lastError()) : notOpenText_);
        return false;
    }
    (dtr ? dtr_ : rts_) = on;
    emit LinesChanged();
    return true;
}

bool TModemLines::SetDtr(bool on) { return SetOutput(true, on); }
bool TModemLines::SetRts(bool on) { return SetOutput(false, on); }

bool TModemLines::SendBreak()
{
    if (!open_ || breakRunning_)
        return false;
    JoinBreak();
    // Set and cleared on the object's own thread, hence the queued call below.
    breakRunning_ = true;
    breakThread_ = std::thread([this] {
        const bool ok = port_.sendBreak();
        const QString why = ok ? QString() : QString::fromStdString(port_.lastError());
        QMetaObject::invokeMethod(
            this, [this, ok, why] {
                // The thread has nothing left to do after posting this call, so the join is short.
                JoinBreak();
                breakRunning_ = false;
                emit BreakFinished(ok, why);
            },
            Qt::QueuedConnection);
    });
    return true;
}

} // namespace brisel
