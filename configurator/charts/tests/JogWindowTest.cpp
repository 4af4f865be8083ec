// The jog window on servo-sim: the wheel, the jog thread's writes and the chart.
#include "app/tests/Fixture.h"

#include "charts/JogWindow.h"

#include <mutex>

namespace tarvik::testing {
namespace {

// Every word the jog thread writes, on its way to the real library.
struct WordWrite {
    uint16_t address, value;
};
// Guards gWrites, which the jog thread appends to while the test reads it.
std::mutex gWritesMutex;
std::vector<WordWrite> gWrites;
// The library function that the recorder forwards to. It has to be set before the recorder is
// installed, or the first write would call through null.
VBUS_WriteWordData_fn* gRealWriteWord = nullptr;
// Stands in for the library's word write. The lock is released before the real call, so a test
// asking for the list does not wait for the bus. A write is therefore listed before the device has
// received it.
int32_t recordWriteWord(uint64_t h, uint8_t id, uint16_t address, uint16_t value, uint16_t* err)
{
    {
        std::lock_guard lock(gWritesMutex);
        gWrites.push_back({address, value});
    }
    return gRealWriteWord(h, id, address, value, err);
}
// Returns a copy, so a test can walk through it while the jog thread goes on adding.
std::vector<WordWrite> writes()
{
    std::lock_guard lock(gWritesMutex);
    return gWrites;
}

class Jog : public Session {
protected:
    // The window was built on the fixture's form, so it goes before the fixture is torn down.
    void TearDown() override
    {
        window.reset();
        Session::TearDown();
    }
    // Opens the simulator's port, sets table bytes through its control and reads the table,
    // so that the window sees the device as the user would after "Read All".
    TJogWindow& ready(ServoSim& s, uint32_t speed, const QString& device, std::initializer_list<std::pair<int, int>> bytes)
    {
        // Set before the table is read, so that the form's image contains these bytes.
        for (const auto& [address, value] : bytes)
            EXPECT_EQ(s.control(QString("set %1 %2 %3").arg(device).arg(address).arg(value)), "ok");
        TForm1& f = create();
        open(s, speed);
        // The device is given as protocol:ID, so the part after the colon is the ID.
        f.TargetIdChanged(device.section(':', 1).toInt());
        f.ActionReadAllExecute();
        EXPECT_TRUE(f.DoEdit);
        // The recorder goes in after the table has been read and before the window exists, so the
        // list starts empty and covers the jog from its first word.
        gWrites.clear();
        gRealWriteWord = f.Bus.WriteWordData;
        f.Bus.WriteWordData = recordWriteWord;
        window = std::make_unique<TJogWindow>(f);
        return *window;
    }
    std::unique_ptr<TJogWindow> window;
};

TEST_F(Jog, AnMx28WithBothLimitsZeroJogsItsSpeedInSmallSteps)
{
    ServoSim& s = sim({"MX-28:1:1:57143"});
    TJogWindow& w = ready(s, 57143, "1:1", {{6, 0}, {7, 0}, {8, 0}, {9, 0}, {32, 0}, {33, 0}});
    EXPECT_EQ(w.CurrentJogMode(), jmSpeed);
    EXPECT_TRUE(w.CanJog());
    w.WheelMouseDown();
    w.WheelChange(20);
    EXPECT_EQ(w.JogLabel, "Jog:[s]0");
    EXPECT_EQ(w.Series[0].title, "Goal Speed");
    ASSERT_NE(w.ThreadJog, nullptr);
    // 0.04 per pass: the goal reaches 1 after 13 passes and 2 after 38, one write each.
    ASSERT_TRUE(waitUntil([&] { return writes().size() >= 2; }));
    // The goal becomes 2 once the sum reaches 1.5, which takes 38 passes of 0.04, and would become
    // 3 at 2.5, after 63. The pass count read here must lie between the two.
    const uint64_t passes = w.ThreadJog->Passes();
    const auto w2 = writes();
    EXPECT_EQ(w2[0].address, 32);
    EXPECT_EQ(w2[0].value, 1);
    EXPECT_EQ(w2[1].value, 2);
    EXPECT_GE(passes, 38u);
    EXPECT_LT(passes, 63u) << "the third step would have been written by then";
    // Waited for, because the label does not have to change at the moment the thread writes.
    ASSERT_TRUE(waitUntil([&] { return w.JogLabel == "Jog:[s]2"; }));

    w.WheelMouseUp();
    w.WheelChange(0);
    EXPECT_EQ(w.jogvalue, 0);
    w.StopJog();
}

TEST_F(Jog, ANegativeSpeedIsWrittenAsMagnitudeWithBitTen)
{
    ServoSim& s = sim({"AX-12:1:1:1000000"});
    // Goal speed -99 (0x0463): one step down is -100.
    TJogWindow& w = ready(s, 1000000, "1:1", {{6, 0}, {7, 0}, {8, 0}, {9, 0}, {32, 0x63}, {33, 0x04}});
    w.WheelMouseDown();
    // Half the wheel value of 20 gives a quarter of its step, 0.01 per pass, so going from -99 to
    // -100 takes about 50 passes.
    w.WheelChange(-10);
    EXPECT_EQ(w.JogLabel, "Jog:[s]-99");
    EXPECT_EQ(w.nowsp, -99);
    ASSERT_TRUE(waitUntil([&] { return !writes().empty(); }));
    EXPECT_EQ(writes()[0].address, 32);
    EXPECT_EQ(writes()[0].value, 0x0464);
    // The goal is stored low byte first: 0x0464 is 100 at address 32 and 4 at 33. The recorder
    // notes a write before passing it on, so the device has to be polled.
    ASSERT_TRUE(waitUntil([&] { return s.control("get 1:1 32") == "ok 100" && s.control("get 1:1 33") == "ok 4"; }))
        << "the device took the goal";
    w.StopJog();
}

TEST_F(Jog, AMultiTurnGoalStopsAt28672)
{
    ServoSim& s = sim({"MX-64:1:1:57143"});
    // Both limits 4095: multi-turn; goal 28000 (0x6D60).
    TJogWindow& w = ready(s, 57143, "1:1", {{6, 0xFF}, {7, 0x0F}, {8, 0xFF}, {9, 0x0F}, {30, 0x60}, {31, 0x6D}});
    EXPECT_EQ(w.CurrentJogMode(), jmMultiTurn);
    w.WheelMouseDown();
    w.WheelChange(100);
    EXPECT_EQ(w.JogLabel, "Jog:[m]28000");
    ASSERT_TRUE(waitUntil([&] { return !writes().empty() && writes().back().value == 28672; }));
    // Lets more than 20 further passes run at the limit, so that a repeated write would have had
    // time to show up in the list.
    const uint64_t reached = w.ThreadJog->Passes();
    ASSERT_TRUE(waitUntil([&] { return w.ThreadJog->Passes() > reached + 20; }));
    const auto all = writes();
    for (const WordWrite& write : all) {
        EXPECT_EQ(write.address, 30);
        EXPECT_LE(write.value, 28672);
        // The starting goal must not be sent back: writes begin with the first changed value.
        EXPECT_GT(write.value, 28000);
    }
    EXPECT_EQ(std::count_if(all.begin(), all.end(), [](const WordWrite& x) { return x.value == 28672; }), 1)
        << "held at the limit, the goal is not sent again";
    EXPECT_EQ(w.JogLabel, "Jog:[m]28672");
    w.StopJog();
}

// Each case lacks one condition for jogging: an open port, a table that has been read, or a mode
// with a goal to move. The wheel must then spring back to 0 without a thread being created.
TEST_F(Jog, NoJogWithoutAnOpenPortAReadTableOrAJogMode)
{
    struct Case {
        const char* name;
        QString device;
        uint32_t speed;
        bool openPort, readTable;
        std::initializer_list<std::pair<int, int>> bytes;
    } cases[] = {
        {"port closed", "MX-28:1:1:57143", 57143, false, false, {}},
        {"table not read", "MX-28:1:1:57143", 57143, true, false, {}},
        {"PRO servo in extended-position mode", "H54-200-S500-R:2:1:57600", 57600, true, true, {{11, 4}}},
        {"limits crossed", "AX-12:1:1:1000000", 1000000, true, true, {{6, 0xFF}, {7, 0x03}, {8, 0}, {9, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Window, form and simulator are released in the reverse order of their creation before
        // the next case builds its own.
        window.reset();
        form.reset();
        sims.clear();
        ServoSim& s = sim({c.device});
        // The device text is model:protocol:ID:speed, so section 1 is the protocol, and the ID is
        // 1 in every case.
        const QString name = c.device.section(':', 1, 1) + ":1";
        for (const auto& [address, value] : c.bytes)
            ASSERT_EQ(s.control(QString("set %1 %2 %3").arg(name).arg(address).arg(value)), "ok");
        // Written before create(), so that the form starts with the protocol of this case's
        // device.
        writeSettings(QString("[SYS]\nPROTOCOL VERSION=%1\n").arg(c.device.section(':', 1, 1)));
        TForm1& f = create();
        if (c.openPort)
            open(s, c.speed);
        f.TargetIdChanged(1);
        if (c.readTable)
            f.ActionReadAllExecute();
        window = std::make_unique<TJogWindow>(f);
        TJogWindow& w = *window;
        w.WheelMouseDown();
        w.WheelChange(50);
        EXPECT_EQ(w.jogvalue, 0);
        EXPECT_EQ(w.ThreadJog, nullptr);
        EXPECT_EQ(w.JogLabel, "Jog:");
        EXPECT_FALSE(w.CanJog());
    }
}

TEST_F(Jog, TheJogThreadEndsItselfWhenThePortCloses)
{
    ServoSim& s = sim({"AX-12:1:1:1000000"});
    // Limits 0 and 0x03FF, low byte first, put the servo in position mode.
    TJogWindow& w = ready(s, 1000000, "1:1", {{6, 0}, {7, 0}, {8, 0xFF}, {9, 0x03}});
    EXPECT_EQ(w.CurrentJogMode(), jmPosition);
    w.WheelMouseDown();
    w.WheelChange(2);
    EXPECT_EQ(w.JogLabel.left(7), "Jog:[p]");
    ASSERT_NE(w.ThreadJog, nullptr);
    form->PortClose();
    // The finished thread stays reachable through ThreadJog until Hide() removes it, which is why
    // it can still be asked here.
    ASSERT_TRUE(waitUntil([&] { return w.ThreadJog->Finished(); }));
    // A new wheel movement with the port closed starts nothing.
    w.WheelChange(4);
    EXPECT_EQ(w.jogvalue, 0);
    w.Hide();
    EXPECT_EQ(w.ThreadJog, nullptr);
    EXPECT_EQ(w.JogLabel, "Jog:");
}

TEST_F(Jog, TheChartFollowsTheMonitoringAndStopsWithIt)
{
    ServoSim& s = sim({"MX-28:1:1:57143"});
    TJogWindow& w = ready(s, 57143, "1:1", {});
    int repaints = 0;
    QObject::connect(&w, &TJogWindow::Repaint, [&] { ++repaints; });
    w.TrendButtonClick();
    EXPECT_EQ(w.TrendButtonCaption, "Stop");
    EXPECT_TRUE(waitUntil([&] { return form->AssignedMMThreadAutUpdate(); })) << "the chart starts the monitoring";
    // Twelve updates contain at least two full groups of five, so the repaint count below has
    // something to measure.
    ASSERT_TRUE(waitUntil([&] { return w.Series[1].points.size() >= 12; }));
    EXPECT_EQ(w.Series[0].points.size(), w.Series[1].points.size()) << "position mode: the goal gets points";
    EXPECT_EQ(w.Series[0].title, "Goal Position");
    // Stops the monitoring and not the chart: the chart has to notice by itself and turn its
    // button back.
    form->ActionAutoUpdateStopExecute();
    ASSERT_TRUE(waitUntil([&] { return w.TrendButtonCaption == "Start"; }));
    EXPECT_EQ(w.ThreadTrend, nullptr);
    const int points = static_cast<int>(w.Series[1].points.size());
    EXPECT_GE(repaints, points / 5);
    EXPECT_LE(repaints, points / 5 + 2) << "one repaint per five updates, one at the end";
    w.Hide();
    EXPECT_TRUE(w.Series[1].points.isEmpty());
    EXPECT_EQ(w.xaxis, 0);
}

TEST_F(Jog, StartingTheChartWithThePortClosedLeavesTheButtonAtStart)
{
    create();
    // A local window, so it is gone before the fixture releases the form it refers to.
    TJogWindow w(*form);
    w.TrendButtonClick();
    EXPECT_EQ(w.TrendButtonCaption, "Start");
    EXPECT_EQ(w.ThreadTrend, nullptr);
}

// Calls ChartUpdate directly with the current generation, so neither port nor thread is needed.
// The 201 updates have x from 0 to 200. The limit of 200 points drops x = 0, and every fifth pass
// repaints: 201 / 5 gives 40.
TEST_F(Jog, EachSeriesKeepsItsLast200PointsAndRepaintsEveryFifthUpdate)
{
    TForm1& f = create();
    f.SelectCurrentDevice(29); // an MX-28 row, limits 0..4095: position mode
    f.CurrentDevice.CtrlTable.setU16(8, 4095);
    f.CurrentDevice.CtrlTable.setU16(36, 4095);
    TJogWindow w(f);
    int repaints = 0;
    QObject::connect(&w, &TJogWindow::Repaint, [&] { ++repaints; });
    for (uint64_t pass = 1; pass <= 201; ++pass)
        w.ChartUpdate(w.Generation(), pass);
    for (const TChartSeries& series : w.Series)
        EXPECT_EQ(series.points.size(), 200) << series.title.toStdString();
    EXPECT_EQ(w.Series[1].points.front().x(), 1);
    EXPECT_EQ(w.Series[1].points.back().x(), 200);
    EXPECT_DOUBLE_EQ(w.Series[1].points.back().y(), 100);
    EXPECT_EQ(repaints, 40);
    // Pass 205 would be due for a repaint, but the foreign generation must stop the update before
    // it adds a point.
    w.ChartUpdate(w.Generation() + 1, 205);
    EXPECT_EQ(w.xaxis, 201) << "an update of a stopped thread adds nothing";
}

} // namespace
} // namespace tarvik::testing
