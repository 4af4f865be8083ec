// The engine's lines on a pty, the test playing the board and moving the clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <future>

#include "ScriptTestSupport.h"

namespace brisel::test {
namespace {

using Bytes = std::vector<uint8_t>;

// board is declared above rig because rig opens the pty at board.Path() while it is being built,
// and destruction in reverse order ends the rig before its pty.
class ScriptOnPty : public ::testing::Test {
protected:
    TPtyBoard board;
    TScriptRig rig{board.Path()};

    std::string BoardReads(size_t count)
    {
        Bytes got = board.Read(count, 2000);
        return std::string(got.begin(), got.end());
    }
};

// WAITFOR does not wait itself: running the line before it arms the capture for its text, and the
// WAITFOR line then only looks whether the text has come in. Both outcomes share one rig, so the
// records are cleared between rounds.
TEST_F(ScriptOnPty, SleepThenWaitSucceedsWhenTheBoardAnswersInTimeAndFailsAtLine2Otherwise)
{
    for (bool answers : {true, false}) {
        rig.status.messages.clear();
        rig.sound.sounds.clear();
        rig.Start("SLEEP 500\r\nWAITFOR 0 OK\r\n");
        ASSERT_TRUE(rig.Running());
        EXPECT_EQ(rig.status.icon, TMessageIcon::Script);
        rig.Advance(10); // line 1 runs and arms the capture for "OK"
        EXPECT_EQ(rig.status.message, "1/2: SLEEP 500");
        EXPECT_TRUE(rig.engine->SCR_StartCap());
        board.Write(answers ? "xxOKxx" : "NO");
        // Waits for two bytes rather than for a match, since "NO" never matches.
        ASSERT_TRUE(rig.Serve([&] { return rig.engine->SCR_CapLen() >= 2; }));
        EXPECT_EQ(rig.engine->SCR_CapFind(), answers);
        rig.Advance(499);
        EXPECT_EQ(rig.engine->SCR_lcnt(), 1u);
        rig.Advance(1); // line 2
        if (answers) {
            EXPECT_EQ(rig.status.message, "2/2: WAITFOR 0 OK");
            rig.Advance(10);
            EXPECT_EQ(rig.status.message, "Script execution success");
            EXPECT_EQ(rig.status.icon, TMessageIcon::Success);
            EXPECT_EQ(rig.sound.sounds, std::vector<TSound>{TSound::Information});
        } else {
            EXPECT_EQ(rig.status.message, "Script execution fails(2)!!!");
            EXPECT_EQ(rig.status.icon, TMessageIcon::Failure);
            EXPECT_EQ(rig.sound.sounds, std::vector<TSound>{TSound::Error});
        }
        EXPECT_FALSE(rig.Running());
        EXPECT_EQ(rig.engine->SCR_lcnt(), 0u);
        EXPECT_FALSE(rig.engine->SCR_StartCap());
        EXPECT_EQ(rig.status.fileNameTimer.back(), true);
        rig.screen.clear();
    }
}

// A bad line is found when its tick comes, not at the start, so each script here does start, and
// FailText carries the number of the line that stopped it. SLEEP shows the range: 10 and 100000
// pass, 5 and 100001 fail.
TEST_F(ScriptOnPty, LinesFailOrPassByTheirCommandNumberAndText)
{
    struct Case {
        const char* script;
        int failsAt; // 0: the script succeeds
    } cases[] = {
        {"WAITFOR 0 OK", 1},       // nothing was armed before the first line
        {"TRANS 20000 XMODEM", 1}, // TRANS waits at most 10 s after the transfer
        {"SLEEP 20000", 0},
        {"SLEEP 5", 1},
        {"SLEEP 10\nSLEEP 100000\nSLEEP 100001", 3},
        {"SLEEP abc", 1},
        {"SLEEP", 1},
        {"SLEEP 99999999999999999999999", 1},
        {"SLEEP $64\nSLEEP 0x64", 0},
        {"sleep 100\nnop\npurge\nNop", 0},           // any letter case
        {"\n\n   \t\nSLEEP 10\n \t \nFROB 10\n", 2}, // blank lines do not count
        {"SEND 100", 1},                             // no text
        {"SEND 5 x", 1},
        {"BOOTCHAR 100", 1}, // no boot text
        {"BOOTCHAR 9 *", 1},
        {"RESET 5", 1},
        {"RESET2 100001", 1},
        {"TRANS 100 KERMIT", 1},
        {"TRANS 100", 1},
        {"TRANS 9 RAW", 1},
        {"NOP\nWAITFOR", 2},
        {"\x01\x02\xFF\xFE\x80 binary", 1},
    };
    for (const Case& c : cases) {
        rig.status.message.clear();
        rig.Start(c.script);
        ASSERT_TRUE(rig.Running()) << c.script;
        ASSERT_GE(rig.RunToEnd(), 0) << c.script;
        QString expected = c.failsAt ? TScriptEngine::FailText(static_cast<uint32_t>(c.failsAt))
                                     : TScriptEngine::SuccessText();
        EXPECT_EQ(rig.status.message, expected) << c.script;
    }
    EXPECT_EQ(rig.front->TotalTransmitCounter, 0);
}

TEST_F(ScriptOnPty, SendPurgesFirstThenWritesTheDecodedTextInOneWrite)
{
    rig.Start("SEND 100 \"help\\r\"\nSLEEP 10");
    rig.port.calls.clear();
    rig.Advance(10);
    EXPECT_EQ(rig.port.calls, (std::vector<std::string>{"purge in out", "write help\r"}));
    EXPECT_EQ(BoardReads(5), "help\r");
    // The number of SEND is the delay before the next line, not a limit on the write.
    EXPECT_EQ(rig.clock.NextDue(), 100);
    // One tick runs SLEEP 10, and a second finds no line left and ends the script.
    EXPECT_EQ(rig.RunToEnd(), 2);
    EXPECT_EQ(rig.status.message, "Script execution success");
}

TEST_F(ScriptOnPty, AWaitTextWithAnEscapeIsArmedAndComparedDecoded)
{
    rig.Start("SEND 100 go\nWAITFOR 0 \"OK\\r\"");
    rig.Advance(10);
    // The capture is armed in the tick that sends, so a reply that comes at once is not missed. It
    // holds three bytes, the last a carriage return, not the four characters written in the
    // script.
    EXPECT_EQ(rig.engine->SCR_CapStr(), "OK\r");
    board.Write("OK\r\n");
    ASSERT_TRUE(rig.Serve([&] { return rig.engine->SCR_CapFind(); }));
    EXPECT_GE(rig.RunToEnd(), 0);
    EXPECT_EQ(rig.status.message, "Script execution success");
}

// While the window is up it sends its text every 30 ms, and the capture looks for the text of the
// WAITFOR line that follows. A match closes the window early, so the script need not sit out the
// 5000 ms.
TEST_F(ScriptOnPty, BootcharClosesOnThePromptAndTheWaitLineRuns10msLater)
{
    rig.Start("BOOTCHAR 5000 \" \"\nWAITFOR 0 >");
    rig.Advance(10);
    ASSERT_TRUE(rig.engine->Form4().Visible());
    EXPECT_FALSE(rig.view.mainEnabled);
    EXPECT_EQ(rig.view.labels.front(), "Timeout: 5 [s]");
    rig.Advance(90); // three ticks of 30 ms
    EXPECT_EQ(BoardReads(3), "   ");
    board.Write("BOOT> ");
    // The clock stands still here, so it is the arriving bytes, not a tick, that close the window.
    ASSERT_TRUE(rig.Serve([&] { return !rig.engine->Form4().Visible(); }));
    EXPECT_TRUE(rig.view.mainEnabled);
    EXPECT_TRUE(rig.engine->Form4().sendstr.isEmpty());
    EXPECT_EQ(rig.port.calls.back(), "purge out"); // unsent boot characters dropped
    EXPECT_EQ(rig.clock.NextDue(), 10);
    rig.Advance(9);
    EXPECT_EQ(rig.engine->SCR_lcnt(), 1u);
    rig.Advance(1);
    EXPECT_EQ(rig.status.message, "2/2: WAITFOR 0 >");
    rig.Advance(10);
    EXPECT_EQ(rig.status.message, "Script execution success");
}

TEST_F(ScriptOnPty, BootcharWithoutAPromptTimesOutAndTheScriptFailsAtLine2)
{
    rig.Start("BOOTCHAR 5000 \" \"\nWAITFOR 0 >");
    rig.Advance(10);
    rig.port.calls.clear();
    // 5000 is not a multiple of 30: after 166 ticks 20 ms are left, and tick 167 brings the count
    // to -10 and closes the window at 5010 ms. WAITFOR runs 10 ms later and fails, well inside the
    // 6000.
    rig.Advance(6000);
    EXPECT_FALSE(rig.engine->Form4().Visible());
    EXPECT_EQ(rig.status.message, "Script execution fails(2)!!!");
    // One blank every 30 ms for 5 s; the close drops what the line has not taken yet.
    auto blanks = std::count(rig.port.calls.begin(), rig.port.calls.end(), "write  ");
    EXPECT_EQ(blanks, 167);
    EXPECT_EQ(rig.port.calls.back(), "purge out");
    EXPECT_EQ(rig.view.labels.back(), "Timeout: 0 [s]");
    for (uint8_t b : board.Drain(100))
        EXPECT_EQ(b, ' ');
}

TEST_F(ScriptOnPty, APortClosedUnderTheScriptFailsItAtTheNextTick)
{
    rig.Start("SLEEP 100\nSLEEP 100\nSLEEP 100");
    rig.Advance(10);
    rig.Advance(100);
    rig.port.port.Close();
    rig.Advance(100);
    EXPECT_EQ(rig.status.message, "Script execution fails(3)!!!");
    EXPECT_FALSE(rig.Running());
}

// Each refusal adds one error sound, and the counts build up over the test: five refused starts,
// then the second start, then the refused receive.
TEST_F(ScriptOnPty, StartIsRefusedWithABeepWhenSomethingIsMissingOrBusy)
{
    // No upload file.
    rig.uploadFile = rig.dir / "none.bin";
    rig.Start("NOP");
    EXPECT_FALSE(rig.Running());
    // Put back so that the refusals below come from the script alone.
    rig.uploadFile = rig.dir / "upload.bin";
    // An empty script, a script of blanks, a script too large to be one.
    rig.Start("");
    EXPECT_FALSE(rig.Running());
    rig.Start("  \r\n\t\r\n");
    EXPECT_FALSE(rig.Running());
    rig.Start(QByteArray(static_cast<qsizetype>(kScriptFileMax) + 1, 'N'));
    EXPECT_FALSE(rig.Running());
    // A script file that is not there.
    rig.engine->SCR_CommandScriptFile = rig.dir / "gone.brisel_script";
    rig.engine->ActionExecScriptExecute();
    EXPECT_FALSE(rig.Running());
    EXPECT_EQ(rig.sound.Count(TSound::Error), 5);
    // A second start while one runs.
    rig.Start("SLEEP 100");
    ASSERT_TRUE(rig.Running());
    rig.engine->ActionExecScriptExecute();
    EXPECT_EQ(rig.sound.Count(TSound::Error), 6);
    EXPECT_TRUE(rig.Running());
    // The front end refuses transfers while a script runs.
    rig.front->ActionFileReceiveExecute();
    EXPECT_EQ(rig.dialogs.downloadAsked, 0);
    EXPECT_EQ(rig.sound.Count(TSound::Error), 7);
    EXPECT_EQ(rig.engine->ScriptCaption("Script"), "Script [test]");
}

TEST_F(ScriptOnPty, LongLinesAndTextsLongerThanTheCaptureFailCleanly)
{
    // A 100 000-character SEND goes out whole; an unknown one fails with its line number.
    const QByteArray big(100000, 'y');
    rig.Start("SEND 100 \"" + big + "\"\nX" + big);
    // A pty buffers far fewer than 100000 bytes, so the board has to read on another thread while
    // this one ticks the script; otherwise the output would get stuck.
    auto sent = std::async(std::launch::async, [this] { return board.Read(100000, 3000).size(); });
    EXPECT_GE(rig.RunToEnd(), 0);
    EXPECT_EQ(sent.get(), 100000u);
    EXPECT_EQ(rig.status.message, "Script execution fails(2)!!!");

    // The board sends the whole long text, but no buffer of 4096 bytes can hold it.
    const QByteArray longText(5000, 'z');
    rig.Start("SLEEP 100\nWAITFOR 0 " + longText);
    rig.Advance(10);
    board.Write(std::string(5000, 'z'));
    // All 5000 bytes are in before the WAITFOR line runs, so it fails for the length of its text
    // and not for lateness.
    ASSERT_TRUE(rig.Serve([&] { return rig.screen.size() >= 5000; }));
    EXPECT_GE(rig.RunToEnd(), 0);
    EXPECT_EQ(rig.status.message, "Script execution fails(2)!!!");
}

} // namespace
} // namespace brisel::test
