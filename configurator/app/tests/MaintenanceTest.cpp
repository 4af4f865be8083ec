// Factory reset, reboot and system write against servo-sim.
#include "Fixture.h"

#include "app/Maintenance.h"

namespace tarvik::testing {
namespace {

// Box texts are compared whole and in order, so a changed wording or an additional box fails the
// test.
const QString kOccupied = "Device is found with the same ID as the factory setting.\n\nDo you continue?";
const QString kResetConfirm = "Parameters are changed into the default.\n\n** Are you sure?";
const QString kRebootConfirm = "Press a device for reboot.\n\n** Are you sure?";
const QString kSysWriteConfirm = "Press a device for software reset.\n\n** Are you sure?";

// Adds the command object under test to the Session fixture. It works on the fixture's form, which
// must exist before a command is started.
class Maintenance : public Session {
protected:
    TMaintenance& commands()
    {
        // Each call replaces the previous object. A test that goes on with the same one uses the
        // maintenance member instead of calling this again.
        maintenance = std::make_unique<TMaintenance>(*form);
        return *maintenance;
    }
    // The command's exchanges and pauses run on; the window's thread does not wait for them.
    bool finished()
    {
        // False means the wait ran out with the command still busy, so callers assert the result
        // before they look at the outcome.
        return waitUntil([&] { return !maintenance->Busy(); });
    }
    void TearDown() override
    {
        // The object was built on *form, so it goes before the base class takes its own parts
        // down.
        maintenance.reset();
        Session::TearDown();
    }
    std::unique_ptr<TMaintenance> maintenance;
};

// The factory address is ID 1 at 1000000 bps. A device found there that is not the target brings
// the occupied question first and the usual confirmation second; a target that already sits there
// brings the confirmation alone.
TEST_F(Maintenance, FactoryResetChecksTheFactoryAddressFirst)
{
    struct Case {
        const char* name;
        QStringList devices;
        uint32_t speed;
        int target;
        // Replies for the boxes in order. With an empty queue a box counts as confirmed, as the
        // first two rows show by ending in a reset.
        std::deque<TMsgResult> answers;
        QStringList boxes;
        bool reset; // the device now sits at its factory address
    } cases[] = {
        {"lone AX-12 already at the factory address", {"AX-12:1:1:1000000"}, 1000000, 1, {}, {kResetConfirm}, true},
        {"lone AX-12 elsewhere", {"AX-12:1:5:57143"}, 57143, 5, {}, {kResetConfirm}, true},
        {"another device at the factory address, Cancel", {"AX-12:1:5:57143", "AX-12:1:1:1000000"}, 57143, 5, {TMsgResult::Cancel}, {kOccupied}, false},
        {"another device at the factory address, both confirmed", {"AX-12:1:5:57143", "AX-12:1:1:1000000"}, 57143, 5, {TMsgResult::Ok, TMsgResult::Ok}, {kOccupied, kResetConfirm}, true},
        {"confirmation refused", {"AX-12:1:5:57143"}, 57143, 5, {TMsgResult::Cancel}, {kResetConfirm}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture is set up once for the whole test, not for each row, so the simulators, the
        // form and the recorded boxes of the row before are dropped by hand.
        sims.clear();
        form.reset();
        platform.boxes.clear();
        ServoSim& s = sim(c.devices);
        TForm1& f = create();
        open(s, c.speed);
        f.TargetIdChanged(c.target);
        // No scan has run, so the list is filled by hand; this gives the reset an old row to
        // remove.
        f.ShowDeviceList({{QString::number(c.target), "AX-12", QString::number(c.speed)}});
        platform.answers = c.answers;
        commands().ActionDXResetExecute();
        ASSERT_TRUE(finished());
        EXPECT_EQ(platform.texts(), c.boxes);
        // The simulator names a device by protocol and ID, so target 5 becomes "1:5".
        const QString targetName = "1:" + QString::number(c.target);
        if (c.reset) {
            EXPECT_EQ(f.TargetID(), 1);
            EXPECT_EQ(f.COMUserBaudrate(), 1000000u);
            EXPECT_EQ(f.SpeedText(), "1000000");
            // the old row is gone; the fresh read lists the device as it is now
            EXPECT_EQ(f.DeviceList(), (std::vector<TDeviceListRow>{{"1", "AX-12", "1000000"}}));
            EXPECT_EQ(f.CurrentDevice.DeviceInfo.name, "AX-12");
            // Byte 3 is the ID, so a 1 here comes from the device after its reset and not from the
            // earlier target 5.
            EXPECT_EQ(f.CurrentDevice.CtrlTable.Byte[3], 1) << "the table was read again at the factory address";
            EXPECT_EQ(f.CommLedColour(), colours::Lime);
            // For a target that was at ID 1 from the start, the old name is also the new one and
            // still answers.
            if (c.target != 1) {
                EXPECT_EQ(s.control("get " + targetName + " 3"), "error: no device " + targetName)
                    << "the device left its old ID";
            }
        } else {
            // A refusal at either question must leave the form as it was, and the device must
            // still answer under its old ID.
            EXPECT_EQ(f.TargetID(), c.target);
            EXPECT_EQ(f.COMUserBaudrate(), c.speed);
            EXPECT_EQ(f.DeviceList().size(), 1u);
            EXPECT_EQ(s.control("get " + targetName + " 3"), "ok " + QString::number(c.target));
        }
    }
}

// The confirmation is accepted, so the command does run. Its failed exchange shows in the red
// indicator alone, with no second box, and the target and list are kept.
TEST_F(Maintenance, FactoryResetOfASilentDeviceOnlyShowsTheStatus)
{
    ServoSim& s = sim({"AX-12:1:5:57143"});
    TForm1& f = create();
    open(s, 57143);
    f.TargetIdChanged(5);
    f.ShowDeviceList({{"5", "AX-12", "57143"}});
    // Silenced after the port is open, so the failure belongs to the command and not to the
    // opening.
    ASSERT_EQ(s.control("silence 1:5"), "ok");
    commands().ActionDXResetExecute();
    ASSERT_TRUE(finished());
    EXPECT_EQ(platform.texts(), QStringList{kResetConfirm});
    EXPECT_EQ(f.CommLedColour(), colours::Red);
    EXPECT_EQ(f.TargetID(), 5);
    EXPECT_EQ(f.DeviceList().size(), 1u);
}

// The reset device restarts at its factory address while the window goes on; what the user
// does meanwhile ends the command there, and it never comes back to change what they did.
TEST_F(Maintenance, ANewerActionDuringTheRestartEndsTheFactoryReset)
{
    struct Case {
        const char* name;
        // What the user does during the pause; the two fields after it are the state this action
        // alone should leave.
        std::function<void(TForm1&)> act;
        int targetAfter;
        bool portOpen;
    } cases[] = {
        {"another ID typed", [](TForm1& f) { f.TargetIdChanged(3); }, 3, true},
        {"the port closed", [](TForm1& f) { f.PortToggleClicked(); }, 5, false},
        {"Read All pressed", [](TForm1& f) { f.ReadAll(); }, 5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sims.clear();
        form.reset();
        platform.boxes.clear();
        ServoSim& s = sim({"AX-12:1:5:57143"});
        TForm1& f = create();
        open(s, 57143);
        f.TargetIdChanged(5);
        f.ShowDeviceList({{"5", "AX-12", "57143"}});
        commands().ActionDXResetExecute();
        // At this stage the device has already been reset and the command is merely waiting, which
        // is the moment a user's action can cut in.
        ASSERT_TRUE(waitUntil([&] { return maintenance->Waiting() == TMaintenanceStage::ResetRestart; }));
        EXPECT_EQ(s.control("get 1:1 3"), "ok 1") << "the device took its factory address";
        c.act(f);
        // Checked with no wait in between: the action itself has to end the command, not a later
        // event.
        EXPECT_EQ(maintenance->Waiting(), TMaintenanceStage::Idle);
        // Waits out the restart pause and 200 ms more, so a pause that was still running would
        // have ended and moved the ID and speed to the factory values.
        waitUntil([] { return false; }, TMaintenance::kRestartMs + 200);
        // The row that pressed Read All may still be reading, and the checks below need its final
        // state.
        ASSERT_TRUE(waitUntil([&] { return !f.ReadingAll(); }));
        EXPECT_EQ(f.TargetID(), c.targetAfter);
        // The device is at 1000000 by now, but following it was the job of the command that was
        // ended.
        EXPECT_EQ(f.COMUserBaudrate(), 57143u) << "the speed stays the user's";
        EXPECT_EQ(f.DeviceList().size(), 1u);
        EXPECT_EQ(f.comactive(), c.portOpen);
        EXPECT_EQ(platform.texts(), QStringList{kResetConfirm});
    }
}

TEST_F(Maintenance, CommandsDoNothingWhileThePortIsClosed)
{
    sim({"XM430-W350:2:1:57600"});
    writeSettings("[SYS]\nPROTOCOL VERSION=2\n");
    TForm1& f = create();
    // A listed device is there to act on, so the closed port is what holds the commands back.
    f.ShowDeviceList({{"1", "XM430-W350", "57600"}});
    commands().ActionDXResetExecute();
    ASSERT_TRUE(finished());
    // Goes on with the object made above, which shows that a command turned away does not leave it
    // busy for the next.
    maintenance->ActionDXRebootExecute();
    ASSERT_TRUE(finished());
    maintenance->SysWriteButtonClick();
    ASSERT_TRUE(finished());
    // No box at all means the port is checked before the user is asked anything.
    EXPECT_TRUE(platform.boxes.empty());
    EXPECT_EQ(f.DeviceList().size(), 1u);
}

// The indicator and the result box judge different things. An answer from another ID is a good
// exchange, so the indicator is Lime, but it does not prove that the target rebooted, so the box
// says "Fail".
TEST_F(Maintenance, RebootSucceedsOnlyWhenTheTargetItselfAnswers)
{
    struct Case {
        const char* name;
        QString device;
        const char* control; // servo-sim control before the command
        std::deque<TMsgResult> answers;
        QStringList boxes;
        // Left empty where the command is cancelled, so the indicator is not checked there.
        std::optional<QColor> led;
    } cases[] = {
        {"answered by the target", "XM430-W350:2:1:57600", nullptr, {}, {kRebootConfirm, "Success"}, colours::Lime},
        // The second answer (the reboot's) comes from ID 2, though the exchange itself went well.
        {"answered by another ID", "XM430-W350:2:1:57600:corrupt=2/otherid", nullptr, {}, {kRebootConfirm, "Fail"}, colours::Lime},
        {"silent target", "XM430-W350:2:1:57600", "silence 2:1", {}, {kRebootConfirm, "Fail"}, colours::Red},
        {"cancelled", "XM430-W350:2:1:57600", nullptr, {TMsgResult::Cancel}, {kRebootConfirm}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sims.clear();
        form.reset();
        platform.boxes.clear();
        ServoSim& s = sim({c.device});
        writeSettings("[SYS]\nPROTOCOL VERSION=2\n");
        TForm1& f = create();
        open(s, 57600);
        f.TargetIdChanged(1);
        if (c.control) {
            ASSERT_EQ(s.control(c.control), "ok");
        }
        platform.answers = c.answers;
        commands().ActionDXRebootExecute();
        ASSERT_TRUE(finished());
        EXPECT_EQ(platform.texts(), c.boxes);
        if (c.led) {
            EXPECT_EQ(f.CommLedColour(), *c.led);
        }
        // The cancelled row has only its confirmation box and so no result title to check.
        if (c.boxes.size() > 1) {
            EXPECT_EQ(platform.boxes.back().title, c.boxes.back() == "Success" ? "INFORMATION" : "ERROR");
        }
    }
}

TEST_F(Maintenance, RebootStopsTheMonitoringFirst)
{
    ServoSim& s = sim({"XM430-W350:2:1:57600"});
    writeSettings("[SYS]\nPROTOCOL VERSION=2\n");
    TForm1& f = create();
    open(s, 57600);
    f.TargetIdChanged(1);
    f.ActionAutoUpdateStartExecute();
    // Monitoring does a Read All before its thread exists. Without this wait the reboot might find
    // no thread to stop.
    ASSERT_TRUE(waitUntil([&] { return f.AssignedMMThreadAutUpdate(); }));
    commands().ActionDXRebootExecute();
    ASSERT_TRUE(finished());
    EXPECT_FALSE(f.AssignedMMThreadAutUpdate());
    EXPECT_EQ(platform.texts(), (QStringList{kRebootConfirm, "Success"}));
}

// The device's reply as the library received it, with the range-error bit set.
VBUS_RxPacket_fn* gRealRxPacket = nullptr;
// Stands in for the bus library's receive function. That is a plain function pointer, which a
// capturing lambda cannot fill, so the real function is kept in the global above.
int32_t rxWithRangeError(uint64_t handle, uint8_t* buffer, int32_t size, int32_t* length, int32_t timeout, uint16_t* err)
{
    const int32_t r = gRealRxPacket(handle, buffer, size, length, timeout, err);
    // Changes a reply only if one was received and it is long enough to have a byte 4. In protocol
    // 1 that is the error byte, after two header bytes, the ID and the length, and 0x08 is its
    // range bit.
    if (r && *length >= 5)
        buffer[4] |= 0x08;
    return r;
}

TEST_F(Maintenance, SystemWriteEmptiesTheListOnceThePacketIsSent)
{
    struct Case {
        const char* name;
        QString device;
        int protocol;
        uint32_t speed;
        const char* control;
        bool rangeErrorReply;
        QStringList boxes;
        // Tied to sending and not to success: the row with the error bit ends in "Fail" and still
        // empties the list, while the silent target keeps it because no packet went out.
        bool listEmptied;
    } cases[] = {
        {"protocol 2, accepted", "XM430-W350:2:1:57600", 2, 57600, nullptr, false, {kSysWriteConfirm, "Success"}, true},
        {"protocol 1, accepted", "AX-12:1:1:1000000", 1, 1000000, nullptr, false, {kSysWriteConfirm, "Success"}, true},
        {"protocol 1, error bit 0x08", "AX-12:1:1:1000000", 1, 1000000, nullptr, true, {kSysWriteConfirm, "Fail"}, true},
        {"silent target: nothing is sent", "AX-12:1:1:1000000", 1, 1000000, "silence 1:1", false, {kSysWriteConfirm, "Fail"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sims.clear();
        form.reset();
        platform.boxes.clear();
        ServoSim& s = sim({c.device});
        // SysWrite=1 is what makes the button visible, and it has to be in the settings before the
        // form is created.
        writeSettings(QString("[SYS]\nPROTOCOL VERSION=%1\nSysWrite=1\n").arg(c.protocol));
        TForm1& f = create();
        EXPECT_TRUE(f.LeftPanel().sysWriteVisible);
        open(s, c.speed);
        f.TargetIdChanged(1);
        f.ShowDeviceList({{"1", "device", QString::number(c.speed)}});
        if (c.control) {
            ASSERT_EQ(s.control(c.control), "ok");
        }
        if (c.rangeErrorReply) {
            // The real function is saved before it is replaced, because the replacement calls it
            // for every reply.
            gRealRxPacket = f.Bus.RxPacket;
            f.Bus.RxPacket = rxWithRangeError;
        }
        commands().SysWriteButtonClick();
        ASSERT_TRUE(finished());
        EXPECT_EQ(platform.texts(), c.boxes);
        EXPECT_EQ(f.DeviceList().empty(), c.listEmptied);
    }
}

TEST_F(Maintenance, SystemWriteCancelledSendsNothing)
{
    ServoSim& s = sim({"AX-12:1:1:1000000"});
    TForm1& f = create();
    open(s, 1000000);
    f.TargetIdChanged(1);
    f.ShowDeviceList({{"1", "AX-12", "1000000"}});
    platform.answers = {TMsgResult::Cancel};
    commands().SysWriteButtonClick();
    ASSERT_TRUE(finished());
    EXPECT_EQ(platform.texts(), QStringList{kSysWriteConfirm});
    // A sent packet would have emptied the list, so the remaining row shows that none went out.
    EXPECT_EQ(f.DeviceList().size(), 1u);
}

} // namespace
} // namespace tarvik::testing
