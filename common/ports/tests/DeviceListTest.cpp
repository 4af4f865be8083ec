/*
 * Checks how devices, COM numbers and the offered port list fit together, using links registered
 * in a private ports folder. Fixed sources give known devices for the numbering rules, while the
 * last two tests ask the system's own source. The tests register names through the port map, read
 * the devices with GetComDeviceList and, in most cases, compare the result with what ReadPortList
 * offers.
 */
#include "ports/ComDevices.h"
#include "ports/PortList.h"
#include "PortsFixture.h"

#include <QFile>

using namespace virelo;

namespace {

// Returns the same answer on each call, so one source can serve several reads in a test. A nullopt
// stands for an enumeration that failed.
class FixedSource : public TDeviceSource {
public:
    explicit FixedSource(std::optional<std::vector<TTtyDevice>> devices)
        : devices_(std::move(devices))
    {
    }
    std::optional<std::vector<TTtyDevice>> Enumerate() override { return devices_; }

private:
    std::optional<std::vector<TTtyDevice>> devices_;
};

using DeviceList = PortsFolderTest;

} // namespace

TEST_F(DeviceList, EachDeviceGetsOneComNameHoweverManyReachIt)
{
    // Plain files stand in for device nodes: the port map only needs them to exist.
    const QString adapter = dir_.path() + "/ttyUSB-adapter";
    const QString modem = dir_.path() + "/ttyACM-modem";
    const QString lonely = dir_.path() + "/ttyUSB-lonely";
    for (const QString& node : {adapter, modem, lonely}) {
        QFile f(node);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // The higher number is registered first to show that the order of registration does not
    // matter: the port map walks the numbers upwards, so 150 wins over 151.
    ASSERT_TRUE(registerComPort(151, adapter.toStdString()));
    ASSERT_TRUE(registerComPort(150, adapter.toStdString()));
    ASSERT_TRUE(registerComPort(152, modem.toStdString()));
    Pty pty;
    ASSERT_FALSE(pty.path.empty());
    ASSERT_TRUE(registerComPort(201, pty.path));
    ASSERT_TRUE(registerComPort(200, pty.path));
    // A link through another path to the same pty is still the same device.
    const QString alias = dir_.path() + "/pty-alias";
    // The port map compares canonical paths, so COM202, which goes through this link, falls
    // together with 200 and 201.
    ASSERT_EQ(::symlink(pty.path.c_str(), alias.toLocal8Bit().constData()), 0);
    ASSERT_TRUE(registerComPort(202, alias.toStdString()));

    FixedSource source({{
        {adapter.toStdString(), "Z310"},
        {lonely.toStdString(), "Nobody maps me"},
        {modem.toStdString(), "USB Modem (internal)"},
    }});
    // The old entry must be gone afterwards: a successful read replaces the content of the list.
    tcomdevicelist list{{99, "stale entry"}};
    // Three devices from the source plus one pty, which the source does not know and which is
    // found through its registered names.
    ASSERT_EQ(GetComDeviceList(list, source), 4);
    const struct {
        int com;
        const char* name;
    } expected[] = {
        {150, "Z310"},
        {-1, "Nobody maps me"},
        {152, "USB Modem (internal)"},
        {200, "Pseudo terminal"},
    };
    // Source devices keep the order of the source, and the pty follows them. A device that no name
    // reaches stays in the list with -1.
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(list[i].com, expected[i].com) << i;
        EXPECT_EQ(list[i].devicename, expected[i].name) << i;
    }

    // So the list offers each device once, and the other names are not offered.
    const TPortList offered = ReadPortList(TPortListStyle::Terminal, source);
    QStringList names;
    for (const TPortRow& row : offered.rows)
        names << row.name;
    // COM151, COM201 and COM202 are still system port names, but no device carries their numbers,
    // so their rows go. Real ports of this machine drop out the same way, since the fixed source
    // does not report them.
    EXPECT_EQ(names, (QStringList{"COM150", "COM152", "COM200", "TELNET"}));
}

TEST_F(DeviceList, APortsFolderEntryHidesTheFixedNameOfItsDevice)
{
    // A device of this machine under the fixed convention, if it has one.
    int fixed = 0;
    // The ports folder is still empty here, so a number up to 96 can only come from the fixed
    // convention.
    for (const int n : existingComPorts())
        if (n <= 96) {
            fixed = n;
            break;
        }
    if (fixed == 0)
        GTEST_SKIP() << "no serial device under a fixed COM name on this machine";
    // Taken before COM240 is registered, as the path behind the fixed name.
    const std::string device = comDevicePath(fixed);
    FixedSource source({{{device, "Communications Port"}}});
    tcomdevicelist list;
    ASSERT_EQ(GetComDeviceList(list, source), 1);
    EXPECT_EQ(list[0].com, fixed);

    // A link wins over a convention name even though its number is higher.
    ASSERT_TRUE(registerComPort(240, device));
    ASSERT_EQ(GetComDeviceList(list, source), 1);
    EXPECT_EQ(list[0].com, 240);
    EXPECT_EQ(comNumberOfDevice(device), 240);
    const TPortList offered = ReadPortList(TPortListStyle::Configurator, source);
    // The fixed name still exists in the port map, but the device now carries 240, so the row for
    // the fixed number finds no device.
    EXPECT_EQ(IndexOfPort(offered, QString::fromStdString(comName(fixed))), -1);
    EXPECT_GE(IndexOfPort(offered, "COM240"), 0);
}

// A failed enumeration must not wipe what the caller already has.
TEST_F(DeviceList, UnusableSourceReturnsZeroAndLeavesTheListAlone)
{
    FixedSource broken(std::nullopt);
    tcomdevicelist list{{3, "kept"}};
    EXPECT_EQ(GetComDeviceList(list, broken), 0);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].devicename, "kept");
}

// The pty object has to outlive the reads, since closing it removes the device that the link leads
// to.
TEST_F(DeviceList, RegisteredPtyIsOfferedUntilItIsRemoved)
{
    Pty pty;
    ASSERT_FALSE(pty.path.empty());
    auto source = MakeSystemDeviceSource();
    ASSERT_TRUE(registerComPort(201, pty.path));

    const TPortList withPty = ReadPortList(TPortListStyle::Configurator, *source);
    const int row = IndexOfPort(withPty, "COM201");
    // Fatal on failure, because the row is used as an index next.
    ASSERT_GE(row, 0);
    EXPECT_EQ(withPty.rows[static_cast<size_t>(row)].device, "Pseudo terminal");

    // 201 lies outside the fixed ranges, so without its link the name leads to no device at all.
    ASSERT_TRUE(unregisterComPort(201));
    const TPortList without = ReadPortList(TPortListStyle::Terminal, *source);
    EXPECT_EQ(IndexOfPort(without, "COM201"), -1);
    EXPECT_EQ(without.rows.back().name, "TELNET");
}

// What is expected depends on the machine: the source is enumerated once and that result is
// compared with the list, so the test also holds with no serial device.
TEST_F(DeviceList, EveryDeviceOfThisMachineIsListedOnceUnderItsComNumber)
{
    auto source = MakeSystemDeviceSource();
    const auto devices = source->Enumerate();
    ASSERT_TRUE(devices.has_value());
    for (const TTtyDevice& d : *devices) {
        EXPECT_EQ(d.devNode.rfind("/dev/", 0), 0u) << d.devNode;
        EXPECT_FALSE(d.description.isEmpty());
    }
    // Compares by position, as the list keeps the order of the source. A failed ASSERT in here
    // leaves only the lambda, not the test.
    const auto check = [&](const tcomdevicelist& list) {
        for (size_t i = 0; i < devices->size(); ++i) {
            const TTtyDevice& d = (*devices)[i];
            SCOPED_TRACE(d.devNode);
            // Guards the indexing below when the list is shorter than expected.
            ASSERT_LT(i, list.size());
            EXPECT_EQ(list[i].devicename, d.description);
            EXPECT_EQ(list[i].com, comNumberOfDevice(d.devNode).value_or(-1));
        }
    };
    // The private ports folder is empty: the devices of the system and nothing else.
    tcomdevicelist list;
    GetComDeviceList(list, *source);
    EXPECT_EQ(list.size(), devices->size());
    check(list);

    // A registered pty comes after them.
    Pty pty;
    ASSERT_FALSE(pty.path.empty());
    ASSERT_TRUE(registerComPort(203, pty.path));
    GetComDeviceList(list, *source);
    ASSERT_EQ(list.size(), devices->size() + 1);
    check(list);
    EXPECT_EQ(list.back().com, 203);
    EXPECT_EQ(list.back().devicename, "Pseudo terminal");
}
