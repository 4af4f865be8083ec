#pragma once
// Second processes on the port-sharing channel, playing the terminal.
#include "Fixture.h"

#include "channel/PortMessage.h"

#include <QProcess>

namespace tarvik::testing {

// Sends one port-sharing message from another process.
class Terminal {
public:
    void send(int kind, const QString& port)
    {
        // Tarvik's handler runs on this thread: keep its event loop going while the peer sends
        QProcess p;
        p.start(CHANNEL_PEER_EXE, {"send", virelo::kComSharingChannel, QString::number(kind), port});
        waitUntil([&] { return p.state() == QProcess::NotRunning; }, 20000);
    }
};

// Listens on the channel in another process and reports what reached it.
class ChannelWatcher {
public:
    ChannelWatcher()
    {
        process_.start(CHANNEL_PEER_EXE, {"idle", virelo::kComSharingChannel});
        if (process_.waitForReadyRead(20000))
            process_.readLine();   // its receiver is up
    }
    ~ChannelWatcher()
    {
        process_.kill();
        process_.waitForFinished();
    }
    bool running() const { return process_.state() == QProcess::Running; }
    // Waits for a message of `kind` carrying `port`.
    bool heard(int kind, const QString& port)
    {
        return waitUntil([&] {
            process_.waitForReadyRead(5);
            while (process_.canReadLine()) {
                const QString l = QString::fromUtf8(process_.readLine());
                if (l.startsWith(QString("msg %1 ").arg(kind)) && l.trimmed().endsWith(" " + port))
                    return true;
            }
            return false;
        }, 20000);
    }

private:
    QProcess process_;
};

} // namespace tarvik::testing
