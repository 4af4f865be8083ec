// The serial connection against the simulated board: open, type, receive, log, hex view,
// line settings, a held port, and the board's adapter pulled and plugged back.
#include "TestSupport.h"

#include <QFile>

#include "app/SerialComm.h"
#include "serial/PortMap.h"
#include "serial/SerialPort.h"

namespace brisel::test {

using virelo::sim::SimProcess;

TEST_F(TerminalTest, TalksToTheBoardAndLogsExactlyWhatArrived)
{
    SimProcess board;
    const int com = StartBoard(board);
    TForm1& f = Start({QStringLiteral("-CCOM%1").arg(com), "-B115200"});
    desktop.saveAnswer = home.filePath("session.log");
    // Logging is switched on before connecting, because the board's banner has to be the first
    // thing in the file.
    f.ActionLogToFileExecute();
    ASSERT_TRUE(f.Logging);
    EXPECT_TRUE(f.ActionLogToFile->isChecked());

    f.ActionConnectExecute();
    ASSERT_TRUE(f.Comm1().Connected()) << f.Comm1().LastError().toStdString();
    EXPECT_EQ(f.ConnectionField(), QStringLiteral("COM%1 115200bps 8-Non-1").arg(com));
    EXPECT_FALSE(f.ActionConnect->isEnabled());
    EXPECT_TRUE(f.ActionDisconnect->isEnabled());
    // Typing starts only once the prompt has come, so the echo of the command cannot mix with the
    // banner.
    EXPECT_TRUE(WaitUntil([&] { return ScreenText().contains("\n>"); })) << ScreenText().toStdString();

    Type("help\r");
    ASSERT_TRUE(WaitUntil([&] { return ScreenText().contains("colors"); })) << ScreenText().toStdString();
    Type("flood 300000\r");
    ASSERT_TRUE(WaitUntil([&] {
        QFile log(home.filePath("session.log"));
        log.open(QIODevice::ReadOnly);
        // The log is reopened at each poll. Its size is tested first, so the whole file is read
        // only when the flood may be complete; the prompt at its end then shows that the board has
        // finished.
        return log.size() > 300000 && log.readAll().endsWith("> ");
    }));
    f.ActionLogToFileExecute();
    EXPECT_FALSE(f.Logging);
    QFile log(home.filePath("session.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray bytes = log.readAll();
    // The log holds the board's bytes only: its banner, the echo of what was typed and its
    // answers; never a byte of ours that the board did not send back.
    EXPECT_TRUE(bytes.startsWith("Virelo board simulator")) << bytes.left(60).toStdString();
    EXPECT_TRUE(bytes.contains("help\r"));
    qsizetype lines = bytes.count("\r\n");
    // 300000 / 80 - 2 is 3748, so at least 3749 line ends must have reached the file; a large gap
    // in the flood would lower the count.
    EXPECT_GT(lines, 300000 / 80 - 2);

    f.ActionDisconnectExecute();
    ASSERT_TRUE(WaitUntil([&] { return !f.Comm1().Connected(); }));
    EXPECT_EQ(f.ConnectionField(), "");
    EXPECT_TRUE(f.ActionConnect->isEnabled());
}

TEST_F(TerminalTest, HexViewShowsTheBoardsBinaryBytes)
{
    SimProcess board;
    const int com = StartBoard(board);
    TForm1& f = Start({QStringLiteral("-CCOM%1").arg(com)});
    f.ActionConnectExecute();
    ASSERT_TRUE(f.Comm1().Connected());
    ASSERT_TRUE(WaitUntil([&] { return ScreenText().contains("\n>"); }));
    f.ActionBinaryModeExecute();
    ASSERT_TRUE(f.ActionBinaryMode->isChecked());
    const int start = f.HexModel().Position();
    Type("binary 300\r");
    ASSERT_TRUE(WaitUntil([&] { return f.HexModel().Position() >= start + 5 + 300 + 2 + 2; }));
    // The echo of "binary 300\r" as received (2-character cells), then 00 01 02 ...
    THexModel& hex = f.HexModel();
    QByteArray seen;
    // Turns cells back into bytes: position 37 is column 5 of row 2, and left(2) keeps just the
    // two hex digits if a cell carries a trailing space.
    for (int p = start; p < hex.Position(); ++p)
        seen += static_cast<char>(hex.Cell(p % 16, p / 16).left(2).toInt(nullptr, 16));
    // The echoed command stands ahead of the data, so the run 00 to 05 is searched for instead of
    // assuming an offset.
    const qsizetype at = seen.indexOf(QByteArray::fromHex("000102030405"));
    ASSERT_GE(at, 0);
    // The values wrap after FF: byte 256 is 00 again and the last one, 299, is 2B.
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ(static_cast<uint8_t>(seen[at + i]), i & 0xFF) << i;
    // Two characters mark a received cell; a typed byte would show as three, such as "41 ".
    EXPECT_EQ(hex.Cell(0, start / 16).size(), 2);
}

TEST_F(TerminalTest, APortAnotherProgramHoldsGivesAnErrorBeepAndItsReasonButNoBox)
{
    SimProcess board;
    const int com = StartBoard(board);
    // A second SerialPort in this process plays the other program. It is opened before the form
    // connects and stays open to the end of the test.
    virelo::SerialPort other;
    ASSERT_TRUE(other.open(virelo::comDevicePath(com)));
    TForm1& f = Start({QStringLiteral("-CCOM%1").arg(com)});
    // Sounds from the start-up are dropped, so the single beep below belongs to the refused
    // connect.
    desktop.beeps.clear();
    f.ActionConnectExecute();
    EXPECT_FALSE(f.Comm1().Connected());
    ASSERT_EQ(desktop.beeps.size(), 1u);
    EXPECT_EQ(desktop.beeps[0], TSound::Error);
    EXPECT_TRUE(desktop.messages.empty());
    EXPECT_TRUE(f.MessageField().startsWith(QStringLiteral("COM%1: ").arg(com))) << f.MessageField().toStdString();
    EXPECT_TRUE(f.MessageField().contains("held by another program")) << f.MessageField().toStdString();
    EXPECT_EQ(f.MessageIcon(), TMessageIcon::Failure);
    EXPECT_TRUE(f.ActionConnect->isEnabled());
}

TEST_F(TerminalTest, LineSettingsReachTheOpenPortAndARefusalRestoresThem)
{
    SimProcess board;
    const int com = StartBoard(board);
    TForm1& f = Start({QStringLiteral("-CCOM%1").arg(com)});
    f.ActionConnectExecute();
    ASSERT_TRUE(f.Comm1().Connected());

    // The Baudrate toolbar: a typed rate on the open port.
    desktop.beeps.clear();
    f.BaudrateTextEntered("250000");
    EXPECT_EQ(f.Comm1().Port().baudRate(), 250000u);
    EXPECT_EQ(f.Prop.Baudrate, 250000u);
    EXPECT_EQ(desktop.beeps, std::vector<TSound>{TSound::Information});
    // Text that is no number only beeps; the rate set before must stay in Prop.
    f.BaudrateTextEntered("fast");
    EXPECT_EQ(desktop.beeps.back(), TSound::Error);
    EXPECT_EQ(f.Prop.Baudrate, 250000u);

    // The dialog: 7 data bits, even parity, 2 stop bits, RTS/CTS.
    TProp before = f.Prop;
    f.Prop.Baudrate = 9600;
    // These fields hold choices, not counts: Databits 3 stands for 7 bits and 4 for 8.
    f.Prop.Databits = 3;
    f.Prop.Parity = 2;
    f.Prop.Stopbits = 2;
    f.Prop.FlowControl = 2;
    // The copy in before was made ahead of the edits, since ApplyProperties goes back to it when
    // the port refuses the new settings.
    f.ApplyProperties(true, before);
    EXPECT_EQ(f.ConnectionField(), QStringLiteral("COM%1 9600bps 7-Even-2-RTS/CTS").arg(com));
    EXPECT_EQ(f.Comm1().Settings().dataBits, 7);

    // 1.5 stop bits with 8 data bits cannot be made here: refused, old settings back, beep.
    before = f.Prop;
    f.Prop.Databits = 4;
    f.Prop.Stopbits = 1;
    desktop.beeps.clear();
    f.ApplyProperties(true, before);
    EXPECT_EQ(f.Prop, before);
    EXPECT_EQ(desktop.beeps, std::vector<TSound>{TSound::Error});
    EXPECT_EQ(f.Comm1().Settings().dataBits, 7);
}

TEST_F(TerminalTest, UnpluggedBoardIsForceClosedAndReconnectedWhenItReturns)
{
    SimProcess board;
    const int com = StartBoard(board);
    TForm1& f = Start({QStringLiteral("-CCOM%1").arg(com)});
    f.ActionConnectExecute();
    ASSERT_TRUE(f.Comm1().Connected());
    ASSERT_TRUE(WaitUntil([&] { return ScreenText().contains("\n>"); }));

    ASSERT_EQ(board.control("unplug"), "ok");
    // The test asks for no disconnect here; the form has to notice the removal by itself and set
    // the flag that is checked again after the replug.
    ASSERT_TRUE(WaitUntil([&] { return !f.Comm1().Connected(); }));
    EXPECT_EQ(f.MessageField(), QStringLiteral("[Device]COM%1 Force Close").arg(com));
    EXPECT_TRUE(f.DeviceForceDisconnected);
    // Typing into a removed port never writes elsewhere and never crashes.
    Type("x");

    // With the screen emptied, the text found at the end can only have come over the reopened
    // port.
    screen->ClrScr();
    ASSERT_EQ(board.control("replug"), "ok");
    ASSERT_TRUE(WaitUntil([&] { return f.Comm1().Connected(); }));
    EXPECT_EQ(f.MessageField(), QStringLiteral("[Device]COM%1 Reconnect").arg(com));
    EXPECT_FALSE(f.DeviceForceDisconnected);
    Type("help\r");
    EXPECT_TRUE(WaitUntil([&] { return ScreenText().contains("colors"); })) << ScreenText().toStdString();
}

} // namespace brisel::test
