#pragma once
// Time for the script engine: one-shot timers, for the script's lines and for the reset pulses
// (nothing waits by blocking). The window uses Qt's precise timers; tests move a clock of their
// own.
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
};

// QTimer, precise and single shot.
TScriptClock& QtScriptClock();

} // namespace brisel
