// The device scan against servo-sim, and its speed table.
#include "Fixture.h"
#include "app/Scan.h"

namespace tarvik::testing {
namespace {

// From entry 5 on, the checked values fit 2000000 / (i - 4), rounded: entry 7 is 2000000 / 3 =
// 666667 and entry 259, the last, is 2000000 / 255 = 7843. The speed 57143 is 2000000 / 35, so it
// sits at index 39, and 260 - 39 gives the 221 speeds checked below.
TEST(ScanSpeeds, TablesAndNearestEntry)
{
    const auto& p1 = ScanSpeedTable(1);
    ASSERT_EQ(p1.size(), 260u);
    EXPECT_EQ(p1[0], 4000000u);
    EXPECT_EQ(p1[5], 2000000u);
    EXPECT_EQ(p1[6], 1000000u);
    EXPECT_EQ(p1[7], 666667u);
    EXPECT_EQ(p1.back(), 7843u);
    EXPECT_EQ(p1[256], 7937u);
    const int at57143 = NearestSpeedIndex(p1, 57143);
    EXPECT_EQ(p1[static_cast<size_t>(at57143)], 57143u);
    EXPECT_EQ(260 - at57143, 221) << "57143 down to 7843 is 221 speeds";
    const auto& p2 = ScanSpeedTable(2);
    ASSERT_EQ(p2.size(), 9u);
    // A speed missing from the table selects its closest entry: 12000000 lies above the whole
    // table and gets the top one.
    EXPECT_EQ(p2[static_cast<size_t>(NearestSpeedIndex(p2, 12000000))], 10500000u);
    EXPECT_EQ(p2[static_cast<size_t>(NearestSpeedIndex(p2, 60000))], 57600u);
}

class Scan : public Session {
protected:
    // Starts a scan answering the question with `answer` and waits for `rows` rows.
    void scanUntil(size_t rows)
    {
        TForm1& f = *form;
        // Set before the click, because the question is asked and answered inside it: the thread
        // is checked straight after the call.
        platform.answers = {TMsgResult::No};
        f.ScanToggleClicked(true);
        // A failed ASSERT returns from this helper only, and the calling test goes on. The wait
        // below is an EXPECT, so a scan that finds too little is still stopped.
        ASSERT_NE(f.MMThreadScan, nullptr);
        EXPECT_TRUE(waitUntil([&] { return f.DeviceList().size() >= rows; }, 120000))
            << "found " << f.DeviceList().size();
        // The thread pointer is checked without waiting, so the stop has to be complete when the
        // call returns, with the panel, speed box and progress restored.
        f.ScanToggleClicked(false);
        EXPECT_EQ(f.MMThreadScan, nullptr);
        EXPECT_EQ(f.LeftPanel().scanCaption, "Scan Start");
        EXPECT_TRUE(f.LeftPanel().readAllEnabled && f.LeftPanel().autoUpdateEnabled && f.LeftPanel().rebootEnabled && f.LeftPanel().scanEnabled);
        EXPECT_TRUE(f.SpeedBoxEnabled());
        EXPECT_EQ(f.Progress(), 0);
    }
    // Flattens each row to "id name speed", such as "3 MX-28 57143", so a whole list compares in
    // one step and a mismatch prints readably.
    QStringList rows() const
    {
        QStringList out;
        for (const TDeviceListRow& r : form->DeviceList())
            out << r.id + " " + r.name + " " + r.speed;
        return out;
    }
};

TEST_F(Scan, IdByIdFindsEveryDeviceInListOrder)
{
    // An option reads model:protocol:ID:speed. The IDs are given as 3, 100, 7 and expected as 3,
    // 7, 100, so the list sorts them as numbers; as text, "100" would come first.
    ServoSim& s = sim({"MX-28:1:3:57143", "AX-S1:1:100:57143", "AX-12:1:7:57143", "XM430-W350:2:5:57600"});
    create();
    open(s, 57143, 20);
    scanUntil(3);
    EXPECT_EQ(rows(), QStringList({"3 MX-28 57143", "7 AX-12 57143", "100 AX-S1 57143"}));
    EXPECT_EQ(platform.boxes.front().text, "Do you scan it from the max baudrate?");
    EXPECT_EQ(platform.boxes.front().title, "INFORMATION");
}

TEST_F(Scan, BroadcastFindsProtocolTwoDevices)
{
    ServoSim& s = sim({"XM430-W350:2:1:57600", "XL-320:2:7:57600"});
    // Written before create(), so the form starts up with protocol 2 and ADVPING already set.
    writeSettings("[SYS]\nPROTOCOL VERSION=2\nADVPING=1\n");
    create();
    open(s, 57600, 50);
    scanUntil(2);
    EXPECT_EQ(rows(), QStringList({"1 XM430-W350 57600", "7 XL-320 57600"}));
}

TEST_F(Scan, CancelStartsNothing)
{
    ServoSim& s = sim({"AX-12:1:1:57143"});
    TForm1& f = create();
    open(s, 57143);
    // Refusing the question must leave no thread and let the scan button up again, even though a
    // device is there to be found.
    platform.answers = {TMsgResult::Cancel};
    f.ScanToggleClicked(true);
    EXPECT_EQ(f.MMThreadScan, nullptr);
    EXPECT_EQ(platform.sounds.back(), TSound::Error);
    EXPECT_FALSE(f.LeftPanel().scanDown);
}

TEST_F(Scan, StopEndsTheThreadAtOnceAndPortCloseStopsIt)
{
    ServoSim& s = sim({"AX-12:1:1:57143"});
    TForm1& f = create();
    open(s, 57143, 50); // the default allowance: a pass takes many seconds
    platform.answers = {TMsgResult::No};
    f.ScanToggleClicked(true);
    // The predicate never holds, so this just lets the scan run for 200 ms.
    waitUntil([] { return false; }, 200);
    EXPECT_EQ(f.LeftPanel().scanCaption, "Scan Stop");
    EXPECT_FALSE(f.LeftPanel().readAllEnabled);
    // No wait follows: stopping has to cut a pass short, not let it finish.
    f.ScanToggleClicked(false);
    EXPECT_EQ(f.MMThreadScan, nullptr);

    // The second start asks its question again, so the answer is supplied again.
    platform.answers = {TMsgResult::No};
    f.ScanToggleClicked(true);
    waitUntil([] { return false; }, 200);
    f.PortToggleClicked();
    EXPECT_EQ(f.MMThreadScan, nullptr);
    EXPECT_FALSE(f.comactive());
}

TEST_F(Scan, ListOrderAndTheSameDeviceTwice)
{
    // No simulator is needed here: rows are built straight from header bytes.
    TForm1& f = create();
    // Lays out the bytes a row is made from: model number at 0, ID at 3, speed code at 4. The
    // speed is 2000000 / (code + 1), so code 1 gives 1000000 and code 34 gives 57143.
    auto header = [](uint16_t model, uint8_t id, uint8_t baud) {
        TDXAXRXMemoryMap m;
        m.setU16(0, model);
        m.Byte[3] = id;
        m.Byte[4] = baud;
        return m;
    };
    f.DeviceListColumnAdd(header(12, 7, 1));   // AX-12 ID 7 at 1000000
    f.DeviceListColumnAdd(header(12, 5, 1));   // ID 5 at the same speed goes above it
    f.DeviceListColumnAdd(header(12, 9, 34));  // slower: below
    f.DeviceListColumnAdd(header(12, 5, 1));   // again: selected, not doubled
    f.DeviceListColumnAdd(header(4242, 1, 1)); // unknown model: no row
    ASSERT_EQ(f.DeviceList().size(), 3u);
    EXPECT_EQ(f.DeviceList()[0], (TDeviceListRow{"5", "AX-12", "1000000"}));
    EXPECT_EQ(f.DeviceList()[1], (TDeviceListRow{"7", "AX-12", "1000000"}));
    EXPECT_EQ(f.DeviceList()[2], (TDeviceListRow{"9", "AX-12", "57143"}));
    // Adding ID 5 a second time selected its row, now at the top, and the unknown model after it
    // left that selection alone.
    EXPECT_EQ(f.DeviceListIndex(), 0);
}

TEST_F(Scan, SelectingARowReadsTheDeviceAndAFailedReadDeletesIt)
{
    ServoSim& s = sim({"AX-12:1:1:1000000", "MX-28:1:3:57143"});
    TForm1& f = create();
    // Opened at 57143 although the first row's device talks at 1000000: selecting the row has to
    // change the port's speed before the read can succeed.
    open(s, 57143);
    f.ShowDeviceList({{"1", "AX-12", "1000000"}, {"3", "MX-28", "57143"}, {"9", "AX-12", "57143"}});
    f.DeviceListSelect(0);
    ASSERT_TRUE(waitUntil([&] { return !f.ReadingAll(); }));
    EXPECT_EQ(f.COMUserBaudrate(), 1000000u);
    EXPECT_EQ(f.TargetID(), 1);
    EXPECT_EQ(f.CurrentDevice.DeviceInfo.name, "AX-12");
    EXPECT_EQ(f.Grid().Cell(2, 4), "1") << "the ID cell is read";
    EXPECT_TRUE(f.DoEdit);
    f.DeviceListSelect(2); // nobody answers as ID 9
    ASSERT_TRUE(waitUntil([&] { return !f.ReadingAll(); }));
    EXPECT_EQ(platform.sounds.back(), TSound::Beep);
    // The unanswered read took the row of ID 9 with it; the delete key then removes row 1, the
    // MX-28.
    ASSERT_EQ(f.DeviceList().size(), 2u);
    f.DeviceListDeleteKey(1);
    EXPECT_EQ(f.DeviceList().size(), 1u);
}

} // namespace
} // namespace tarvik::testing
