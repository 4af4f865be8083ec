#pragma once
// The reset-wait window's logic: while the user resets the board it sends the boot text every
// 30 ms, counts its time down and closes on time-out, on the capture finding the prompt, or on
// CANCEL.
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

#include "ScriptClock.h"
#include "transfer-front/TransferInterfaces.h"

namespace brisel {

// What the window itself does; the widget implements it, tests record it.
class TResetWaitView {
public:
    virtual ~TResetWaitView() = default;
    // Shows the window centred on the main window, inside the screen by 10 pixels.
    virtual void ShowWindow() = 0;
    virtual void HideWindow() = 0;
    virtual void SetLabel(const QString& text) = 0;
    virtual void SetProgress(int maximum, int position) = 0;
    virtual void SetMainWindowEnabled(bool enabled) = 0;
    virtual void BringToFront() = 0;
};

class TResetWait {
public:
    static constexpr int kTick = 30;

    TResetWait(TTransferPort& port, TScriptClock& clock);
    void SetView(TResetWaitView* view) { view_ = view; }

    int32_t TimeOutTime = 0; // ms left
    QString sendstr;         // the boot text, sent as written

    bool Visible() const { return visible_; }
    void Show();  // FormShow
    void Tick();  // the 30 ms timer
    void Close(); // time-out, the prompt found, CANCEL

    // Whole seconds shown for the time left: round(t / 1000 + 0.49), halves away from zero.
    static int RemainingSeconds(int32_t timeOutTime);
    static QString LabelText(int32_t timeOutTime);

    // Runs after each close: the script's next line follows 10 ms later.
    std::function<void()> OnClosed;

private:
    TTransferPort& port_;
    std::unique_ptr<TScriptTimer> timer_;
    TResetWaitView* view_ = nullptr;
    bool visible_ = false;
    QString label_;
    int32_t progressMax_ = 0;
};

} // namespace brisel
