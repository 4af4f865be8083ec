// The scan's walk down the speed table: the progress over a long walk, and protocol 2 with the
// speeds above 3 Mbps.
#include "Fixture.h"
#include "app/Scan.h"

#include <map>

namespace tarvik::testing {
namespace {

// A broadcast nobody answers, at once: a walk over hundreds of speeds costs no bus time.
int32_t silentBroadcast(uint64_t, int32_t* count, uint8_t*, uint16_t* err)
{
    *count = 0;
    *err = 0;
    // The call reports success with a count of zero, so the scan sees a quiet bus and not a failed
    // transfer.
    return 1;
}

TEST_F(Session, ProgressReachesHundredAtTheSlowestSpeed)
{
    ServoSim& s = sim({"AX-12:1:1:57143"});
    writeSettings("[SYS]\nADVPING=1\n");
    TForm1& f = create();
    open(s, 57143);
    // The replacement goes in after the port is open and before the scan starts, so every
    // broadcast of the walk uses it.
    f.Bus.Ping2 = silentBroadcast;
    // Sorted from fast to slow, the map iterates in the order of the walk, and later changes at
    // one speed overwrite earlier ones.
    std::map<uint32_t, int, std::greater<>> progressAt; // the progress each speed ended with
    // The form outlives this function, but the lambda refers to locals. Declared after the map,
    // this object is destroyed before it and takes the connection along, so no late signal reaches
    // a dead map.
    const QObject listening;
    QObject::connect(&f, &TForm1::Changed, &listening, [&] {
        // When the scan ends, the progress returns to 0; without this condition that would
        // overwrite the 100 of the last speed.
        if (f.MMThreadScan)
            progressAt[f.COMUserBaudrate()] = f.Progress();
    });
    // No starts the walk at the current speed, 57143, instead of the top.
    platform.answers = {TMsgResult::No};
    f.ScanToggleClicked(true);
    ASSERT_TRUE(waitUntil([&] { return f.MMThreadScan == nullptr; })) << "the walk ends by itself";

    // The speeds are 2000000 / (n + 1): n = 34 gives 57143 and n = 254 gives 7843, and 34 to 254
    // are 221 values.
    ASSERT_EQ(progressAt.size(), 221u) << "57143 down to 7843";
    EXPECT_EQ(progressAt.begin()->first, 57143u);
    EXPECT_EQ(progressAt.rbegin()->first, 7843u);
    EXPECT_EQ(progressAt.rbegin()->second, 100);
    // Starting below zero lets the first speed have a progress of 0.
    int last = -1;
    for (const auto& [speed, progress] : progressAt) {
        EXPECT_GE(progress, last) << speed;
        last = progress;
    }
    // the end of the walk is a Scan Stop
    EXPECT_EQ(f.Progress(), 0);
    EXPECT_FALSE(f.LeftPanel().scanDown);
    EXPECT_EQ(f.LeftPanel().scanCaption, "Scan Start");
    EXPECT_TRUE(f.LeftPanel().readAllEnabled && f.LeftPanel().autoUpdateEnabled && f.SpeedBoxEnabled());
    EXPECT_EQ(platform.boxes.size(), 1u) << "only the question";
}

TEST_F(Session, SpeedListsAndLimitsByProtocolAndOver3m)
{
    const QStringList p1 = {"3000000", "2500000", "2250000", "2000000", "1500000", "1000000", "500000", "400000",
                            "250000", "200000", "125000", "117647", "115200", "100000", "80000", "62500", "57600", "57143", "50000",
                            "40000", "38462", "38400", "25000", "20000", "12500", "10000", "9600", "8000", "7843"};
    const QStringList p2 = {"3000000", "2000000", "1000000", "115200", "57600", "9600"};
    // The list and the limit are separate rules. Over 3M, protocol 1 lists 4000000 while its limit
    // stays 3000000, and protocol 2 has a limit of 12000000 above its fastest entry, 10500000.
    const struct {
        bool over3m;
        int protocol;
        QStringList list;
        uint32_t limit;
    } cases[] = {
        {false, 1, p1, 3000000},
        {true, 1, QStringList({"4000000", "3500000"}) + p1, 3000000},
        {false, 2, p2, 3000000},
        {true, 2, QStringList({"10500000", "4500000", "4000000"}) + p2, 12000000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString("protocol %1 over3m %2").arg(c.protocol).arg(c.over3m ? 1 : 0).toStdString());
        writeSettings(QString("[SYS]\nOVER3M=%1\nPROTOCOL VERSION=%2\n").arg(c.over3m ? 1 : 0).arg(c.protocol));
        TForm1& f = create();
        EXPECT_EQ(f.SpeedList(), c.list);
        EXPECT_EQ(f.SysMaxBaudrate(), c.limit);
        EXPECT_EQ(f.Caption().endsWith(" [OVER3M]"), c.over3m);
        form.reset();
    }
}

TEST_F(Session, ProtocolTwoOver3mScanFromTheTopStartsAtTheFastestEntry)
{
    ServoSim& s = sim({"XM430-W350:2:1:57600"});
    writeSettings("[SYS]\nPROTOCOL VERSION=2\nOVER3M=1\nADVPING=1\n");
    TForm1& f = create();
    open(s, 57600, 20);
    // One value lies just above the limit of 12000000 and the other is too low; both must leave
    // the line at 57600.
    for (const uint32_t refused : {12000001u, 199u}) {
        f.SetSpeedText(QString::number(refused));
        f.SpeedBoxExit();
        EXPECT_EQ(f.COMUserBaudrate(), 57600u) << refused;
    }
    platform.boxes.clear();

    std::vector<uint32_t> speeds; // every line speed the port takes from here on
    const QObject listening;
    QObject::connect(&f, &TForm1::Changed, &listening, [&] {
        // Changed also fires when the speed is the same, so only a speed different from the last
        // one is added.
        if (speeds.empty() || speeds.back() != f.COMUserBaudrate())
            speeds.push_back(f.COMUserBaudrate());
    });
    platform.answers = {TMsgResult::Yes};
    f.ScanToggleClicked(true);
    ASSERT_TRUE(waitUntil([&] { return !f.DeviceList().empty(); }))
        << "speeds " << speeds.size() << " boxes " << platform.texts().join('|').toStdString();
    f.ScanToggleClicked(false);
    EXPECT_EQ(f.DeviceList()[0], (TDeviceListRow{"1", "XM430-W350", "57600"}));
    // The walk begins at the limit, which is not in the speed list, then takes the list's entries
    // down to the device's 57600.
    const std::vector<uint32_t> expected = {12000000, 10500000, 4500000, 4000000, 3000000, 2000000, 1000000, 115200, 57600};
    // This must be an ASSERT, since the range built below would run past the end of a shorter
    // vector. More speeds are allowed, because the scan may move on before it is stopped.
    ASSERT_GE(speeds.size(), expected.size()) << "12000000 is accepted, then every entry from the top";
    EXPECT_EQ(std::vector<uint32_t>(speeds.begin(), speeds.begin() + static_cast<std::ptrdiff_t>(expected.size())), expected);
    EXPECT_TRUE(platform.boxes.size() == 1u) << platform.texts().join('|').toStdString();
}

} // namespace
} // namespace tarvik::testing
