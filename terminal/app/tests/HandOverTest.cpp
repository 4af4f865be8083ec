// The terminal's side of the port hand-over with the configurator, a second instance handing
// its start-up request to the first, and the settings written when the program is terminated.
#include "TestSupport.h"

#include <QFileInfo>
#include <QProcess>
#include <csignal>

#include "SerialComm.h"
#include "settings/IniGT.h"

namespace brisel::test {

using virelo::sim::SimProcess;

namespace {

// Reads the peer's lines until one starts with `prefix`, serving the event loop meanwhile.
QString WaitForLine(QProcess& peer, const QString& prefix, QStringList& heard, const QString& failure = {})
{
    QString found;
    WaitUntil([&] {
        while (peer.canReadLine()) {
            QString line = QString::fromUtf8(peer.readLine()).trimmed();
            if (line.startsWith("heard"))
                heard << line;
            if (found.isEmpty() && (line.startsWith(prefix) || (!failure.isEmpty() && line.startsWith(failure))))
                found = line;
        }
        return !found.isEmpty() || peer.state() != QProcess::Running;
    });
    return found;
}

} // namespace

TEST_F(TerminalTest, HandsThePortToTheConfiguratorAndTakesItBack)
{
    SimProcess board;
    const int com = StartBoard(board);
    const QString name = QStringLiteral("COM%1").arg(com);
    TForm1& f = Start({"-C" + name});
    f.ActionConnectExecute();
    ASSERT_TRUE(f.Comm1().Connected());

    QProcess peer;
    peer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    peer.start(TARVIK_PEER_PATH, {});
    ASSERT_TRUE(peer.waitForStarted());
    QStringList heard;
    ASSERT_EQ(WaitForLine(peer, "ready", heard), "ready");
    // The terminal's own open above happened before the peer listened.

    peer.write(("take " + name + "\n").toUtf8());
    EXPECT_EQ(WaitForLine(peer, "taken", heard, "busy"), "taken") << heard.join('|').toStdString();
    EXPECT_FALSE(f.Comm1().Connected());
    EXPECT_EQ(f.MessageField(), "[Remote]" + name + " Close");
    EXPECT_EQ(f.MessageIcon(), TMessageIcon::Success);

    peer.write(("give " + name + "\n").toUtf8());
    EXPECT_EQ(WaitForLine(peer, "given", heard), "given");
    ASSERT_TRUE(WaitUntil([&] { return f.Comm1().Connected(); }));
    EXPECT_EQ(f.MessageField(), "[Remote]" + name + " Open");
    Spin(100);
    while (peer.canReadLine())
        heard << QString::fromUtf8(peer.readLine()).trimmed();
    // A port closed on request sends no release notice, one opened on request no open request.
    EXPECT_TRUE(heard.isEmpty()) << heard.join('|').toStdString();

    // A port the user closes is announced.
    f.ActionDisconnectExecute();
    ASSERT_TRUE(WaitUntil([&] { return !f.Comm1().Connected(); }));
    EXPECT_EQ(WaitForLine(peer, "heard 1", heard), "heard 1 " + name);
    peer.closeWriteChannel();
    peer.waitForFinished();
}

TEST_F(TerminalTest, ASecondInstanceHandsItsRequestToTheFirstAndEnds)
{
    QFile firmware(home.filePath("firmware.bin"));
    ASSERT_TRUE(firmware.open(QIODevice::WriteOnly));
    firmware.close();
    TForm1& f = Start();
    bool broughtToFront = false;
    QObject::connect(&f, &TForm1::BringToFrontRequested, [&] { broughtToFront = true; });

    QProcess second;
    second.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    second.start(BRISEL_PATH, {"-D1", "-B38400", home.filePath("firmware.bin")});
    ASSERT_TRUE(second.waitForStarted());
    ASSERT_TRUE(WaitUntil([&] { return second.state() == QProcess::NotRunning; }, 60000));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(f.Prop.Baudrate, 38400u);
    EXPECT_EQ(f.UploadFile, QFileInfo(home.filePath("firmware.bin")).canonicalFilePath());
    EXPECT_TRUE(broughtToFront);

    // Another profile: the second still ends, the first takes nothing.
    QProcess third;
    third.start(BRISEL_PATH, {"-D1", "-B1200", "-Pother"});
    ASSERT_TRUE(third.waitForStarted());
    ASSERT_TRUE(WaitUntil([&] { return third.state() == QProcess::NotRunning; }, 60000));
    EXPECT_EQ(f.Prop.Baudrate, 38400u);
}

TEST_F(TerminalTest, TerminatedProgramWritesItsSettings)
{
    QProcess brisel;
    brisel.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    brisel.start(BRISEL_PATH, {"-B4800"});
    ASSERT_TRUE(brisel.waitForStarted());
    ASSERT_TRUE(WaitUntil([&] { return IniText().contains("TRANS-COUNTER"); }, 60000));
    ::kill(static_cast<pid_t>(brisel.processId()), SIGTERM);
    ASSERT_TRUE(WaitUntil([&] { return brisel.state() == QProcess::NotRunning; }, 60000));
    EXPECT_EQ(brisel.exitStatus(), QProcess::NormalExit);
    virelo::TIniGT ini(IniPath().toStdString(), virelo::TIniGTDefaultDir::ddNone);
    // Written only at shutdown.
    EXPECT_EQ(ini.ReadInt("DEFAULT", "TERM-COLUMNS", -1), 80);
    EXPECT_EQ(ini.ReadInt("DEFAULT", "COM-BAUDRATE", -1), 4800);
}

} // namespace brisel::test
