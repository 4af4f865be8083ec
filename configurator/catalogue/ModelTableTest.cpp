/*
 * Checks the catalogue's row order and contents, then the functions that search it or load a row
 * into a TCurrentDevice. Row indices are written out as literals, so inserting or moving a row
 * breaks expectations throughout. The selection tests fill control-table bytes by hand, select a
 * model, and read back the derived ID, speed, mode and Items. Within one test the same device is
 * often selected again, so later steps depend on the image and Items left by earlier ones.
 */
#include "catalogue/ModelTable.h"
#include "catalogue/maps/MapTestSupport.h"

#include <gtest/gtest.h>
#include <set>

using namespace tarvik;
using tarvik::maps::test::SameEntry;

TEST(ModelTable, HasNinetyOneRowsWithUniqueKeys)
{
    const auto& table = DXDeviceInfoTable();
    std::set<std::pair<int, int>> keys;
    for (const auto& row : table) {
        // insert().second is false for a repeated key. Lookups return the first matching row, so a
        // duplicate would make the later row unreachable by number.
        EXPECT_TRUE(keys.insert({row.modelno, row.protocol}).second) << row.name << " " << row.protocol;
        EXPECT_TRUE(row.protocol == 1 || row.protocol == 2) << row.name;
        // The row's index comes from pointer arithmetic, and the comparison is of addresses: a row
        // must point at the shared map itself, and an equal copy would fail.
        EXPECT_EQ(row.MemMapInfo, CatalogueMap(DeviceInfoMapName(static_cast<int>(&row - table.data()))).data());
    }
    EXPECT_EQ(table.size(), 91u);
    EXPECT_EQ(table[0].name, "Unknown");
    EXPECT_EQ(table[48].name, "XM540_W150");
    EXPECT_EQ(table[90].name, "#40917263");
    // Six consecutive rows share this name, so a name alone does not identify a row; their model
    // numbers must differ to pass the key check above.
    for (int i = 71; i <= 76; ++i)
        EXPECT_EQ(table[static_cast<size_t>(i)].name, "H54P-200-S500-RA");
}

TEST(ModelTable, CarriesFactoryDefaultsAndRangesByRowGroup)
{
    const auto& t = DXDeviceInfoTable();
    EXPECT_EQ(t[8].FactoryDefault.ID, 0);
    EXPECT_EQ(t[8].FactoryDefault.Baudrate, 0u);
    EXPECT_EQ(t[77].FactoryDefault.ID, 200);
    EXPECT_EQ(t[17].FactoryDefault.GoalPositionEx1.min, -28672);
    EXPECT_EQ(t[17].FactoryDefault.GoalTorque.max, 0);
    EXPECT_EQ(t[20].FactoryDefault.GoalTorque.min, -1023);
    EXPECT_EQ(t[30].FactoryDefault.GoalPositionEx1.max, 1048575);
    EXPECT_EQ(t[30].FactoryDefault.MovingSpeedEx.min, -350);
    EXPECT_EQ(t[9].FactoryDefault.MovingSpeedEx.max, 0);
    EXPECT_EQ(t[64].FactoryDefault.GoalPosition.min, -2047);
    EXPECT_EQ(t[64].FactoryDefault.GoalPosition.max, 2048);
    EXPECT_DOUBLE_EQ(t[62].FactoryDefault.MovingSpeed.EUConvGain, 0.0024968789013732834);
    EXPECT_EQ(t[72].FactoryDefault.MovingSpeedEx.min, -2147483647);
    // These two limits are zero in every row, whatever its group.
    for (const auto& row : t) {
        EXPECT_EQ(row.FactoryDefault.GoalPositionEx2.max, 0);
        EXPECT_EQ(row.FactoryDefault.GoalVelocity.min, 0);
    }
}

TEST(FindDeviceInfoRow, MatchesModelNumberAndProtocol)
{
    // Model 30 exists under both protocols and resolves to different rows, while 29 exists only
    // under protocol 1. Number 0 is a real key, giving each protocol's "Unknown" row rather than
    // -1.
    struct Case {
        uint16_t model;
        int protocol;
        int row;
    } cases[] = {
        {30, 1, 18},
        {30, 2, 19},
        {29, 2, -1},
        {29, 1, 17},
        {0, 1, 0},
        {0, 2, 1},
        {1180, 1, 52},
        {1180, 2, -1},
        {1170, 2, 53},
        {1170, 1, -1},
        {350, 2, 6},
        {350, 1, -1},
        {54024, 2, 54},
        {43289, 2, 76},
        {16437, 1, 89},
        {16437, 2, 90},
        {999, 1, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindDeviceInfoRow(c.model, c.protocol), c.row) << c.model << "/" << c.protocol;
}

TEST(FindDeviceInfoRowByModel, TakesANameInAnyCaseOrAModelNumber)
{
    // With protocol 0 the first row in table order wins, so "30" gives 18, not 19. "70000" does
    // not fit a uint16_t and must fail rather than wrap to 4464; "12x" must not be read as 12.
    struct Case {
        const char* model;
        int protocol;
        int row;
    } cases[] = {
        {"ax-12", 1, 2},
        {"AX-12", 0, 2},
        {"30", 2, 19},
        {"30", 0, 18},
        {"XL430-W250-T", 2, 27},
        {"XW540-T140", 2, -1},
        {"nothing", 0, -1},
        {"", 0, -1},
        {"70000", 0, -1},
        {"12x", 1, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindDeviceInfoRowByModel(c.model, c.protocol), c.row) << c.model << "/" << c.protocol;
}

TEST(CheckDeviceByHeader, ReadsIdAndSpeedAtTheRowsAddresses)
{
    THeaderIdentity id;
    // Model number 12 in little-endian order, firmware, ID 7, then speed index 1: 2000000 / (1 +
    // 1) = 1000000 bps.
    const uint8_t ax12[] = {12, 0, 0x18, 7, 1};
    EXPECT_EQ(CheckDeviceByHeader(ax12, sizeof ax12, 1, id), 2);
    EXPECT_EQ(id.name, "AX-12");
    EXPECT_EQ(id.id, 7);
    EXPECT_EQ(id.baudIndex, 1);
    EXPECT_EQ(id.baudrate, 1000000u);

    // 0xFC, 0x03 is 0x03FC = 1020. Four model information bytes and the firmware byte push the ID
    // to address 7 and the speed index to 8. Index 3 means 1000000 bps here, where the divided
    // formula would give 500000.
    const uint8_t xm430[] = {0xFC, 0x03, 0, 0, 0, 0, 44, 9, 3};
    EXPECT_EQ(CheckDeviceByHeader(xm430, sizeof xm430, 2, id), 43);
    EXPECT_EQ(id.name, "XM430-W350");
    EXPECT_EQ(id.id, 9);
    EXPECT_EQ(id.baudrate, 1000000u);

    THeaderIdentity untouched;
    untouched.name = "before";
    // 0x0539 = 1337 has no protocol 1 row, so the call must return before writing to its output.
    const uint8_t unknown[] = {0x39, 0x05, 0, 1, 1};
    EXPECT_EQ(CheckDeviceByHeader(unknown, sizeof unknown, 1, untouched), -1);
    EXPECT_EQ(untouched.name, "before");
}

TEST(SelectCurrentDevice, ClearedImageSelectsTheUnknownRowOfTheProtocol)
{
    TCurrentDevice device;
    // A non-zero byte far from the header shows that the whole image is cleared, not just the
    // identity fields.
    device.CtrlTable.Byte[100] = 5;
    ClearCurrentDevice(device, 1);
    EXPECT_EQ(device.DeviceInfo.name, "Unknown");
    EXPECT_EQ(device.DeviceInfo.protocol, 1);
    EXPECT_EQ(device.CtrlTable.Byte[100], 0);
    ClearCurrentDevice(device, 2);
    EXPECT_EQ(device.DeviceInfo.protocol, 2);
    EXPECT_EQ(device.DeviceInfo.DXBaudrateType, bdTypePRO);
}

TEST(SelectCurrentDevice, ForcedModelNumberIsWrittenAndANonMatchKeepsThePreviousRow)
{
    TCurrentDevice device;
    ASSERT_TRUE(SelectCurrentDevice(device, 2, 1020));
    EXPECT_EQ(device.CtrlTable.protocol2_ModelNumber(), 1020);
    EXPECT_EQ(device.DeviceInfo.name, "XM430-W350");
    // Model 29 has no protocol 2 row, so the result is false and DeviceInfo still describes the
    // XM430-W350 selected before.
    EXPECT_FALSE(SelectCurrentDevice(device, 2, 29));
    EXPECT_EQ(device.DeviceInfo.name, "XM430-W350");
}

TEST(SelectCurrentDevice, DerivesIdSpeedAndMode)
{
    TCurrentDevice device;
    device.CtrlTable.Byte[3] = 12;
    // 2000000 / (34 + 1) = 57142.86, expected as 57143: the speed is rounded, not truncated.
    device.CtrlTable.Byte[4] = 34;
    device.CtrlTable.setU16(8, 1023);
    ASSERT_TRUE(SelectCurrentDevice(device, 1, 113));
    EXPECT_EQ(device.ID, 12);
    EXPECT_EQ(device.Baudrate, 57143u);
    EXPECT_EQ(device.DXCtrlMode, mdJoint);
}

TEST(SelectCurrentDevice, MxPositionItemsFollowTheControlModeInTheDevicesOwnItems)
{
    const auto& catalogue = CatalogueMap(TMemMapName::MemMapMX28);
    // Taken by value before any selection, so the later comparison would reveal a write to the
    // shared map.
    const TMemMapInfo goalAsBuilt = catalogue[30];
    const double gain = goalAsBuilt.EUConvGain;
    TCurrentDevice device;
    // Both angle limits at 4095 select multi-turn mode; lowering the one at address 6 to 0 further
    // down brings back joint mode.
    device.CtrlTable.setU16(6, 4095);
    device.CtrlTable.setU16(8, 4095);
    ASSERT_TRUE(SelectCurrentDevice(device, 1, 29));
    EXPECT_EQ(device.DXCtrlMode, mdMultiTurn);
    // Refers to the vector, not its elements, so it stays valid when a later selection refills
    // Items, and the checks below see the current entries.
    const auto& items = device.Items;
    ASSERT_EQ(items.size(), catalogue.size());
    for (size_t address : {30u, 36u}) {
        EXPECT_EQ(items[address].EditType, edSint);
        EXPECT_EQ(items[address].MinValue, -28672);
        EXPECT_EQ(items[address].MaxValue, 28672);
        EXPECT_DOUBLE_EQ(items[address].EUConvGain, gain) << "a true reading after the change";
    }
    EXPECT_TRUE(SameEntry(catalogue[30], goalAsBuilt)) << "the catalogue is left as built";
    device.CtrlTable.setU16(6, 0);
    // Forced number 0 writes nothing: the image still holds 29 from the first call, so the same
    // row is selected again with the new limits.
    ASSERT_TRUE(SelectCurrentDevice(device, 1, 0));
    EXPECT_EQ(device.DXCtrlMode, mdJoint);
    EXPECT_EQ(items[30].MinValue, 0);
    EXPECT_EQ(items[36].MaxValue, 4095);

    // Torque mode on an MX-64 leaves its items as the previous selection of that map left them.
    device.CtrlTable.setU16(6, 4095);
    device.CtrlTable.setU16(8, 4095);
    ASSERT_TRUE(SelectCurrentDevice(device, 1, 310));
    EXPECT_EQ(device.Items.size(), CatalogueMap(TMemMapName::MemMapMX64).size());
    EXPECT_EQ(items[30].MinValue, -28672);
    // Both angle limits are still 4095, so a 1 here must take precedence over them for the mode to
    // become mdTorque. The range stays at -28672 to 28672 from the multi-turn selection before it.
    device.CtrlTable.Byte[70] = 1;
    ASSERT_TRUE(SelectCurrentDevice(device, 1, 310));
    EXPECT_EQ(device.DXCtrlMode, mdTorque);
    EXPECT_EQ(items[30].MinValue, -28672);
    EXPECT_EQ(items[36].MaxValue, 28672);

    // Another device of another map starts again from the catalogue.
    TCurrentDevice other;
    other.CtrlTable.setU16(6, 4095);
    other.CtrlTable.setU16(8, 4095);
    ASSERT_TRUE(SelectCurrentDevice(other, 1, 29));
    // The first selection left multi-turn limits in Items; moving to model 12 must replace them,
    // or entry 30 would still carry -28672.
    ASSERT_TRUE(SelectCurrentDevice(other, 1, 12));
    EXPECT_TRUE(SameEntry(other.Items[30], CatalogueMap(TMemMapName::MemMapAX)[30]));
}
