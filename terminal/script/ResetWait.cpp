/*
 * Sends the boot text on each timer tick until the time runs out, the port closes or Close() is
 * called. Show() starts the timer, Tick() sends and starts it again, and Close() undoes what
 * Show() did and then calls OnClosed.
 */
#include "ResetWait.h"

#include <cmath>

#include "ScriptText.h"

namespace brisel {

TResetWait::TResetWait(TTransferPort& port, TScriptClock& clock)
    : port_(port)
    , timer_(clock.MakeTimer())
{
    timer_->OnTimeout = [this] { Tick(); };
}

int TResetWait::RemainingSeconds(int32_t timeOutTime)
{
    // 1000 ms gives 1.49 and shows 1, 1020 ms gives 1.51 and shows 2, so a started second counts
    // almost at once.
    return static_cast<int>(std::round(timeOutTime / 1000.0 + 0.49));
}

QString TResetWait::LabelText(int32_t timeOutTime)
{
    return QStringLiteral("Timeout: ") + QString::number(RemainingSeconds(timeOutTime)) + QStringLiteral(" [s]");
}

void TResetWait::Show()
{
    visible_ = true;
    if (view_)
        view_->ShowWindow();
    if (TimeOutTime <= 0 || sendstr.isEmpty()) {
        // Nothing to send and nothing to count: a window left open here would wait for ever.
        Close();
        return;
    }
    label_ = LabelText(TimeOutTime);
    progressMax_ = TimeOutTime;
    if (view_) {
        view_->SetLabel(label_);
        view_->SetMainWindowEnabled(false);
        view_->SetProgress(progressMax_, TimeOutTime);
    }
    timer_->Start(kTick);
}

void TResetWait::Tick()
{
    if (!visible_)
        return;
    if (TimeOutTime <= 0 || !port_.IsOpen() || sendstr.isEmpty()) {
        Close();
        return;
    }
    // May go below zero: 10 becomes -20, the text is sent once more, and the next tick closes.
    TimeOutTime -= kTick;
    QString label = LabelText(TimeOutTime);
    if (view_) {
        view_->SetProgress(progressMax_, TimeOutTime);
        // Comes to the front only when the shown second changes, not on each tick.
        if (label != label_) {
            view_->BringToFront();
            view_->SetLabel(label);
        }
    }
    label_ = label;
    QByteArray bytes = ToAnsi(sendstr);
    port_.Write(reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<size_t>(bytes.size()));
    timer_->Start(kTick);
}

void TResetWait::Close()
{
    if (!visible_)
        return;
    // Cleared first, so a nested call to Close() returns at once.
    visible_ = false;
    timer_->Stop();
    // Boot characters still queued must not reach the board's prompt.
    if (port_.IsOpen())
        port_.Purge(false, true);
    sendstr.clear();
    if (view_) {
        view_->SetMainWindowEnabled(true);
        view_->HideWindow();
    }
    // Runs last, when the window is already closed and the port purged.
    if (OnClosed)
        OnClosed();
}

} // namespace brisel
