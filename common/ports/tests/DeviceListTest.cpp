#include "ports/ComDevices.h"
#include "ports/PortList.h"
#include "PortsFixture.h"

#include <QFile>

using namespace virelo;

namespace {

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

TEST_F(DeviceList, EachDeviceGetsTheComNumbersThatReachIt)
{
    // Plain files stand in for device nodes: the port map only needs them to exist.
    const QString adapter = dir_.path() + "/ttyUSB-adapter";
    const QString modem = dir_.path() + "/ttyACM-modem";
    const QString lonely = dir_.path() + "/ttyUSB-lonely";
    for (const QString& node : { adapter, modem, lonely }) {
        QFile f(node);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(registerComPort(150, adapter.toStdString()));
    ASSERT_TRUE(registerComPort(151, adapter.toStdString()));
    ASSERT_TRUE(registerComPort(152, modem.toStdString()));
    Pty pty;
    ASSERT_FALSE(pty.path.empty());
    ASSERT_TRUE(registerComPort(200, pty.path));

    FixedSource source({ {
        { adapter.toStdString(), "Z310" },
        { lonely.toStdString(), "Nobody maps me" },
        { modem.toStdString(), "USB Modem (internal)" },
    } });
    tcomdevicelist list { { 99, "stale entry" } };
    ASSERT_EQ(GetComDeviceList(list, source), 5);
    EXPECT_EQ(list[0].com, 150);
    EXPECT_EQ(list[0].devicename, "Z310");
    EXPECT_EQ(list[1].com, 151);
    EXPECT_EQ(list[2].com, -1);
    EXPECT_EQ(list[2].devicename, "Nobody maps me");
    EXPECT_EQ(list[3].com, 152);
    EXPECT_EQ(list[3].devicename, "USB Modem (internal)");
    EXPECT_EQ(list[4].com, 200);
    EXPECT_EQ(list[4].devicename, "Pseudo terminal");
}

TEST_F(DeviceList, UnusableSourceReturnsZeroAndLeavesTheListAlone)
{
    FixedSource broken(std::nullopt);
    tcomdevicelist list { { 3, "kept" } };
    EXPECT_EQ(GetComDeviceList(list, broken), 0);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].devicename, "kept");
}

TEST_F(DeviceList, RegisteredPtyIsOfferedUntilItIsRemoved)
{
    Pty pty;
    ASSERT_FALSE(pty.path.empty());
    auto source = MakeSystemDeviceSource();
    ASSERT_TRUE(registerComPort(201, pty.path));

    const TPortList withPty = ReadPortList(TPortListStyle::Configurator, *source);
    const int row = IndexOfPort(withPty, "COM201");
    ASSERT_GE(row, 0);
    EXPECT_EQ(withPty.rows[static_cast<size_t>(row)].device, "Pseudo terminal");

    ASSERT_TRUE(unregisterComPort(201));
    const TPortList without = ReadPortList(TPortListStyle::Terminal, *source);
    EXPECT_EQ(IndexOfPort(without, "COM201"), -1);
    EXPECT_EQ(without.rows.back().name, "TELNET");
}

TEST_F(DeviceList, RealUdevOfThisMachineCanBeEnumerated)
{
    auto source = MakeSystemDeviceSource();
    const auto devices = source->Enumerate();
    ASSERT_TRUE(devices.has_value());
    for (const TTtyDevice& d : *devices) {
        EXPECT_EQ(d.devNode.rfind("/dev/", 0), 0u) << d.devNode;
        EXPECT_FALSE(d.description.isEmpty());
    }
    tcomdevicelist list;
    const int count = GetComDeviceList(list, *source);
    EXPECT_EQ(count, static_cast<int>(list.size()));
}
