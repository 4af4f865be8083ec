// Line ends on the wire, the timestamped and appended logs, and the modem lines, against ptys
// and the simulated board.
#include "TestSupport.h"
#include "WirePty.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QRegularExpression>

#include "app/LogStamper.h"
#include "app/ModemLines.h"
#include "app/SerialComm.h"

namespace brisel::test {

using virelo::sim::SimProcess;

namespace {

std::string Hex(const QByteArray& bytes) { return bytes.toHex(' ').toStdString(); }

QByteArray FileBytes(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// The stamps of a text log and its bytes without them.
struct TStampedLog {
    std::vector<QDateTime> stamps;
    QByteArray text;
};

TStampedLog SplitStamps(const QByteArray& log)
{
    static const QRegularExpression stamp(QStringLiteral("^\\[(\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3})\\] "));
    TStampedLog out;
    qsizetype at = 0;
    bool lineStart = true;
    while (at < log.size()) {
        if (lineStart) {
            const QString head = QString::fromLatin1(log.mid(at, 26));
            const QRegularExpressionMatch m = stamp.match(head);
            if (!m.hasMatch()) {
                ADD_FAILURE() << "no stamp at byte " << at << ": " << head.toStdString();
                return out;
            }
            out.stamps.push_back(QDateTime::fromString(m.captured(1), QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")));
            at += m.capturedLength();
        }
        const char c = log[at++];
        out.text += c;
        const bool crEndsLine = c == '\r' && at < log.size() && log[at] != '\n';
        lineStart = c == '\n' || crEndsLine;
    }
    return out;
}

} // namespace

TEST_F(TerminalTest, EnterAndPastedTextReachTheWireWithTheChosenLineEnds)
{
    WirePty wire(41);
    TForm1& f = Start({wire.Arg()});
    f.ActionConnectExecute();
    ASSERT_TRUE(f.Comm1().Connected()) << f.Comm1().LastError().toStdString();
    EXPECT_EQ(f.Extras.EnterSends, TSendLineEnd::CR) << "Enter sends CR unless told otherwise";
    EXPECT_EQ(f.Extras.PasteLineEnds, TSendLineEnd::AsIs) << "pasted text goes unchanged unless told otherwise";

    struct Row {
        TSendLineEnd choice;
        QByteArray enter;
        QByteArray paste;
    };
    const QString clip = QStringLiteral("x\ny\r\nz\r");
    const Row rows[] = {
        {TSendLineEnd::CR, "ab\r", "x\ry\rz\r"},
        {TSendLineEnd::LF, "ab\n", "x\ny\nz\n"},
        {TSendLineEnd::CRLF, "ab\r\n", "x\r\ny\r\nz\r\n"},
        {TSendLineEnd::AsIs, "ab\r", "x\ny\r\nz\r"},
    };
    QGuiApplication::clipboard()->setText(clip);
    for (const Row& row : rows) {
        f.Extras.EnterSends = row.choice == TSendLineEnd::AsIs ? TSendLineEnd::CR : row.choice;
        f.Extras.PasteLineEnds = row.choice;
        Type("ab\r");
        EXPECT_EQ(Hex(wire.Read(row.enter.size())), Hex(row.enter)) << static_cast<int>(row.choice);
        f.ActionPasteExecute();
        EXPECT_EQ(Hex(wire.Read(row.paste.size())), Hex(row.paste)) << static_cast<int>(row.choice);
    }
    EXPECT_TRUE(wire.Drain().isEmpty());
}

TEST_F(TerminalTest, TheLocalEchoShowsEachSentLineEndAsANewLine)
{
    WirePty wire(42);
    TForm1& f = Start({wire.Arg()});
    f.ActionConnectExecute();
    ASSERT_TRUE(f.Comm1().Connected());
    f.ActionEchoBackExecute();
    ASSERT_TRUE(f.ActionEchoBack->isChecked());
    // The screen's mode LF (the default) takes a lone CR back to the row's start only: the
    // second line would have overwritten the first.
    for (TLineBreak mode : {TLineBreak::LF, TLineBreak::CR, TLineBreak::CRLF}) {
        screen->SetLineBreak(mode);
        screen->ClrScr();
        f.Extras.EnterSends = TSendLineEnd::CR;
        Type("one\r");
        f.Extras.EnterSends = TSendLineEnd::CRLF;
        Type("two\r");
        QGuiApplication::clipboard()->setText(QStringLiteral("three\nfour\n"));
        f.Extras.PasteLineEnds = TSendLineEnd::LF;
        f.ActionPasteExecute();
        EXPECT_TRUE(ScreenText().startsWith("one\ntwo\nthree\nfour\n\n")) << static_cast<int>(mode) << "\n"
                                                                          << ScreenText().toStdString();
    }
    // The wire got what was chosen, whatever the echo showed.
    EXPECT_EQ(Hex(wire.Drain()), Hex(QByteArray("one\rtwo\r\nthree\nfour\n").repeated(3)));
}

TEST_F(TerminalTest, TheBoardRunsOneCommandForEachEnterWhateverItsLineEnd)
{
    SimProcess board;
    const int com = StartBoard(board);
    TForm1& f = Start({QStringLiteral("-CCOM%1").arg(com), "-B115200"});
    f.ActionConnectExecute();
    ASSERT_TRUE(f.Comm1().Connected());
    ASSERT_TRUE(WaitUntil([&] { return ScreenText().contains("\n>"); }));
    for (TSendLineEnd choice : {TSendLineEnd::CR, TSendLineEnd::LF, TSendLineEnd::CRLF}) {
        screen->ClrScr();
        f.Extras.EnterSends = choice;
        Type("echo-on\r");
        // One prompt after the command, and no second one for an empty line.
        ASSERT_TRUE(WaitUntil([&] { return ScreenText().contains("echo-on\n>"); })) << ScreenText().toStdString();
        Spin(200);
        EXPECT_EQ(ScreenText().count('>'), 1) << static_cast<int>(choice) << "\n"
                                              << ScreenText().toStdString();
    }
}

TEST_F(TerminalTest, ATimestampedLogHoldsTheRawLogsBytesEachLineStampedWhenItsFirstByteArrived)
{
    SimProcess board;
    const int com = StartBoard(board);
    TForm1& f = Start({QStringLiteral("-CCOM%1").arg(com), "-B115200"});
    f.ActionConnectExecute();
    ASSERT_TRUE(f.Comm1().Connected());
    ASSERT_TRUE(WaitUntil([&] { return ScreenText().contains("\n>"); }));

    // The same session twice: raw (the default), then stamped.
    auto session = [&](const QString& name, QDateTime& typed, QDateTime& seen, QDateTime& secondTyped) {
        // What the board has sent so far, whatever the log's kind.
        auto received = [&] {
            const QByteArray bytes = FileBytes(home.filePath(name));
            return f.Extras.LogTimestamps ? SplitStamps(bytes).text : bytes;
        };
        screen->ClrScr();
        desktop.saveAnswer = home.filePath(name);
        f.ActionLogToFileExecute();
        EXPECT_TRUE(f.Logging);
        typed = QDateTime::currentDateTime();
        Type("flood 2000\r");
        EXPECT_TRUE(WaitUntil([&] { return received().endsWith("\r\n> "); }));
        seen = QDateTime::currentDateTime();
        // A pause: the prompt's line began before it, the answer's lines after it.
        Spin(300);
        secondTyped = QDateTime::currentDateTime();
        Type("help\r");
        EXPECT_TRUE(WaitUntil([&] { return received().endsWith("echo again\r\n> "); }));
        f.ActionLogToFileExecute();
        EXPECT_FALSE(f.Logging);
        return FileBytes(home.filePath(name));
    };
    QDateTime typed, seen, secondTyped;
    const QByteArray raw = session("raw.log", typed, seen, secondTyped);
    ASSERT_TRUE(raw.startsWith("flood 2000\r\n")) << raw.left(40).toStdString();
    EXPECT_EQ(raw.count("\r\n> "), 2);

    f.Extras.LogTimestamps = true;
    const QByteArray stamped = session("stamped.log", typed, seen, secondTyped);
    const TStampedLog split = SplitStamps(stamped);
    EXPECT_EQ(split.text, raw) << "the stamps are all the text log adds";
    const qsizetype lines = raw.count('\n') + 1; // the last line is the unfinished prompt
    ASSERT_EQ(static_cast<qsizetype>(split.stamps.size()), lines);
    // In order, and each within the time its bytes can have come: the flood's lines between
    // typing it and seeing it all; the line of its prompt (which the "help" echo then ends)
    // before the second command; the help text's lines after it.
    const qsizetype promptLine = raw.left(raw.indexOf("\r\n> help")).count('\n') + 1;
    for (size_t i = 0; i < split.stamps.size(); ++i) {
        const QDateTime& s = split.stamps[i];
        ASSERT_TRUE(s.isValid()) << i;
        if (i > 0) {
            EXPECT_LE(split.stamps[i - 1], s) << i;
        }
        // The log keeps milliseconds: compare at that grain.
        const QDateTime from = (static_cast<qsizetype>(i) <= promptLine ? typed : secondTyped).addMSecs(-1);
        EXPECT_GE(s, from) << i;
        if (static_cast<qsizetype>(i) <= promptLine) {
            EXPECT_LE(s, seen) << i;
        }
    }
}

TEST_F(TerminalTest, ALogReplacesItsFileUnlessAppendIsChosen)
{
    WirePty wire(43);
    TForm1& f = Start({wire.Arg()});
    f.ActionConnectExecute();
    ASSERT_TRUE(f.Comm1().Connected());
    const QString path = home.filePath("bench.log");
    auto logSession = [&](const QByteArray& bytes) {
        desktop.saveAnswer = path;
        f.ActionLogToFileExecute();
        ASSERT_TRUE(f.Logging);
        wire.Send(bytes);
        ASSERT_TRUE(WaitUntil([&] { return FileBytes(path).endsWith(bytes); }));
        f.ActionLogToFileExecute();
    };
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("yesterday\n");
    old.close();
    logSession("first\r\n");
    EXPECT_EQ(FileBytes(path), "first\r\n");
    f.Extras.LogAppend = true;
    logSession(QByteArray("second\x00\xff", 8));
    EXPECT_EQ(Hex(FileBytes(path)), Hex(QByteArray("first\r\nsecond\x00\xff", 15)));
    f.Extras.LogTimestamps = true;
    logSession("third\n");
    const QByteArray all = FileBytes(path);
    EXPECT_TRUE(all.startsWith(QByteArray("first\r\nsecond\x00\xff", 15)));
    EXPECT_EQ(SplitStamps(all.mid(15)).text, "third\n");
}

TEST_F(TerminalTest, ModemLineCommandsFollowThePortAndAPtysRefusalIsToldWithItsReason)
{
    WirePty wire(44);
    TForm1& f = Start({wire.Arg()});
    for (QAction* a : {f.ActionDtr, f.ActionRts, f.ActionSendBreak})
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString() << " on a closed port";
    f.ActionConnectExecute();
    ASSERT_TRUE(f.Comm1().Connected());
    for (QAction* a : {f.ActionDtr, f.ActionRts, f.ActionSendBreak})
        EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
    EXPECT_TRUE(f.ActionDtr->isChecked()) << "DTR is raised at open (COM-DTR=1)";
    EXPECT_FALSE(f.ActionRts->isChecked()) << "RTS is held low at open";
    EXPECT_FALSE(f.ModemLines().Lines()) << "a pty reports no lines: the lamps show nothing";

    if (!f.Comm1().Port().modemLines()) {
        desktop.beeps.clear();
        f.ActionRtsExecute();
        EXPECT_FALSE(f.ActionRts->isChecked()) << "the line did not move, so neither does the toggle";
        EXPECT_EQ(desktop.beeps, std::vector<TSound>{TSound::Error});
        EXPECT_TRUE(f.MessageField().startsWith(QStringLiteral("COM44: RTS: cannot set modem line")))
            << f.MessageField().toStdString();
        EXPECT_EQ(f.MessageIcon(), TMessageIcon::Failure);
    }

    // With RTS/CTS the driver owns RTS.
    TProp before = f.Prop;
    f.Prop.FlowControl = 2;
    f.ApplyProperties(true, before);
    EXPECT_FALSE(f.ActionRts->isEnabled());
    EXPECT_TRUE(f.ActionDtr->isEnabled());

    f.ActionDisconnectExecute();
    ASSERT_TRUE(WaitUntil([&] { return !f.Comm1().Connected(); }));
    for (QAction* a : {f.ActionDtr, f.ActionRts, f.ActionSendBreak})
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString() << " after the close";
}

TEST_F(TerminalTest, DtrAndRtsTogglesAreSeenOnAPortThatReportsItsLines)
{
    WirePty wire(45);
    TForm1& f = Start({wire.Arg()});
    f.ActionConnectExecute();
    ASSERT_TRUE(f.Comm1().Connected());
    if (!f.Comm1().Port().modemLines())
        GTEST_SKIP() << "a Linux pty keeps no modem lines (TIOCMGET: not a modem); a real UART shows them";
    f.ActionDtrExecute();
    EXPECT_FALSE(f.Comm1().Port().modemLines()->dtr);
    f.ActionRtsExecute();
    EXPECT_TRUE(f.Comm1().Port().modemLines()->rts);
}

TEST_F(TerminalTest, TheLampsFollowThePolledLinesWhileOpenAndShowNothingWhenClosed)
{
    // A pty has no modem lines, so the lines the port would report come from the test.
    WirePty wire(46);
    TForm1& f = Start({wire.Arg()});
    virelo::ModemLines line{.dtr = true, .cts = true};
    int polls = 0;
    f.ModemLines().SetLineSource([&] {
        ++polls;
        return std::optional(line);
    });
    Spin(200);
    EXPECT_EQ(polls, 0) << "nothing is polled while the port is closed";
    EXPECT_FALSE(f.ModemLines().Lines());

    f.ActionConnectExecute();
    ASSERT_TRUE(f.Comm1().Connected());
    ASSERT_TRUE(WaitUntil([&] { return f.ModemLines().Lines() == line; }));
    line.cts = false;
    line.dcd = true;
    line.ring = true;
    line.rts = true; // moved by someone else (a reset pulse): the toggle follows the line
    ASSERT_TRUE(WaitUntil([&] { return f.ModemLines().Lines() == line; }));
    EXPECT_TRUE(f.ActionRts->isChecked());
    const int before = polls;
    QElapsedTimer t;
    t.start();
    Spin(500);
    EXPECT_LE(polls - before, t.elapsed() / TModemLines::kPollMs + 1) << "at most one poll every 50 ms";

    f.ActionDisconnectExecute();
    ASSERT_TRUE(WaitUntil([&] { return !f.Comm1().Connected(); }));
    EXPECT_FALSE(f.ModemLines().Lines());
    const int atClose = polls;
    Spin(200);
    EXPECT_EQ(polls, atClose);
}

TEST_F(TerminalTest, SendBreakRunsBesideTheWindowAndTheBytesAroundItKeepTheirOrder)
{
    WirePty wire(47);
    TForm1& f = Start({wire.Arg()});
    f.ActionConnectExecute();
    ASSERT_TRUE(f.Comm1().Connected());
    bool finished = false, ok = false;
    QObject::connect(&f.ModemLines(), &TModemLines::BreakFinished, [&](bool good, const QString&) {
        finished = true;
        ok = good;
    });
    Type("a");
    f.ActionSendBreakExecute();
    EXPECT_FALSE(f.ActionSendBreak->isEnabled()) << "one break at a time";
    Type("b");
    ASSERT_TRUE(WaitUntil([&] { return finished; }));
    EXPECT_TRUE(ok);
    EXPECT_TRUE(f.ActionSendBreak->isEnabled());
    EXPECT_EQ(wire.Read(2), "ab");
    EXPECT_NE(f.MessageIcon(), TMessageIcon::Failure);

    // A break asked for just before the port closes ends with the port, not after it.
    finished = false;
    f.ActionSendBreakExecute();
    desktop.beeps.clear();
    f.Comm1().Close();
    ASSERT_TRUE(WaitUntil([&] { return finished; }));
    EXPECT_FALSE(f.ActionSendBreak->isEnabled());
    EXPECT_TRUE(desktop.beeps.empty()) << "the user closed the port: no failure to tell";
    EXPECT_NE(f.MessageIcon(), TMessageIcon::Failure);
}

} // namespace brisel::test
