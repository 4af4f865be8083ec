// Read All when the device's table is shorter than the model shown or its answer is spoilt, a
// device whose ID changes while it is monitored, and another device chosen while monitoring.
#include "Fixture.h"

namespace tarvik::testing {
namespace {

TEST_F(Session, ReadAllFallsBackToTheDevicesOwnRow)
{
    // One bus, one device per protocol, both ID 1 at 1000000.
    ServoSim& s = sim({"AX-12:1:1:1000000", "XL-320:2:1:1000000"});
    TForm1& f = create();
    const struct {
        int protocol;
        const char* chosen; // the model laid out by hand before the read
        const char* fault;  // a servo-sim control before the read, or none
        const char* device; // the row Read All ends with
    } cases[] = {
        {1, "MX-28", nullptr, "AX-12"},       // a longer table: the device answers with a range error
        {1, "AX-12", "garbage 1:1", "AX-12"}, // a spoilt answer: read again with the image's model
        {2, "XM430-W350", nullptr, "XL-320"},
        {2, "XL-320", "garbage 2:1", "XL-320"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.chosen) + (c.fault ? " after " + std::string(c.fault) : std::string()));
        ASSERT_TRUE(f.SelectProtocol(c.protocol));
        if (!f.comactive()) {
            open(s, 1000000);
        }
        f.TargetIdChanged(1);
        f.DevicelistColumnClear();
        f.ModelMenuChosen(c.chosen);
        ASSERT_EQ(f.CurrentDevice.DeviceInfo.name, c.chosen);
        if (c.fault) {
            ASSERT_EQ(s.control(c.fault), "ok");
        }
        f.ActionReadAllExecute();
        EXPECT_EQ(f.CurrentDevice.DeviceInfo.name, c.device);
        const int idRow = rowOf(f.CurrentDevice.DeviceInfo.address_id);
        ASSERT_GT(idRow, 0);
        EXPECT_EQ(f.Grid().Cell(2, idRow), "1");
        EXPECT_TRUE(f.DoEdit);
        EXPECT_EQ(f.CommLedColour(), colours::Lime);
        ASSERT_EQ(f.DeviceList().size(), 1u);
        EXPECT_EQ(f.DeviceList()[0], (TDeviceListRow{"1", c.device, "1000000"}));
    }
}

TEST_F(Session, AnIdWrittenWhileMonitoringMovesTheTargetAndMonitoringGoesOn)
{
    ServoSim& s = sim({"AX-12:1:1:1000000"});
    TForm1& f = create();
    open(s, 1000000);
    ASSERT_TRUE(startMonitoring(1));

    // the user writes a new ID into the ID register while the table updates (the read at the
    // start listed the device under its old ID)
    f.DevicelistColumnClear();
    const int idRow = rowOf(3);
    ASSERT_GT(idRow, 0);
    ASSERT_TRUE(f.CanEditCell(2, idRow));
    ASSERT_TRUE(f.BeginEdit(idRow).has_value());
    f.EndEdit(QStringLiteral("5"));
    EXPECT_EQ(s.control("get 1:5 3"), "ok 5");
    EXPECT_EQ(f.TargetID(), 5);
    ASSERT_EQ(f.DeviceList().size(), 1u) << "the write lists the device under its new ID";
    EXPECT_EQ(f.DeviceList()[0], (TDeviceListRow{"5", "AX-12", "1000000"}));

    // monitoring reads the device under its new ID and never touches the list
    f.DevicelistColumnClear();
    ASSERT_EQ(s.control("set 1:5 25 1"), "ok");
    EXPECT_TRUE(waitUntil([&] { return f.Grid().Cell(2, rowOf(25)).startsWith("1 "); }));
    EXPECT_TRUE(f.AssignedMMThreadAutUpdate());
    EXPECT_TRUE(f.LeftPanel().autoUpdateDown);
    EXPECT_EQ(f.TargetID(), 5);
    EXPECT_EQ(f.Grid().Cell(2, idRow), "5");
    EXPECT_TRUE(f.DeviceList().empty());
    // the lamp is yellow while a read is under way, lime once it has succeeded
    EXPECT_TRUE(waitUntil([&] { return f.CommLedColour() == colours::Lime; }));
    f.ActionAutoUpdateStopExecute();
}

TEST_F(Session, SelectingAnotherDeviceWhileMonitoringResumesOnIt)
{
    ServoSim& s = sim({"AX-12:1:1:1000000", "MX-28:1:3:57143"});
    TForm1& f = create();
    open(s, 1000000);
    ASSERT_TRUE(startMonitoring(1));
    f.ShowDeviceList({{"1", "AX-12", "1000000"}, {"3", "MX-28", "57143"}, {"9", "AX-12", "57143"}});

    f.DeviceListSelect(1);
    ASSERT_TRUE(waitUntil([&] { return !f.ReadingAll(); }));
    EXPECT_EQ(f.TargetID(), 3);
    EXPECT_EQ(f.COMUserBaudrate(), 57143u);
    EXPECT_EQ(f.CurrentDevice.DeviceInfo.name, "MX-28");
    ASSERT_TRUE(f.AssignedMMThreadAutUpdate()) << "monitoring runs again";
    EXPECT_TRUE(f.LeftPanel().autoUpdateDown);
    ASSERT_EQ(s.control("set 1:3 25 1"), "ok");
    EXPECT_TRUE(waitUntil([&] { return f.Grid().Cell(2, rowOf(25)).startsWith("1 "); })) << "and reads the new device";

    // nobody answers as ID 9: the row goes, and monitoring still resumes
    f.DeviceListSelect(2);
    ASSERT_TRUE(waitUntil([&] { return !f.ReadingAll(); }));
    EXPECT_EQ(f.DeviceList().size(), 2u);
    EXPECT_EQ(platform.count(TSound::Beep), 1);
    EXPECT_TRUE(f.AssignedMMThreadAutUpdate());
    EXPECT_TRUE(platform.boxes.empty()) << platform.texts().join('|').toStdString();
    f.ActionAutoUpdateStopExecute();
}

} // namespace
} // namespace tarvik::testing
