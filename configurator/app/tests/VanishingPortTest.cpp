// The adapter pulled while a scan runs or a cell editor is open.
#include "Fixture.h"

#include <thread>

namespace tarvik::testing {
namespace {

// Gives the tests a port that disappears and returns under a running form. Both helpers change the
// simulator first and then notify the form, which acts on it later, so each waits for the visible
// result.
class VanishingPort : public Session {
protected:
    // Pulls the simulated adapter and waits for the device-change step to close the port.
    void pull(ServoSim& s)
    {
        ASSERT_EQ(s.control("unplug"), "ok");
        form->DeviceChangeNotification();
        ASSERT_TRUE(waitUntil([&] { return !form->PortButtonDown(); }, 20000));
        EXPECT_EQ(form->StatusText(), QString("[Device] COM%1 Close").arg(s.number));
        EXPECT_FALSE(form->comactive());
    }
    void plugBackAndOpen(ServoSim& s)
    {
        ASSERT_EQ(s.control("replug"), "ok");
        form->DeviceChangeNotification();
        // The index is tested before the cast, as -1 turned into size_t would read far outside the
        // list. The port is matched by number because its position may change when the list is
        // refilled.
        ASSERT_TRUE(waitUntil([&] { return form->PortIndex() >= 0 && form->PortEntries()[static_cast<size_t>(form->PortIndex())].number == s.number; }));
        form->PortOpen();
        ASSERT_TRUE(form->comactive());
    }
};

TEST_F(VanishingPort, MidScanTheScanEndsWithThePort)
{
    ServoSim& s = sim({"AX-12:1:1:57143"});
    TForm1& f = create();
    open(s, 57143, 20);
    platform.answers = {TMsgResult::No};
    f.ScanToggleClicked(true);
    ASSERT_TRUE(waitUntil([&] { return !f.DeviceList().empty(); })); // the thread goes on pinging
    pull(s);
    // Nobody clicked the scan button: closing the port alone must end the thread and reset the
    // panel.
    EXPECT_EQ(f.MMThreadScan, nullptr);
    EXPECT_FALSE(f.LeftPanel().scanDown);
    EXPECT_EQ(f.LeftPanel().scanCaption, "Scan Start");
    EXPECT_TRUE(f.SpeedBoxEnabled());
    EXPECT_TRUE(f.PortBoxEnabled());
    plugBackAndOpen(s);
}

TEST_F(VanishingPort, MidEditTheEditorLetsGoAndNothingIsWritten)
{
    ServoSim& s = sim({"AX-12:1:1:57143"});
    TForm1& f = create();
    open(s, 57143, 20);
    f.TargetIdChanged(1);
    f.ActionReadAllExecute();
    const int goal = rowOf(30);
    ASSERT_GT(goal, 0);
    // Asks the simulator itself for address 30 of protocol 1, ID 1, as the reference for the
    // comparison at the end.
    const QString before = s.control("get 1:1 30");
    ASSERT_TRUE(f.CanEditCell(2, goal));
    ASSERT_TRUE(f.BeginEdit(goal).has_value());
    ASSERT_TRUE(f.EditorOpen());
    // Serves as the connection's context: when it is destroyed at the end of the test, the
    // connection goes too, so a later signal cannot write to endRequested.
    QObject listening;
    bool endRequested = false;
    QObject::connect(&f, &TForm1::EditorEndRequested, &listening, [&] { endRequested = true; });

    pull(s);
    EXPECT_TRUE(endRequested) << "the grid is told to close its editor";
    EXPECT_FALSE(f.EditorOpen());
    // Letting the editor go must leave the bus lock free, and the late commit below must not take
    // it and keep it.
    EXPECT_TRUE(busLockFree());
    // a commit that arrives after all writes nothing
    f.EndEdit(QStringLiteral("100"));
    EXPECT_TRUE(busLockFree());
    EXPECT_FALSE(f.CanEditCell(2, goal)) << "no editing with the port closed";

    plugBackAndOpen(s);
    EXPECT_EQ(s.control("get 1:1 30"), before);
}

} // namespace
} // namespace tarvik::testing
