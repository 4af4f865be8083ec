/*
 * Sends port hand-over messages over a channel object and compares port names.
 */
#include "channel/PortMessage.h"

#include "channel/SendData.h"
#include "serial/PortMap.h"

#include <chrono>
#include <thread>
#include <utility>

namespace virelo {

void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

bool IsSamePortName(const QString& received, const QString& own)
{
    return isSamePort(received.toStdString(), own.toStdString());
}

bool SendPortMessage(TSendData& channel, int32_t kind, const QString& portName,
                     const std::function<void(int)>& wait)
{
    // While SendData waits it also serves this object's own receiver, so the handler is taken off
    // for the call and is back before the wait below.
    auto handler = std::exchange(channel.OnMessage, nullptr);
    channel.DataKind = kind;
    channel.SetStr(portName);
    const bool found = channel.SendData();
    channel.OnMessage = std::move(handler);
    if (kind == kPortOpenRequest && wait)
        wait(kPortOpenWaitMs);
    return found;
}

} // namespace virelo
