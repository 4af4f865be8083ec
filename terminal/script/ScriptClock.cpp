/*
 * Implements the script timers on QTimer, which needs a running event loop in its thread to fire.
 */
#include "ScriptClock.h"

#include <QTimer>

namespace brisel {

namespace {

class TQtScriptTimer : public TScriptTimer {
public:
    TQtScriptTimer()
    {
        timer_.setSingleShot(true);
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            // OnTimeout is looked up when the timer fires, so it may be set or replaced after
            // construction.
            if (OnTimeout)
                OnTimeout();
        });
    }
    void Start(int ms) override { timer_.start(ms); }
    void Stop() override { timer_.stop(); }
    bool IsActive() const override { return timer_.isActive(); }

private:
    QTimer timer_;
};

class TQtScriptClock : public TScriptClock {
public:
    std::unique_ptr<TScriptTimer> MakeTimer() override { return std::make_unique<TQtScriptTimer>(); }
};

} // namespace

TScriptClock& QtScriptClock()
{
    // Created on the first call and shared by all callers.
    static TQtScriptClock clock;
    return clock;
}

} // namespace brisel
