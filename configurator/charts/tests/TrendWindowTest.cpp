// The AX-S1 trend window: sensor percentages, the 200-point window and the Start/Stop button.
#include "app/tests/Fixture.h"

#include "charts/TrendWindow.h"

namespace tarvik::testing {
namespace {

using Trend = Session;

// Feeds updates by hand, without a port. Monitoring is off, so every update also takes the
// stopping branch, but with no thread StopThread() returns early and the generation stays valid.
TEST_F(Trend, SensorBytesPlotAsPercentagesInAWindowOf200Points)
{
    TForm1& f = create();
    f.SelectCurrentDevice(13);
    TTrendWindow w(f);
    EXPECT_TRUE(w.CurrentIsSensor());
    TDXAXRXMemoryMap& image = f.CurrentDevice.CtrlTable;
    image.Byte[29] = 255;
    image.Byte[30] = 128;
    image.Byte[35] = 0;
    int repaints = 0;
    QObject::connect(&w, &TTrendWindow::Repaint, [&] { ++repaints; });
    // One more than the window holds: x runs from 0 to 200 and the point at 0 drops out.
    for (int update = 0; update < 201; ++update)
        w.ChartUpdate(w.Generation());
    for (const TChartSeries& series : w.Series)
        EXPECT_EQ(series.points.size(), 200) << series.title.toStdString();
    EXPECT_EQ(w.Series[0].points.front().x(), 1) << "the oldest point went";
    EXPECT_DOUBLE_EQ(w.Series[3].points.back().y(), 100);
    EXPECT_NEAR(w.Series[4].points.back().y(), 50.2, 0.01);
    EXPECT_EQ(w.Series[6].points.back().y(), 0);
    EXPECT_EQ(repaints, 201) << "every update repaints";
    EXPECT_EQ(w.Series[3].title, "Light Left Data");
    EXPECT_EQ(w.Series[6].title, "Sound Data");

    w.Hide();
    EXPECT_TRUE(w.Series[0].points.isEmpty());
    EXPECT_EQ(w.xaxis, 0);
}

TEST_F(Trend, TheButtonRunsWithTheMonitoringAndReturnsToStartWhenItStops)
{
    ServoSim& s = sim({"AX-S1:1:100:57143"});
    ASSERT_EQ(s.control("set 1:100 29 255"), "ok");
    TForm1& f = create();
    open(s, 57143);
    f.TargetIdChanged(100);
    TTrendWindow w(f);
    // The port is open, but DoEdit is still false before the table has been read, so the press
    // must create no thread.
    w.StartButtonClick();
    EXPECT_EQ(w.ButtonCaption, "Start") << "nothing read yet: editing is not allowed";
    EXPECT_EQ(w.ThreadTrend, nullptr);

    f.ActionReadAllExecute();
    EXPECT_TRUE(w.CurrentIsSensor());
    w.StartButtonClick();
    EXPECT_EQ(w.ButtonCaption, "Stop");
    EXPECT_TRUE(waitUntil([&] { return f.AssignedMMThreadAutUpdate(); }));
    ASSERT_TRUE(waitUntil([&] { return w.Series[0].points.size() >= 10; }));
    for (const TChartSeries& series : w.Series)
        EXPECT_GE(series.points.size(), 10);

    // Stop and start again by the button.
    w.StartButtonClick();
    EXPECT_EQ(w.ButtonCaption, "Start");
    EXPECT_EQ(w.ThreadTrend, nullptr);
    w.StartButtonClick();
    EXPECT_EQ(w.ButtonCaption, "Stop");

    // Monitoring ends from the main window: the next update turns the button back.
    f.ActionAutoUpdateStopExecute();
    ASSERT_TRUE(waitUntil([&] { return w.ButtonCaption == "Start"; }));
    EXPECT_EQ(w.ThreadTrend, nullptr);
}

// The port check comes before startThread(), so a refused press must not switch monitoring on
// either.
TEST_F(Trend, StartingWithThePortClosedLeavesTheButtonAtStart)
{
    TForm1& f = create();
    TTrendWindow w(f);
    w.StartButtonClick();
    EXPECT_EQ(w.ButtonCaption, "Start");
    EXPECT_FALSE(f.AssignedMMThreadAutUpdate());
}

} // namespace
} // namespace tarvik::testing
