// The two reset pulses and the reset-wait window's count-down.
#include <gtest/gtest.h>

#include "ScriptTestSupport.h"

namespace brisel::test {
namespace {

class ResetOnPty : public ::testing::Test {
protected:
    TPtyBoard board;
    TScriptRig rig{board.Path()};
};

TEST_F(ResetOnPty, FtdiPulseDrivesCbus2LowOnlyWithExactlyOneAdapter)
{
    struct Case {
        const char* name;
        bool library;
        int devices;
        // Adapter and port calls go into one record, so this also fixes their order: the port is
        // closed before the adapters are listed and reopened on each way out. Without the library
        // the port is not touched at all.
        std::vector<std::string> calls;
        bool result;
    } cases[] = {
        {"no library", false, 1, {}, false},
        {"two adapters", true, 2, {"close", "ftdi list 0:0", "reopen"}, false},
        {"no adapter", true, 0, {"close", "ftdi list 0:0", "reopen"}, false},
        {"one adapter", true, 1, {"close", "ftdi list 0:0", "ftdi open", "bitmode 40 20", "bitmode 00 20", "ftdi close", "reopen"}, true},
    };
    for (const Case& c : cases) {
        rig.ftdi.available = c.library;
        rig.ftdi.devices = c.devices;
        // The cases share one engine, so the library is dropped and loaded again to take up this
        // case's setting.
        rig.engine->FTDI_FreeFWEntries();
        EXPECT_EQ(rig.engine->FTDI_LoadFWEntries(), c.library) << c.name;
        rig.port.calls.clear();
        // Returns while the pulse is still on; the pulse ends later on the clock, which HoldPulse
        // moves.
        EXPECT_EQ(rig.engine->USB_RESET(300), c.result) << c.name;
        EXPECT_EQ(rig.engine->ResetEnabled(), c.result) << c.name;
        if (c.result) {
            // CBUS2 is held low with the port closed until the pulse ends.
            EXPECT_EQ(rig.port.calls.back(), "bitmode 40 20") << c.name;
            EXPECT_FALSE(rig.port.IsOpen()) << c.name;
        }
        EXPECT_EQ(rig.HoldPulse(), c.result ? 300 : 0) << c.name;
        EXPECT_EQ(rig.port.calls, c.calls) << c.name;
        EXPECT_TRUE(rig.port.IsOpen()) << c.name;
    }
    // The hold time is limited to 5 s; the reset command uses the stored holding time.
    rig.engine->USB_RESET(100000);
    EXPECT_EQ(rig.HoldPulse(), 5000);
    rig.engine->USBResetHoldingTime = 250;
    rig.engine->ActionUSBResetExecute();
    EXPECT_EQ(rig.HoldPulse(), 250);
}

TEST_F(ResetOnPty, ResetLinesGoOnWithOrWithoutAnAdapter)
{
    // The system's own libftdi binding: on this machine there is no adapter (or no library).
    TScriptEngine real(rig.port, *rig.front, rig.status, rig.sound, rig.clock);
    real.FTDI_LoadFWEntries();
    EXPECT_FALSE(real.USB_RESET(100));
    EXPECT_TRUE(rig.port.IsOpen());

    rig.ftdi.available = false;
    rig.engine->FTDI_LoadFWEntries();
    rig.Start("RESET 100\nRESET2 100\nSLEEP 10");
    // The ticks are RESET, RESET2, the end of its pulse, SLEEP, and the one that ends the script.
    // RESET drives nothing without the library, yet it does not fail the script.
    EXPECT_EQ(rig.RunToEnd(), 5); // the RTS pulse's end is a tick of its own
    EXPECT_EQ(rig.status.message, "Script execution success");
}

TEST_F(ResetOnPty, TheNextLineWaitsForThePulsesEnd)
{
    rig.Start("RESET2 300\nSEND 10 A");
    rig.port.calls.clear();
    rig.Advance(10);
    EXPECT_EQ(rig.port.calls, std::vector<std::string>{"rts on"});
    rig.Advance(299);
    EXPECT_EQ(rig.port.calls, std::vector<std::string>{"rts on"});
    // The pulse starts at 10 ms and ends at 310, and SEND runs only at 320, so RTS is off before
    // the first byte goes out.
    rig.Advance(1);
    EXPECT_EQ(rig.port.calls, (std::vector<std::string>{"rts on", "rts off"}));
    rig.Advance(10);
    EXPECT_EQ(rig.port.calls, (std::vector<std::string>{"rts on", "rts off", "purge in out", "write A"}));
    EXPECT_EQ(board.Read(1, 2000), std::vector<uint8_t>{'A'});
}

TEST_F(ResetOnPty, RtsPulseHoldsRtsForTheTimeOnAnOpenPortOnly)
{
    rig.port.calls.clear();
    EXPECT_TRUE(rig.engine->USB_RESET2(120));
    EXPECT_EQ(rig.port.calls, std::vector<std::string>{"rts on"});
    EXPECT_EQ(rig.HoldPulse(), 120);
    EXPECT_EQ(rig.port.calls, (std::vector<std::string>{"rts on", "rts off"}));
    EXPECT_TRUE(rig.engine->ResetEnabled());
    // A negative time becomes a pulse of 0 ms and a time above 5000 is cut to 5000; both still
    // count as success.
    EXPECT_TRUE(rig.engine->USB_RESET2(-5));
    EXPECT_EQ(rig.HoldPulse(), 0);
    EXPECT_TRUE(rig.engine->USB_RESET2(9000));
    EXPECT_EQ(rig.HoldPulse(), 5000);

    // A pulse asked for while one is on ends that one first.
    rig.port.calls.clear();
    rig.engine->USB_RESET2(1000);
    rig.clock.Advance(100);
    rig.engine->USB_RESET2(200);
    // 200, not the 900 ms left of the first pulse: the new request ended that one and counts from
    // its own start.
    EXPECT_EQ(rig.HoldPulse(), 200);
    EXPECT_EQ(rig.port.calls, (std::vector<std::string>{"rts on", "rts off", "rts on", "rts off"}));

    rig.port.port.Close();
    rig.port.calls.clear();
    EXPECT_FALSE(rig.engine->USB_RESET2(100));
    EXPECT_TRUE(rig.port.calls.empty());
    EXPECT_FALSE(rig.engine->ResetEnabled());
}

// Milliseconds are divided by 1000 and rounded up, so 4010 gives 5 and 4000 gives 4, and 0 is
// shown only when the time is up. Values below 0 do occur, as the count goes down in steps of 30
// that need not meet 0.
TEST(ResetWaitCountDown, SecondsShownRoundUpByTheRule)
{
    struct Case {
        int32_t ms;
        int seconds;
    } cases[] = {{5000, 5}, {4970, 5}, {4010, 5}, {4000, 4}, {1000, 1}, {30, 1}, {10, 1}, {0, 0}, {-10, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(TResetWait::RemainingSeconds(c.ms), c.seconds) << c.ms;
    EXPECT_EQ(TResetWait::LabelText(3000), "Timeout: 3 [s]");
}

TEST_F(ResetOnPty, TheWindowSendsItsTextEvery30msUntilCancelledAndLeavesAtOnceWithNothingToSend)
{
    TResetWait& form4 = rig.engine->Form4();
    form4.TimeOutTime = 1000;
    form4.sendstr = "*";
    form4.Show();
    ASSERT_TRUE(form4.Visible());
    EXPECT_EQ(rig.view.progressMax, 1000);
    // Ten ticks of 30 ms, so ten characters go out and 1000 - 300 = 700 ms are left.
    rig.Advance(300);
    EXPECT_EQ(board.Read(10, 2000), std::vector<uint8_t>(10, '*'));
    EXPECT_EQ(form4.TimeOutTime, 700);
    EXPECT_EQ(rig.view.progress, 700);
    // One label for ten ticks, because 1000 down to 700 all round up to 1 and the text is set only
    // when it changes.
    EXPECT_EQ(rig.view.labels, (std::vector<QString>{"Timeout: 1 [s]"}));
    form4.Close(); // CANCEL
    EXPECT_FALSE(form4.Visible());
    rig.Advance(300);
    EXPECT_TRUE(board.Drain(50).empty());
    EXPECT_TRUE(rig.view.mainEnabled);

    form4.TimeOutTime = 1000;
    // With nothing to send there is no wait, whatever TimeOutTime says: Show ends with the window
    // hidden before a single tick.
    form4.sendstr.clear();
    form4.Show();
    EXPECT_FALSE(form4.Visible());
    EXPECT_EQ(rig.view.calls.back(), "hide");
}

} // namespace
} // namespace brisel::test
