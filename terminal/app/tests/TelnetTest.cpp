// Telnet: a shell behind busybox telnetd, byte transparency against a raw TCP peer, a peer
// that breaks the protocol, and a port where nothing listens.
#include "TestSupport.h"

#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>

#include "app/TelnetClient.h"

namespace brisel::test {

namespace {

// Tests Telnet at two levels: the whole window against a real shell or a misbehaving peer, and
// TTelnetClient alone against a raw socket. The window tests store port 999 so that the form
// starts in Telnet mode, then follow the session through the text of the connection field.
// Connections complete in the event loop, so each step waits for its state before the next begins.
// This helper lets the system pick a port and releases it on return, so that a separate program
// can be told to listen there.
quint16 FreePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

} // namespace

TEST_F(TerminalTest, TelnetSessionRunsAShellCommandAndIsNeverLogged)
{
    const QString busybox = QStandardPaths::findExecutable("busybox");
    if (busybox.isEmpty())
        GTEST_SKIP() << "busybox (busybox-static) is not installed";
    const quint16 port = FreePort();
    virelo::sim::SimProcess telnetd;
    ASSERT_TRUE(telnetd.start(busybox.toStdString(),
                              {"telnetd", "-F", "-b", QStringLiteral("127.0.0.1:%1").arg(port).toStdString(), "-l", "/bin/sh"}));
    if (!WaitUntil([&] {
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, port);
            return probe.waitForConnected(200) || !telnetd.running();
        })
        || !telnetd.running())
        GTEST_SKIP() << "this busybox has no telnetd (its words are on standard error above)";

    WriteIni(QStringLiteral("[DEFAULT]\nCOM-PORT=999\n[TELNET]\nHOST=127.0.0.1\nPORT=%1\n").arg(port));
    TForm1& f = Start();
    ASSERT_EQ(f.FNowConnectionMode, TSTTelnet);
    EXPECT_EQ(f.ConnectionField(), QStringLiteral("Telnet:127.0.0.1:%1").arg(port));
    desktop.saveAnswer = home.filePath("telnet.log");
    f.ActionLogToFileExecute();
    ASSERT_TRUE(f.Logging);

    // A key while not connected starts the session.
    f.MJWcrt1KeyDown(Qt::Key_Up);
    f.MJWcrt1KeyPress(QString());
    EXPECT_TRUE(f.ActionTelnetConnect->isChecked());
    ASSERT_TRUE(WaitUntil([&] { return f.ConnectionField() == "Connected"; })) << f.ConnectionField().toStdString();
    EXPECT_FALSE(f.ActionTelnetConnect->isChecked());
    for (QAction* a : {f.ActionConnect, f.ActionDisconnect, f.ActionFileTransmit, f.ActionFileReceive,
                       f.ActionExecScript, f.ActionFileTransCancel, f.ActionUSBReset})
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
    EXPECT_TRUE(f.ActionTelnetDisconnect->isEnabled());

    Type("echo hel''lo-$((6*7))\r");
    ASSERT_TRUE(WaitUntil([&] { return ScreenText().contains("hello-42"); })) << ScreenText().toStdString();
    f.ActionTelnetDisconnectExecute();
    EXPECT_TRUE(WaitUntil([&] { return f.ConnectionField() == "Disconnected"; }));
    f.ActionLogToFileExecute();
    EXPECT_EQ(QFileInfo(home.filePath("telnet.log")).size(), 0);
    telnetd.stop();
}

TEST_F(TerminalTest, TelnetCarriesEveryByteValueBothWays)
{
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    TTelnetClient client;
    QByteArray received;
    QObject::connect(&client, &TTelnetClient::DataAvailable, [&](const QByteArray& d) { received += d; });
    ASSERT_TRUE(client.Connect("127.0.0.1", QString::number(server.serverPort())));
    ASSERT_TRUE(WaitUntil([&] { return server.hasPendingConnections() && client.Connected(); }));
    QTcpSocket* peer = server.nextPendingConnection();

    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all += static_cast<char>(i);
    QByteArray wire = all;
    // Telnet uses 0xFF to introduce commands, so as data it is sent twice. The 256 values
    // therefore take 257 bytes on the wire.
    wire.replace(QByteArray("\xff"), QByteArray("\xff\xff"));
    peer->write(wire);
    ASSERT_TRUE(WaitUntil([&] { return received.size() >= 256; }));
    EXPECT_EQ(received, all);

    client.Send(all.constData(), all.size());
    QByteArray got;
    // TCP may deliver the bytes in several pieces, so they are gathered until all 257 are there.
    ASSERT_TRUE(WaitUntil([&] {
        got += peer->readAll();
        return got.size() >= 257;
    }));
    // An exact match also means that the client put no negotiation of its own in front and added
    // nothing after the carriage return.
    EXPECT_EQ(got, wire);
}

TEST_F(TerminalTest, APeerThatBreaksTelnetOrNeverListensEndsTheSessionCleanly)
{
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    const quint16 port = server.serverPort();
    WriteIni(QStringLiteral("[DEFAULT]\nCOM-PORT=999\n[TELNET]\nHOST=127.0.0.1\nPORT=%1\n").arg(port));
    TForm1& f = Start();
    f.ActionTelnetConnectExecute();
    ASSERT_TRUE(WaitUntil([&] { return server.hasPendingConnections() && f.ConnectionField() == "Connected"; }));
    QTcpSocket* peer = server.nextPendingConnection();
    // A sub-negotiation that never ends, bytes after it, and the peer goes.
    peer->write(QByteArray("ok\xff\xfa\x18\x01junk\xff\xfd", 12));
    peer->flush();
    // Gives the bytes time to leave before the peer closes, so the client meets the broken
    // sequence as well as the disconnect.
    peer->waitForBytesWritten(1000);
    peer->close();
    ASSERT_TRUE(WaitUntil([&] { return f.ConnectionField() == "Disconnected"; })) << f.ConnectionField().toStdString();
    EXPECT_FALSE(f.TnCnx1().Connected());

    // Nobody listens there any more: the attempt ends as "Canceled".
    server.close();
    f.ActionTelnetConnectExecute();
    // The call returns before the attempt is decided; the outcome comes through the event loop.
    EXPECT_TRUE(f.ConnectionField().startsWith("Connecting"));
    ASSERT_TRUE(WaitUntil([&] { return f.ConnectionField() == "Canceled"; })) << f.ConnectionField().toStdString();
    // After a failed attempt the action is released and enabled, so the user can try again.
    EXPECT_FALSE(f.ActionTelnetConnect->isChecked());
    EXPECT_TRUE(f.ActionTelnetConnect->isEnabled());
}

} // namespace brisel::test
