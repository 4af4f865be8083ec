#pragma once
// Runs the event loop until `done` holds; false once the limit passes (a hang, not a speed test:
// the simulators' answers on a loaded machine get a generous one).
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <functional>

namespace virelo {

inline constexpr int kWaitLimitMs = 60000;

inline bool WaitUntil(const std::function<bool()>& done, int limitMs = kWaitLimitMs)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

} // namespace virelo
