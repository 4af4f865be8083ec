// The RS-485 terminator item of the left panel's pop-up menu on the maker's boards, and the
// port's release notice when the program shuts down with the port open.
#include "ChannelPeer.h"

namespace tarvik::testing {
namespace {

TEST_F(Session, TerminatorItemFollowsTheBoardBehindTheSelectedPort)
{
    // Three FTDI adapters (COM63..COM65 by the fixed port map): a Z310, a Z420 and a plain one.
    const QString sys = root.path() + "/sys";
    ftdiPort(sys, "ttyUSB30", 1, 1, 4);
    ftdiPort(sys, "ttyUSB31", 1, 1, 5);
    ftdiPort(sys, "ttyUSB32", 1, 1, 6);
    ftdiBackend.devices = {{1, 4, "Z310"}, {1, 5, "Z420"}, {1, 6, "FT232R USB UART"}};
    useFixtureSysfs(sys);
    ServoSim& s = sim({"AX-12:1:1:57143"});
    TForm1& f = create();
    EXPECT_TRUE(f.TerminatorAvailable());

    const struct {
        int com;
        uint8_t pins; // the CBUS levels the board reads back
        virelo::TIFType type;
        const char* caption;
        bool checked;
        const char* switchOff; // what a click writes: the item was checked, so it switches off
        const char* switchOn;
    } cases[] = {
        {63, 0x08, virelo::dxcIF_Z310, "Enable RS485 Terminator (Z310)", true, "bitmode 80 20", "bitmode 88 20"},
        {64, 0x02, virelo::dxcIF_Z420, "Enable RS485 Terminator (Z420)", true, "bitmode 20 20", "bitmode 22 20"},
        {64, 0x00, virelo::dxcIF_Z420, "Enable RS485 Terminator (Z420)", false, nullptr, nullptr},
        {65, 0xFF, virelo::dxIF_ETC, nullptr, false, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.com);
        f.ShowPorts({{QString("COM%1").arg(c.com), "FTDI", c.com}});
        f.SelectPort(0);
        ftdiBackend.pins = c.pins;
        f.UpdatePopupZ310Term(); // the menu opens
        EXPECT_EQ(f.SelectedPortNumber(), c.com);
        EXPECT_EQ(f.IFType(), c.type);
        EXPECT_TRUE(f.TerminatorEnabled());
        EXPECT_EQ(f.TerminatorVisible(), c.caption != nullptr);
        if (!c.caption)
            continue;
        EXPECT_EQ(f.TerminatorCaption(), c.caption);
        EXPECT_EQ(f.TerminatorChecked(), c.checked);
        if (!c.switchOff)
            continue;
        ftdiBackend.calls.clear();
        f.TerminatorClicked();
        EXPECT_FALSE(f.TerminatorChecked());
        f.TerminatorClicked();
        EXPECT_TRUE(f.TerminatorChecked());
        const std::vector<std::string> written(ftdiBackend.calls.begin(), ftdiBackend.calls.end());
        EXPECT_NE(std::find(written.begin(), written.end(), c.switchOff), written.end());
        EXPECT_NE(std::find(written.begin(), written.end(), c.switchOn), written.end());
        EXPECT_LT(std::find(written.begin(), written.end(), c.switchOff), std::find(written.begin(), written.end(), c.switchOn));
    }
    EXPECT_EQ(platform.count(TSound::Beep), 0);

    // The Z310 again, then a port open: the item is disabled and a click only beeps.
    f.ShowPorts({{"COM63", "FTDI", 63}});
    f.SelectPort(0);
    f.UpdatePopupZ310Term();
    ASSERT_EQ(f.IFType(), virelo::dxcIF_Z310);
    const bool checked = f.TerminatorChecked();
    open(s, 57143);
    f.UpdatePopupZ310Term();
    EXPECT_FALSE(f.TerminatorEnabled());
    ftdiBackend.calls.clear();
    f.TerminatorClicked();
    EXPECT_EQ(platform.count(TSound::Beep), 1);
    EXPECT_TRUE(ftdiBackend.calls.empty()) << "the board is left alone while a port is open";
    EXPECT_EQ(f.TerminatorChecked(), checked);
}

TEST_F(Session, ShuttingDownWithThePortOpenTellsTheTerminalItIsFree)
{
    ServoSim& s = sim({"AX-12:1:1:57143"});
    ChannelWatcher watcher;
    ASSERT_TRUE(watcher.running());
    TForm1& f = create();
    open(s, 57143);
    ASSERT_TRUE(watcher.heard(0, s.com));
    f.FormClose();
    EXPECT_FALSE(f.comactive());
    EXPECT_TRUE(watcher.heard(1, s.com)) << "the release notice reaches the other process";
}

} // namespace
} // namespace tarvik::testing
