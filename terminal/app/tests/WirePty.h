#pragma once
// A pty entered as a COM port, its far end held by the test: what the terminal writes is read
// there byte for byte, and what the test writes there arrives as received.
#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include "serial/PortMap.h"

namespace brisel::test {

struct WirePty {
    int master = -1;
    int com;
    explicit WirePty(int comNumber)
        : com(comNumber)
    {
        int slave = -1;
        char name[256] = {};
        EXPECT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
        ::close(slave);
        EXPECT_TRUE(virelo::registerComPort(com, name));
    }
    ~WirePty()
    {
        virelo::unregisterComPort(com);
        ::close(master);
    }
    QString Arg() const { return QStringLiteral("-CCOM%1").arg(com); }
    // Everything that reaches the far end until `count` bytes are there or `limitMs` passed;
    // the event loop keeps running meanwhile.
    QByteArray Read(qsizetype count, int limitMs = 3000) const
    {
        QByteArray seen;
        QElapsedTimer t;
        t.start();
        while (seen.size() < count && t.elapsed() < limitMs) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            pollfd p{master, POLLIN, 0};
            if (poll(&p, 1, 10) == 1 && (p.revents & POLLIN)) {
                char buf[4096];
                const ssize_t n = ::read(master, buf, sizeof buf);
                if (n > 0)
                    seen.append(buf, n);
            }
        }
        return seen;
    }
    // What is there now, after a short wait for stragglers.
    QByteArray Drain() const { return Read(1 << 30, 200); }
    void Send(const QByteArray& bytes) const { ASSERT_EQ(::write(master, bytes.constData(), bytes.size()), bytes.size()); }
};

} // namespace brisel::test
