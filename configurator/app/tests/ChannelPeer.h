#pragma once
// Second processes on the port-sharing channel, playing the terminal.
#include "Fixture.h"

#include "channel/PortMessage.h"

namespace tarvik::testing {

// Sends one port-sharing message from another process.
class Terminal {
public:
    void send(int kind, const QString& port)
    {
        // Tarvik's handler runs on this thread: keep its event loop going while the peer sends
        virelo::sim::SimProcess p;
        p.start(CHANNEL_PEER_EXE, {"send", virelo::kComSharingChannel.toStdString(), std::to_string(kind), port.toStdString()});
        waitUntil([&] { return !p.running(); }, 20000);
    }
};

// Listens on the channel in another process and reports what reached it.
class ChannelWatcher {
public:
    ChannelWatcher()
    {
        process_.start(CHANNEL_PEER_EXE, {"idle", virelo::kComSharingChannel.toStdString()});
        process_.lineWithin(20000); // its receiver is up
    }
    bool running() { return process_.running(); }
    // Waits for a message of `kind` carrying `port`.
    bool heard(int kind, const QString& port)
    {
        return waitUntil([&] {
            while (const auto line = process_.lineWithin(5)) {
                if (line->empty())
                    return false;
                const QString l = QString::fromStdString(*line);
                if (l.startsWith(QString("msg %1 ").arg(kind)) && l.trimmed().endsWith(" " + port))
                    return true;
            }
            return false;
        },
                         20000);
    }

private:
    virelo::sim::SimProcess process_;
};

} // namespace tarvik::testing
