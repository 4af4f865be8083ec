// The terminal's side of the port hand-over with the configurator, a second instance handing
// its start-up request to the first, and the settings written when the program is terminated.
#include "TestSupport.h"

#include <QFileInfo>

#include "app/SerialComm.h"
#include "settings/IniGT.h"

namespace brisel::test {

using virelo::sim::SimProcess;

namespace {

// Reads the peer's lines until one starts with `prefix`, serving the event loop meanwhile.
QString WaitForLine(SimProcess& peer, const QString& prefix, QStringList& heard, const QString& failure = {})
{
    QString found;
    WaitUntil([&] {
        while (const auto text = peer.lineWithin(0)) {
            if (text->empty())
                return true; // the peer's output ended
            QString line = QString::fromStdString(*text).trimmed();
            if (line.startsWith("heard"))
                heard << line;
            if (found.isEmpty() && (line.startsWith(prefix) || (!failure.isEmpty() && line.startsWith(failure))))
                found = line;
        }
        return !found.isEmpty() || !peer.running();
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

    SimProcess peer;
    ASSERT_TRUE(peer.start(TARVIK_PEER_PATH, {}));
    QStringList heard;
    ASSERT_EQ(WaitForLine(peer, "ready", heard), "ready");
    // The terminal's own open above happened before the peer listened.

    peer.send(("take " + name + "\n").toStdString());
    EXPECT_EQ(WaitForLine(peer, "taken", heard, "busy"), "taken") << heard.join('|').toStdString();
    EXPECT_FALSE(f.Comm1().Connected());
    EXPECT_EQ(f.MessageField(), "[Remote]" + name + " Close");
    EXPECT_EQ(f.MessageIcon(), TMessageIcon::Success);

    peer.send(("give " + name + "\n").toStdString());
    EXPECT_EQ(WaitForLine(peer, "given", heard), "given");
    ASSERT_TRUE(WaitUntil([&] { return f.Comm1().Connected(); }));
    EXPECT_EQ(f.MessageField(), "[Remote]" + name + " Open");
    Spin(100);
    while (const auto text = peer.lineWithin(0)) {
        if (text->empty())
            break;
        heard << QString::fromStdString(*text).trimmed();
    }
    // A port closed on request sends no release notice, one opened on request no open request.
    EXPECT_TRUE(heard.isEmpty()) << heard.join('|').toStdString();

    // A port the user closes is announced.
    f.ActionDisconnectExecute();
    ASSERT_TRUE(WaitUntil([&] { return !f.Comm1().Connected(); }));
    EXPECT_EQ(WaitForLine(peer, "heard 1", heard), "heard 1 " + name);
    peer.closeInput();
    peer.wait();
}

TEST_F(TerminalTest, ASecondInstanceHandsItsRequestToTheFirstAndEnds)
{
    QFile firmware(home.filePath("firmware.bin"));
    ASSERT_TRUE(firmware.open(QIODevice::WriteOnly));
    firmware.close();
    TForm1& f = Start();
    bool broughtToFront = false;
    QObject::connect(&f, &TForm1::BringToFrontRequested, [&] { broughtToFront = true; });

    SimProcess second;
    ASSERT_TRUE(second.start(BRISEL_PATH, {"-D1", "-B38400", home.filePath("firmware.bin").toStdString()}));
    ASSERT_TRUE(WaitUntil([&] { return !second.running(); }, 60000));
    EXPECT_EQ(second.wait(), 0);
    EXPECT_EQ(f.Prop.Baudrate, 38400u);
    EXPECT_EQ(f.UploadFile, QFileInfo(home.filePath("firmware.bin")).canonicalFilePath());
    EXPECT_TRUE(broughtToFront);

    // Another profile: the second still ends, the first takes nothing.
    SimProcess third;
    ASSERT_TRUE(third.start(BRISEL_PATH, {"-D1", "-B1200", "-Pother"}));
    ASSERT_TRUE(WaitUntil([&] { return !third.running(); }, 60000));
    EXPECT_EQ(f.Prop.Baudrate, 38400u);
}

TEST_F(TerminalTest, TerminatedProgramWritesItsSettings)
{
    SimProcess brisel;
    ASSERT_TRUE(brisel.start(BRISEL_PATH, {"-B4800"}));
    ASSERT_TRUE(WaitUntil([&] { return IniText().contains("TRANS-COUNTER"); }, 60000));
    brisel.terminate();
    ASSERT_TRUE(WaitUntil([&] { return !brisel.running(); }, 60000));
    EXPECT_TRUE(brisel.exitedNormally());
    virelo::TIniGT ini(IniPath().toStdString(), virelo::TIniGTDefaultDir::ddNone);
    // Written only at shutdown.
    EXPECT_EQ(ini.ReadInt("DEFAULT", "TERM-COLUMNS", -1), 80);
    EXPECT_EQ(ini.ReadInt("DEFAULT", "COM-BAUDRATE", -1), 4800);
}

} // namespace brisel::test
