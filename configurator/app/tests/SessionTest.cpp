// Start-up, settings, protocol switch, indicators and shutdown.
#include "Fixture.h"

#include "settings/IniGT.h"

namespace tarvik::testing {
namespace {

// No settings file is written before create(), so these are the values the program starts with on
// its own.
TEST_F(Session, MissingSettingsFileGivesTheDefaults)
{
    TForm1& f = create();
    EXPECT_EQ(f.SpeedText(), "57143");
    EXPECT_EQ(f.TargetID(), 1);
    EXPECT_EQ(f.TimeOutOffset(), 50);
    EXPECT_EQ(f.AutoUpdateDelay(), 50);
    EXPECT_FALSE(f.AdvPing());
    EXPECT_FALSE(f.LeftPanel().sysWriteVisible);
    EXPECT_EQ(f.NORVAN_VER, 1);
    EXPECT_FALSE(f.OVER3M());
    EXPECT_EQ(f.SysMaxBaudrate(), 3000000u);
    EXPECT_FALSE(f.LeftPanel().enabled);
    // The protocol 1 table begins at 4000000, but without OVER3M the list starts at the 3000000
    // limit.
    EXPECT_EQ(f.SpeedList().first(), "3000000");
    EXPECT_EQ(f.SpeedList().last(), "7843");
    EXPECT_TRUE(f.Caption().startsWith("Tarvik Ver."));
    EXPECT_FALSE(f.Caption().endsWith(" [OVER3M]"));
    EXPECT_TRUE(f.Grid().RowCount() > 1) << "the grid is laid out for the Unknown row";
}

TEST_F(Session, GarbageSettingsKeepDefaultsAndProtocolSevenSelectsOne)
{
    // Unreadable numbers fall back one by one: BAUD and ID keep their defaults while ADVPING,
    // further down in the same section, still takes effect. An unknown protocol selects 1, and a
    // delay that is too long is cut to the limit.
    writeSettings("[SYS]\nBAUD=fast\nID=abc\nTIMEOUTOFFSET=-3x\nPROTOCOL VERSION=7\nINTERVALTIME=5000\nADVPING=1\n");
    TForm1& f = create();
    EXPECT_EQ(f.NORVAN_VER, 1);
    EXPECT_EQ(f.SpeedText(), "57143");
    EXPECT_EQ(f.TargetID(), 1);
    EXPECT_EQ(f.AutoUpdateDelay(), 1000) << "a delay of 5000 runs with 1000";
    EXPECT_TRUE(f.AdvPing());
}

TEST_F(Session, Over3mCaptionSpeedListsAndLimits)
{
    writeSettings("[SYS]\nOVER3M=1\nPROTOCOL VERSION=2\n");
    TForm1& f = create();
    EXPECT_EQ(f.NORVAN_VER, 2);
    EXPECT_TRUE(f.Caption().endsWith(" [OVER3M]"));
    // The list ends at the highest speed the protocol 2 table holds, 10500000, although OVER3M
    // raises the limit itself to 12000000.
    EXPECT_EQ(f.SpeedList().first(), "10500000");
    EXPECT_EQ(f.SysMaxBaudrate(), 12000000u);
    EXPECT_EQ(f.StatusPanel()[0], "PROTOCOL2");
    EXPECT_TRUE(f.LeftPanel().rebootVisible);
    EXPECT_EQ(f.Alarm()[7].hint, "Alart");
    EXPECT_FALSE(f.Alarm()[0].visible);

    // Switching at run time has to redo what start-up did for the protocol: speed list, limit,
    // status text, indicator hints and visibility, and the reboot button.
    EXPECT_TRUE(f.SelectProtocol(1));
    EXPECT_EQ(f.SpeedList().first(), "4000000");
    EXPECT_EQ(f.SysMaxBaudrate(), 3000000u) << "protocol 1 keeps the 3 Mbps limit with OVER3M";
    EXPECT_EQ(f.StatusPanel()[0], "");
    EXPECT_EQ(f.Alarm()[0].hint, "Over Voltage");
    EXPECT_TRUE(f.Alarm()[0].visible);
    EXPECT_FALSE(f.LeftPanel().rebootVisible);
}

TEST_F(Session, StatusWordLightsIndicatorsAndErrorText)
{
    TForm1& f = create();
    // The low byte is read in two ways: bit by bit for the eight indicators, and as a number for
    // the error text. 0x0007 lights indicators 0, 1 and 2 but gives one text. In 0x0104 the low
    // byte lights indicator 2, and the bit above it turns the communication LED red.
    struct Case {
        uint16_t status;
        int lit;
        QColor led;
        const char* text;
    } cases[] = {
        {0x0104, 2, colours::Red, "Data Range Error"},
        {0x0080, 7, colours::Lime, "-"},
        {0x0007, -1, colours::Lime, "Accrss Error"},
        {0x0002, 1, colours::Lime, "Instruction Eror"},
    };
    for (const Case& c : cases) {
        f.ShowDeviceStatus(c.status);
        for (int k = 0; k < 8; ++k)
            EXPECT_EQ(f.Alarm()[k].colour, (c.status >> k) & 1 ? colours::Red : colours::Maroon) << c.status << " " << k;
        // A lit of -1 marks the case with several indicators on, which the loop above has already
        // checked.
        if (c.lit >= 0) {
            EXPECT_EQ(f.Alarm()[c.lit].colour, colours::Red);
        }
        EXPECT_EQ(f.CommLedColour(), c.led);
        EXPECT_EQ(f.P2ErrorText(), c.text);
        EXPECT_TRUE(f.CommLedHint().endsWith("<P align=\"center\"></P>"));
    }
}

TEST_F(Session, SettingsAreWrittenBackAtShutdown)
{
    // ID, offset and interval are changed to values unlike the defaults of 1, 50 and 50, so a
    // setting that was not saved cannot pass by chance.
    ServoSim& s = sim({"AX-12:1:1:57143"});
    TForm1& f = create();
    open(s, 57143, 17);
    f.TargetIdChanged(42);
    f.SetAdvPing(true);
    f.SetAutoUpdateDelayMenu(7);
    f.FormClose();
    EXPECT_FALSE(f.comactive());
    // The file is read by a fresh reader after the close. Each number falls back to 0, so a
    // missing BAUD shows up even though 57143 is also the program's default.
    virelo::TIniGT ini(settingsFile.toStdString());
    EXPECT_EQ(ini.ReadInt("SYS", "COM", 0), s.number);
    EXPECT_EQ(ini.ReadInt("SYS", "BAUD", 0), 57143);
    EXPECT_EQ(ini.ReadInt("SYS", "ID", 0), 42);
    EXPECT_TRUE(ini.ReadBool("SYS", "ADVPING", false));
    EXPECT_EQ(ini.ReadInt("SYS", "TIMEOUTOFFSET", 0), 17);
    EXPECT_EQ(ini.ReadInt("SYS", "INTERVALTIME", 0), 7);
    EXPECT_EQ(ini.ReadInt("SYS", "PROTOCOL VERSION", 0), 1);
    // A setting that stayed unset must not appear in the file by being saved.
    EXPECT_FALSE(ini.Check("SYS", "SysWrite"));
}

// Failures nobody can prevent are told, once, in a box that names them.
TEST_F(Session, SettingsThatCannotBeSavedAndAFailedStepAreTold)
{
    settingsFile = root.path() + "/gone/TARVIK.INI"; // the store never makes a folder
    TForm1& f = create();
    // The exception is thrown inside a queued step, which runs later; it must end up in a box
    // instead of leaving the event loop, hence the wait.
    f.Steps.Queue([] { throw std::runtime_error("the map of model 99 is broken"); });
    ASSERT_TRUE(waitUntil([&] { return !platform.boxes.empty(); }, 10000));
    EXPECT_EQ(platform.boxes[0].text, "An operation failed: the map of model 99 is broken");
    EXPECT_EQ(platform.boxes[0].title, "WARNING");

    // Emptied so that the count below covers only what shutdown reports.
    platform.boxes.clear();
    f.FormClose();
    ASSERT_EQ(platform.boxes.size(), 1u);
    EXPECT_TRUE(platform.boxes[0].text.startsWith("The settings were not saved.\nUnable to write to " + settingsFile + ": "))
        << platform.boxes[0].text.toStdString();
    EXPECT_EQ(platform.boxes[0].title, "ERROR");
    // A second failure handed straight to the reporter adds no box, as the first one has already
    // been shown.
    const virelo::EIniGTWriteError again("Unable to write to " + settingsFile.toStdString() + ": again");
    f.SettingsNotSaved(again);
    EXPECT_EQ(platform.boxes.size(), 1u) << "said once a session";
}

TEST_F(Session, ChoosingV2WhileOpenClosesThePortFirst)
{
    ServoSim& s = sim({"AX-12:1:1:57143"});
    TForm1& f = create();
    open(s, 57143);
    // Puts a row in the list so that the protocol change has something to clear.
    f.ShowDeviceList({{"1", "AX-12", "57143"}});
    // The open port belongs to the old protocol's session, so the click must close it, forget the
    // current device and swap the model menu.
    f.ProtocolMenuClicked(2);
    EXPECT_FALSE(f.comactive());
    EXPECT_EQ(f.devid, 0u);
    EXPECT_EQ(f.NORVAN_VER, 2);
    EXPECT_TRUE(f.DeviceList().empty());
    EXPECT_TRUE(f.ModelMenu().contains("XM430-W350"));
    EXPECT_FALSE(f.ModelMenu().contains("AX-12"));
    // Choosing the protocol already in use succeeds without a message. Boxes are counted relative
    // to this point because the menu click may have shown some.
    const int before = static_cast<int>(platform.boxes.size());
    EXPECT_TRUE(f.SelectProtocol(2));
    EXPECT_EQ(static_cast<int>(platform.boxes.size()), before);
}

} // namespace
} // namespace tarvik::testing
