#pragma once
// Time for the script engine: one-shot timers and the blocking wait of a reset pulse. The
// window uses Qt's precise timers; tests move a clock of their own.
#include <functional>
#include <memory>

namespace brisel {

class TScriptTimer {
public:
    virtual ~TScriptTimer() = default;
    // (Re)starts the timer: OnTimeout runs once, ms from now.
    virtual void Start(int ms) = 0;
    virtual void Stop() = 0;
    virtual bool IsActive() const = 0;
    std::function<void()> OnTimeout;
};

class TScriptClock {
public:
    virtual ~TScriptClock() = default;
    virtual std::unique_ptr<TScriptTimer> MakeTimer() = 0;
    // Blocks the caller (the reset pulses hold the line this long).
    virtual void Sleep(int ms) = 0;
};

// QTimer (precise, single shot) and QThread::msleep.
TScriptClock& QtScriptClock();

} // namespace brisel
