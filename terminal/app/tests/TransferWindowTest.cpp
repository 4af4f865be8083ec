// Transfers and scripts from the window's commands: lrzsz and the simulated board's boot loader
// on the far side, the status bar's texts, the counter, cancel and a port that closes under them.
#include "TestSupport.h"

#include <QFile>
#include <QSignalSpy>

#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "app/Form1Transfer.h"
#include "app/SerialComm.h"
#include "transfer-tool/test/XfLrzszPeer.h"
#include "transfer/test/XfTestSupport.h"

namespace brisel::test {
namespace {

namespace fs = std::filesystem;
using virelo::sim::SimProcess;
using Bytes = std::vector<uint8_t>;

// Answers the dialogs at once from its fields, so no modal window can block a test. The answers
// are set before the command that asks; the counters and the recorded questions then show whether
// the logic asked at all.
struct TTransferDesktop : TTestDesktop {
    QString openAnswer;
    bool okAnswer = false;
    int opened = 0;
    int saved = 0;
    std::vector<QString> questions;
    QString AskOpenFile(const QString&, const QString&, const QString&) override
    {
        ++opened;
        return openAnswer;
    }
    QString AskSaveFile(const QString& title, const QString& folder) override
    {
        // Counts the request before the answer is known, so a test can prove that no save dialog
        // was asked for.
        ++saved;
        return TTestDesktop::AskSaveFile(title, folder);
    }
    bool AskOkCancel(const QString& text, const QString& caption, TSound) override
    {
        questions.push_back(caption + ": " + text);
        return okAnswer;
    }
    // ShowMessage of the base also records its kind in beeps, so this counts message boxes of that
    // kind together with plain beeps.
    int Count(TSound kind) const { return static_cast<int>(std::count(beeps.begin(), beeps.end(), kind)); }
};

// The form here is built on tdesk, not on the base fixture's desktop. Start() and Make() of the
// base still use the other one, so a test that looks at tdesk has to begin with StartOn.
class TransferWindowTest : public TerminalTest {
protected:
    // Stands in for Start() and also opens the port. The port must be registered and a settings
    // file written before this call. The screen is made first because the form takes a reference
    // to it. A failed connection is recorded with the port's own error text, and the form is
    // returned all the same.
    TForm1& StartOn(const QString& com, const QStringList& more = {})
    {
        screen = std::make_unique<TMJWcrt>();
        form = std::make_unique<TForm1>(*screen, tdesk);
        form->FormShow(QStringList{"-C" + com, "-B115200"} + more);
        form->ActionConnectExecute();
        EXPECT_TRUE(form->Comm1().Connected()) << form->Comm1().LastError().toStdString();
        return *form;
    }
    // A pty of lrzsz's entered as COM250 in the ports folder.
    QString Link(const std::string& slave)
    {
        // SetUp points VIRELO_PORTS_DIR at this folder, so a symbolic link named COM250 is enough
        // for the terminal to find the pty under that name.
        QFile::link(QString::fromStdString(slave), home.filePath("ports/COM250"));
        return QStringLiteral("COM250");
    }
    // Talks to the simulator over its standard input, beside the serial line, so the terminal sees
    // nothing of it. Without the flush the command could stay in the stdio buffer while
    // board.line() waits for an answer. StartBoard must have read the COM line first, or that line
    // would be taken for the reply.
    void Control(SimProcess& board, const std::string& line)
    {
        std::fputs((line + "\n").c_str(), board.in);
        std::fflush(board.in);
        EXPECT_EQ(board.line(), "ok\n") << line;
    }
    // Brings the boot loader to its prompt through the window's screen.
    void EnterBootLoader(SimProcess& board)
    {
        Control(board, "boot");
        // Control has already waited for the board's ok, so the star is typed after the boot
        // command was taken and not before it.
        Type("*");
        ASSERT_TRUE(WaitUntil([&] { return ScreenText().contains("BOOT>"); })) << ScreenText().toStdString();
    }

    TTransferDesktop tdesk;
};

// One transfer seen from the window: send means the window transmits and lrzsz receives, otherwise
// the roles are swapped. padded marks the rows whose result may be longer than the source, and
// finalText is the status bar's text at the end.
struct TLrzszRow {
    const char* name;
    TTransferProtocol protocol;
    bool send;
    const char* command;
    bool padded;
    const char* finalText;
};

class WindowWithLrzsz : public TransferWindowTest, public ::testing::WithParamInterface<TLrzszRow> {};

TEST_P(WindowWithLrzsz, MovesTheFileFromTheCommandsWithTheStatusBarsTexts)
{
    const TLrzszRow& c = GetParam();
    const fs::path dir = home.filePath("files").toStdString();
    fs::create_directories(dir / "peer");
    // 3000 is no multiple of a block: XMODEM fills it up to 3072 bytes, which is 24 blocks of 128
    // or 3 blocks of 1024. The padding therefore shows in the result and in the counts.
    const Bytes data = RandomBytes(3000, 5);
    const std::string name = "fw.bin";
    // The source lies on the sender's side: in dir when the window transmits, in the peer's folder
    // when lrzsz does.
    WriteFile((c.send ? dir : dir / "peer") / name, data);
    std::string command = c.command;
    // The sending tools need to be told what to send, and rx needs a name because XMODEM carries
    // none; rb and rz learn it from the sender. So "sx -k" becomes "sx -k fw.bin" and "rx -c"
    // becomes "rx -c fw.bin", while "rz -y" stays as it is.
    if (!c.send || command.rfind("rx", 0) == 0)
        command += " " + name;
    // A receiver starts only once the transmit began: its start character would otherwise be
    // purged with the line and the sender would wait for lrzsz's next one, ten seconds later.
    const std::string gate = (dir / "peer" / "go").string();
    if (c.send) {
        ASSERT_EQ(mkfifo(gate.c_str(), 0600), 0);
        // cat blocks until somebody opens the fifo for writing, and ends when that writer closes
        // it. exec then puts lrzsz in the shell's place, so the process being waited for is the
        // tool itself.
        const std::string script = "cat go >/dev/null && exec " + command + "\n";
        WriteFile(dir / "peer" / "gated.sh", Bytes(script.begin(), script.end()));
        command = "sh gated.sh";
    }
    TLrzszPeer peer(command, dir / "peer");

    // Starting from 7 makes the 8 expected below prove two things: the stored count was loaded,
    // and the transfer added exactly one.
    WriteIni("[DEFAULT]\nTRANS-COUNTER=7\n");
    TForm1& f = StartOn(Link(peer.SlavePath()));
    // trigger() on a disabled action does nothing, so a missing enable is caught here and not as a
    // time-out later.
    ASSERT_TRUE(f.ActionFileTransmit->isEnabled());
    f.Prop.Protocol = c.protocol;
    QSignalSpy progress(&f, &TForm1::ProgressChanged);
    const QString before = ScreenText();
    if (c.send) {
        tdesk.openAnswer = QString::fromStdString((dir / name).string());
        f.ActionFileTransmit->trigger();
        int open = -1;
        // Opening a fifo for writing with O_NONBLOCK fails as long as no reader has it open, so
        // this repeats until cat is there. A blocking open would stop the event loop that the
        // transmit needs. The close that follows gives cat its end of file and lets lrzsz start.
        ASSERT_TRUE(WaitUntil([&] { return (open = ::open(gate.c_str(), O_WRONLY | O_NONBLOCK)) >= 0; }));
        ::close(open);
        EXPECT_EQ(f.UploadFile.toStdString(), (dir / name).string());
        // A receive asked for while the transmit runs: an error beep, no dialog.
        const int errors = tdesk.Count(TSound::Error);
        f.ActionFileReceiveExecute();
        EXPECT_EQ(tdesk.saved, 0);
        EXPECT_EQ(tdesk.Count(TSound::Error), errors + 1);
    } else {
        // The X protocols store under this very name. For the others the sender's file name is
        // used, in the same folder.
        tdesk.saveAnswer = QString::fromStdString((dir / "chosen.bin").string());
        f.ActionFileReceive->trigger();
    }
    EXPECT_TRUE(f.TransferExecuting);
    EXPECT_FALSE(f.ActionPaste->isEnabled());
    // Waits for both the window's flag and the front's engines, so that the results below are read
    // from a transfer that has ended on both levels. The event loop has to run meanwhile, as the
    // transfer lives on it.
    ASSERT_TRUE(WaitUntil([&] { return !f.TransferExecuting && !f.Front().AnyActive(); }, 60000)) << c.name;
    EXPECT_TRUE(peer.Wait(15000)) << c.name;
    EXPECT_EQ(f.TotalTransmitCounter, 8) << c.name;
    EXPECT_EQ(f.MessageField().toStdString(), c.finalText) << c.name;
    // An XMODEM receiver is not told the file's length, so its text counts packets and there is no
    // percentage to check. The rows whose text starts with "P:" skip this part.
    if (std::string(c.finalText).rfind("P:", 0) != 0) {
        ASSERT_GT(progress.count(), 0);
        EXPECT_EQ(progress.last().at(0).toInt(), 100) << c.name;
    }
    // The transfer's bytes never reached the screen.
    EXPECT_EQ(ScreenText(), before) << c.name;
    // One information sound marks the end of the transfer; the error beep of the refused receive
    // is counted apart.
    EXPECT_EQ(tdesk.Count(TSound::Information), 1) << c.name;
    EXPECT_FALSE(f.ActionFileTransmit->isChecked());
    EXPECT_FALSE(f.ActionFileReceive->isChecked());

    // Three places: the peer's folder after a transmit, the chosen name after an X receive, the
    // sender's name after a Y or Z receive. The comparison relies on the enum listing the X
    // protocols up to tranpXModemG before the others.
    Bytes got = c.send               ? ReadFile(dir / "peer" / name)
        : c.protocol <= tranpXModemG ? ReadFile(dir / "chosen.bin")
                                     : ReadFile(dir / name);
    if (c.padded) {
        // Checked before the cut: resize would fill a short result up with zeros. A padded 3072
        // bytes loses its last 72 and must then equal the source.
        ASSERT_GE(got.size(), data.size()) << c.name;
        got.resize(data.size());
    }
    EXPECT_EQ(got, data) << c.name;
}

// The X receives end with packets and padded bytes: 24 times 128 and 3 times 1024 both give 3072.
// The other rows end with the file's real length on both sides of the slash. The last argument
// makes the row's name the test's name, so names must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(
    Lrzsz, WindowWithLrzsz,
    ::testing::Values(TLrzszRow{"XModemToRx", tranpXModem, true, "rx -c", true, "3000/3000 byte"},
                      TLrzszRow{"XModem1KToRx", tranpXModem1K, true, "rx -c", true, "3000/3000 byte"},
                      TLrzszRow{"YModemToRb", tranpYModem, true, "rb", false, "3000/3000 byte"},
                      TLrzszRow{"ZModemToRz", tranpZModem, true, "rz -y", false, "3000/3000 byte"},
                      TLrzszRow{"XModemFromSx", tranpXModem, false, "sx", true, "P:24/3072 byte"},
                      TLrzszRow{"XModem1KFromSx", tranpXModem1K, false, "sx -k", true, "P:3/3072 byte"},
                      TLrzszRow{"YModemFromSb", tranpYModem, false, "sb", false, "3000/3000 byte"},
                      TLrzszRow{"YModemGFromSb", tranpYModemG, false, "sb -k", false, "3000/3000 byte"},
                      TLrzszRow{"ZModemFromSz", tranpZModem, false, "sz", false, "3000/3000 byte"}),
    [](const auto& row) { return std::string(row.param.name); });

// The G protocols and raw have no lrzsz peer: the boot loader takes them.
struct TBoardRow {
    const char* name;
    TTransferProtocol protocol;
    // The protocol's word in the boot loader's load command; it has to fit the protocol beside it,
    // as both ends are set separately.
    const char* load;
    size_t size;
    int counted; // the counter's growth
};

class WindowToBootLoader : public TransferWindowTest, public ::testing::WithParamInterface<TBoardRow> {};

TEST_P(WindowToBootLoader, TheBoardTakesTheUpload)
{
    const TBoardRow& c = GetParam();
    SimProcess board;
    const int com = StartBoard(board);
    const fs::path file = home.filePath("up.bin").toStdString();
    WriteFile(file, RandomBytes(c.size, 9));
    TForm1& f = StartOn(QStringLiteral("COM%1").arg(com));
    ASSERT_TRUE(WaitUntil([&] { return ScreenText().contains("\n>"); }));
    EnterBootLoader(board);
    Type(QStringLiteral("load %1\r").arg(c.load));
    // The echo on the screen shows that the command went out and the board answered, before the
    // upload takes the line over.
    ASSERT_TRUE(WaitUntil([&] { return ScreenText().contains(QStringLiteral("load %1").arg(c.load)); }));
    f.Prop.Protocol = c.protocol;
    tdesk.openAnswer = QString::fromStdString(file.string());
    // Attached before the transmit starts, so an end reported during the call itself is still
    // counted.
    QSignalSpy ended(&f.Front(), &TTransferFront::TransferEnded);
    f.ActionFileTransmitExecute();
    // A raw upload shows its full size and has released the button by the time the call returns,
    // so this is checked without running the event loop.
    if (c.protocol == tranpRAW) {
        EXPECT_EQ(f.MessageField(), QStringLiteral("%1 byte").arg(c.size));
        EXPECT_FALSE(f.ActionFileTransmit->isChecked());
    }
    ASSERT_TRUE(WaitUntil([&] { return !f.TransferExecuting && !f.Front().AnyActive(); }, 60000)) << c.name;
    EXPECT_EQ(f.TotalTransmitCounter, c.counted) << c.name;
    ASSERT_EQ(ended.count(), 1);
    EXPECT_EQ(ended.at(0).at(0).toInt(), 0) << c.name;
    // The board reports right after the upload (raw: after a second of silence); the report
    // reaches the screen even when the engine had read it ahead.
    ASSERT_TRUE(WaitUntil([&] { return ScreenText().contains("OK ") || ScreenText().contains("NG "); }, 20000))
        << ScreenText().toStdString();
    // The blank after the number keeps a longer one from matching: "OK 5120 " is not found in "OK
    // 51200 ". The wait above also accepts NG, so a bad upload fails at once and not after twenty
    // seconds.
    EXPECT_TRUE(ScreenText().contains(QStringLiteral("OK %1 ").arg(c.size))) << ScreenText().toStdString();
    EXPECT_FALSE(ScreenText().contains("NG ")) << ScreenText().toStdString();
    // The sender waited for the board's next start character (the transmit purged the first);
    // on a loaded machine that wait may count a time-out or two, but never ends the transfer.
    EXPECT_FALSE(f.MessageField().startsWith("FAIL!")) << f.MessageField().toStdString();
}

// Sizes in whole 1024-byte blocks: the X protocols keep the padding of the last block.
INSTANTIATE_TEST_SUITE_P(
    Board, WindowToBootLoader,
    ::testing::Values(TBoardRow{"XModem", tranpXModem, "x", 5120, 1},
                      TBoardRow{"XModem1K", tranpXModem1K, "x1k", 5120, 1},
                      TBoardRow{"XModemG", tranpXModemG, "xg", 5120, 1},
                      TBoardRow{"YModem", tranpYModem, "y", 5000, 1},
                      TBoardRow{"YModemG", tranpYModemG, "yg", 5000, 1},
                      TBoardRow{"ZModem", tranpZModem, "z", 5000, 1},
                      TBoardRow{"RawNotCounted", tranpRAW, "raw", 1000, 0}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(TransferWindowTest, RawRefusesAFileAboveTheLimitAndTheCounterDialogClearsOnOk)
{
    SimProcess board;
    const int com = StartBoard(board);
    WriteIni("[DEFAULT]\nTRANS-COUNTER=12\n");
    TForm1& f = StartOn(QStringLiteral("COM%1").arg(com));
    const fs::path file = home.filePath("big.bin").toStdString();
    // 524289 is 512 KiB plus one byte, the smallest size above that mark. The refusal must come as
    // a single error sound, with no transfer begun.
    WriteFile(file, Bytes(524289, 1));
    f.Prop.Protocol = tranpRAW;
    tdesk.openAnswer = QString::fromStdString(file.string());
    f.ActionFileTransmitExecute();
    EXPECT_EQ(tdesk.Count(TSound::Error), 1);
    EXPECT_FALSE(f.TransferExecuting);

    // The count is put into the menu text when the Help menu is about to open; no menu opens here,
    // so the handler is called directly.
    f.HelpMenuAboutToShow();
    EXPECT_EQ(f.ActionTransmitCount->text(), f.ActionTransmitCountCaption + "[12 times]");
    // The text holds a backslash and an n as two characters. The dialog must turn them into a line
    // break and %d into the counter, which gives "Count 12." and "Zero?" on two lines.
    f.TransCountMessage = QStringLiteral("Count %d.\\nZero?");
    // Cancel first, then OK: the counter must stay at 12 after the one and drop to 0 after the
    // other.
    tdesk.okAnswer = false;
    f.ActionTransmitCountExecute();
    ASSERT_EQ(tdesk.questions.size(), 1u);
    EXPECT_EQ(tdesk.questions[0], "INFORMATION: Count 12.\nZero?");
    EXPECT_EQ(f.TotalTransmitCounter, 12);
    tdesk.okAnswer = true;
    f.ActionTransmitCountExecute();
    EXPECT_EQ(f.TotalTransmitCounter, 0);
    // The counter is what the settings keep.
    f.FormClose();
    EXPECT_TRUE(IniText().contains("TRANS-COUNTER=0")) << IniText().toStdString();
}

TEST_F(TransferWindowTest, CancelMidFileLeavesTheLineToTheScreen)
{
    SimProcess board;
    const int com = StartBoard(board);
    const fs::path file = home.filePath("up.bin").toStdString();
    // Two million bytes keep the upload running long enough for the cancel to fall in the middle
    // of it.
    WriteFile(file, RandomBytes(2'000'000, 3));
    TForm1& f = StartOn(QStringLiteral("COM%1").arg(com));
    f.Front().EngineTimeout = 10000;
    ASSERT_TRUE(WaitUntil([&] { return ScreenText().contains("\n>"); }));
    EnterBootLoader(board);
    Type("load z\r");
    ASSERT_TRUE(WaitUntil([&] { return ScreenText().contains("load z"); }));
    f.Prop.Protocol = tranpZModem;
    tdesk.openAnswer = QString::fromStdString(file.string());
    f.ActionFileTransmitExecute();
    // Once the total stands in the status text, the transfer has got as far as the file. A cancel
    // before that would test only the start.
    ASSERT_TRUE(WaitUntil([&] { return f.MessageField().contains("/2000000 byte"); })) << f.MessageField().toStdString();
    EXPECT_TRUE(f.ActionFileTransCancel->isEnabled());
    f.ActionFileTransCancel->trigger();
    ASSERT_TRUE(WaitUntil([&] { return !f.TransferExecuting && !f.Front().AnyActive(); }))
        << f.MessageField().toStdString() << " active " << f.Front().AnyActive() << " executing " << f.TransferExecuting;
    EXPECT_FALSE(f.ActionFileTransCancel->isEnabled());
    EXPECT_TRUE(f.ActionFileTransmit->isEnabled());
    // The line is the terminal's again: once the board has given up on the upload, what is typed
    // reaches it and its answers reach the screen.
    bool back = false;
    // The board may still be busy with the broken upload and swallow the first commands, so "go"
    // is repeated, up to 30 times with 3 seconds each. One banner may already stand on the screen
    // from the board's start, which is why a second one is needed as proof of an answer.
    for (int i = 0; i < 30 && !back; ++i) {
        Type("go\r");
        back = WaitUntil([&] { return ScreenText().count("Virelo board simulator") >= 2; }, 3000);
    }
    EXPECT_TRUE(back) << ScreenText().toStdString();
}

TEST_F(TransferWindowTest, ThePortClosingUnderATransferOrAScriptEndsWithTheFailureText)
{
    SimProcess board;
    const int com = StartBoard(board);
    const fs::path file = home.filePath("up.bin").toStdString();
    WriteFile(file, RandomBytes(2'000'000, 4));
    const QString received = home.filePath("down.bin");
    TForm1& f = StartOn(QStringLiteral("COM%1").arg(com));
    ASSERT_TRUE(WaitUntil([&] { return ScreenText().contains("\n>"); }));

    // A receive that the board never feeds: the file never appears under its name.
    f.Prop.Protocol = tranpXModem;
    tdesk.saveAnswer = received;
    f.ActionFileReceiveExecute();
    ASSERT_TRUE(f.Front().AnyActive());
    f.ActionDisconnectExecute();
    // Closing the port has to end the receive as well; the checks below are valid only when both
    // are done.
    ASSERT_TRUE(WaitUntil([&] { return !f.Comm1().Connected() && !f.Front().AnyActive(); }));
    EXPECT_FALSE(f.TransferExecuting);
    EXPECT_FALSE(QFile::exists(received));
    EXPECT_FALSE(f.ActionFileReceive->isChecked());

    // A script in the middle of its transfer.
    QFile script(home.filePath("s.brisel_script"));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // The doubled backslash leaves \r as two characters in the file, for the script's own reader
    // to resolve. Closing the file afterwards makes sure the text is on disk before the script
    // runs.
    script.write("SEND 100 \"boot\\r\"\nTRANS 100 XMODEM\nSLEEP 100\n");
    script.close();
    f.SCR_CommandScriptFile = script.fileName();
    // The script's TRANS step takes its file from here, so no open dialog is involved.
    f.UploadFile = QString::fromStdString(file.string());
    f.ActionConnectExecute();
    ASSERT_TRUE(f.Comm1().Connected());
    ASSERT_TRUE(f.ActionExecScript->isEnabled());
    f.ActionExecScript->trigger();
    EXPECT_TRUE(f.ActionExecScript->isChecked());
    // Waits until the TRANS step has an engine at work. Disconnecting earlier would break the SEND
    // step instead.
    ASSERT_TRUE(WaitUntil([&] { return f.Front().AnyActive(); }));
    f.ActionDisconnectExecute();
    // The action stays checked while a script runs, so its unchecking is the sign that the script
    // has ended.
    ASSERT_TRUE(WaitUntil([&] { return !f.ActionExecScript->isChecked(); })) << f.MessageField().toStdString();
    EXPECT_EQ(f.MessageField(), "Script execution fails(3)!!!");
    EXPECT_EQ(f.MessageIcon(), TMessageIcon::Failure);
}

TEST_F(TransferWindowTest, TheSampleScriptFromTheCommandLineLoadsTheBoard)
{
    SimProcess board;
    const int com = StartBoard(board);
    const fs::path file = home.filePath("firmware.bin").toStdString();
    WriteFile(file, RandomBytes(40000, 8));
    // StartOn appends these after the port and speed: -S joined directly to the script's path,
    // then the file to upload as a plain argument.
    TForm1& f = StartOn(QStringLiteral("COM%1").arg(com),
                        {QStringLiteral("-S" SAMPLE_SCRIPT), QString::fromStdString(file.string())});
    ASSERT_TRUE(WaitUntil([&] { return ScreenText().contains("\n>"); }));
    ASSERT_TRUE(f.ActionExecScript->isEnabled());
    // The caption carries the script's bare name, without folder or extension.
    EXPECT_TRUE(f.ActionExecScript->text().endsWith(" [boot-load]")) << f.ActionExecScript->text().toStdString();
    f.ActionExecScript->trigger();
    ASSERT_TRUE(f.ActionExecScript->isChecked());
    EXPECT_EQ(f.MessageIcon(), TMessageIcon::Script);
    // The user resets the board while the reset-wait window asks for it.
    ASSERT_TRUE(WaitUntil([&] { return f.Script().Form4().Visible(); })) << f.MessageField().toStdString();
    // Sent only once the window is visible, since the script must be waiting for the reset when it
    // happens.
    Control(board, "boot");
    ASSERT_TRUE(WaitUntil([&] { return !f.ActionExecScript->isChecked(); }, 120000)) << f.MessageField().toStdString();
    EXPECT_EQ(f.MessageField(), "Script execution success");
    EXPECT_EQ(f.TotalTransmitCounter, 1);
    EXPECT_TRUE(f.Script().SCR_TransmitOK());
    // The script waited for the board's report after the upload.
    EXPECT_TRUE(ScreenText().contains("OK 40000 ")) << ScreenText().toStdString();
    // After trimming, the last character on the screen is the prompt, so the board is ready for
    // input again when the script reports success.
    EXPECT_TRUE(ScreenText().trimmed().endsWith(">")) << ScreenText().toStdString();
}

TEST_F(TransferWindowTest, TelnetModeDisablesTheTransferCommands)
{
    TForm1& f = Start();
    f.SetConnectionMode(TSTTelnet);
    // The enabled states are worked out again here, so the mode has to be set first.
    f.UpdateToolButton();
    for (QAction* a : {f.ActionFileTransmit, f.ActionFileReceive, f.ActionExecScript, f.ActionFileTransCancel})
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
}

} // namespace
} // namespace brisel::test
