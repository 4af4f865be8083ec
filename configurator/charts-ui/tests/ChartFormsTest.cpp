// The chart windows' widgets: the wheel's events reach the logic, repaints reach the chart,
// the menu items follow the current device, and a dragged window stays on the screen.
#include "app/tests/Fixture.h"

#include "charts-ui/ChartPanel.h"
#include "charts-ui/ChartWindows.h"
#include "charts-ui/JogForm.h"
#include "charts-ui/TrendForm.h"

#include <QAction>
#include <QChartView>
#include <QCheckBox>
#include <QLabel>
#include <QLineSeries>
#include <QMenu>
#include <QPushButton>
#include <QWheelEvent>

#include <set>

namespace tarvik::testing {
namespace {

using ChartForms = Session;

// The window is never shown: slider calls and a directly sent event take the place of the mouse.
TEST_F(ChartForms, TheWheelJogsTheServoAndSpringsBackWhenLetGo)
{
    ServoSim& s = sim({"AX-12:1:1:1000000"});
    TForm1& f = create();
    open(s, 1000000);
    f.TargetIdChanged(1);
    f.ActionReadAllExecute();
    QWidget main;
    TChartWindows windows(f, &main);
    TJogForm& jog = *windows.Jog();
    EXPECT_EQ(jog.windowTitle(), "Servo");
    EXPECT_EQ(jog.minimumSize(), QSize(350, 340));
    TJogWheel* wheel = jog.Wheel();
    // Emits sliderPressed, which reaches WheelMouseDown and sets wmd.
    wheel->setSliderDown(true);
    EXPECT_TRUE(jog.Logic.wmd);
    wheel->setValue(40);
    EXPECT_EQ(jog.Logic.jogvalue, 40);
    EXPECT_TRUE(jog.Label()->text().startsWith("Jog:[p]"));
    ASSERT_NE(jog.Logic.ThreadJog, nullptr);
    // The checks follow at once, without running the event loop, so release, WheelToZero and the
    // wheel's return to 0 must all happen inside this call.
    wheel->setSliderDown(false);
    EXPECT_EQ(wheel->value(), 0);
    EXPECT_EQ(jog.Logic.jogvalue, 0);
    EXPECT_FALSE(jog.Logic.wmd);

    // A mouse-wheel notch is ten steps.
    QWheelEvent notch(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    // The delta of 120 is exactly one notch. The wheel is not held here, so 10 remains until
    // something centres it.
    QCoreApplication::sendEvent(wheel, &notch);
    EXPECT_EQ(wheel->value(), 10);
    // Though never visible, the window must still end its jog thread, because update calls
    // Logic.Hide in either case.
    windows.MainWindowClosing();
    EXPECT_EQ(jog.Logic.ThreadJog, nullptr);
    EXPECT_EQ(jog.Label()->text(), "Jog:");
}

// Checks both actions with the port closed, then with a servo and a sensor selected in turn on the
// same bus.
TEST_F(ChartForms, MenuItemsFollowTheCurrentDevice)
{
    ServoSim& s = sim({"AX-12:1:1:57143", "AX-S1:1:100:57143"});
    TForm1& f = create();
    QWidget main;
    TChartWindows windows(f, &main);
    QMenu menu;
    windows.AddTo(&menu);
    EXPECT_TRUE(menu.actions().contains(windows.JogAction()));
    EXPECT_FALSE(windows.JogAction()->isEnabled()) << "port closed";
    EXPECT_FALSE(windows.TrendAction()->isEnabled());
    open(s, 57143);
    struct Case {
        int id;
        bool jog, trend;
    } cases[] = {{1, true, false}, {100, false, true}};
    // The two cases expect opposite states, so the second pass shows that each action can switch
    // both ways.
    for (const Case& c : cases) {
        f.TargetIdChanged(c.id);
        f.ActionReadAllExecute();
        // Emitted by hand, since no menu is opened; it runs the refresh that AddTo connected.
        emit menu.aboutToShow();
        EXPECT_EQ(windows.JogAction()->isEnabled(), c.jog) << c.id;
        EXPECT_EQ(windows.TrendAction()->isEnabled(), c.trend) << c.id;
    }
}

// Feeds the trend chart directly through ChartUpdate, with no port open and no sampling thread
// needed.
TEST_F(ChartForms, ARepaintDrawsTheLast200PointsWithTheirTitles)
{
    TForm1& f = create();
    f.SelectCurrentDevice(13);
    // The largest byte value, expected below as 100 on the chart's fourth line.
    f.CurrentDevice.CtrlTable.Byte[29] = 255;
    QWidget main;
    main.setGeometry(100, 100, 560, 500);
    // ShowBeside places the trend window only when the main window is visible.
    main.show();
    TChartWindows windows(f, &main);
    TTrendForm& trend = *windows.Trend();
    trend.update(&main, true);
    EXPECT_TRUE(trend.isVisible());
    EXPECT_EQ(trend.pos().x(), main.frameGeometry().right() + 1) << "beside the main window";
    EXPECT_EQ(trend.windowTitle(), "AX-S1");
    // Of 250 updates the chart keeps 200, so the points for x 0 to 49 drop out and the first one
    // left is at 50.
    for (int update = 0; update < 250; ++update)
        trend.Logic.ChartUpdate(trend.Logic.Generation());
    QLineSeries* light = trend.Chart()->Line(3);
    EXPECT_EQ(light->count(), 200);
    EXPECT_EQ(light->at(0).x(), 50);
    EXPECT_EQ(light->at(199).y(), 100);
    EXPECT_EQ(trend.Chart()->LegendBox(3)->text(), "Light Left Data");
    // Unchecking hides the line and leaves its points in place.
    trend.Chart()->LegendBox(3)->setChecked(false);
    EXPECT_FALSE(light->isVisible()) << "the legend's check box hides its series";
    EXPECT_FALSE(trend.Chart()->View()->grab().isNull());

    // Goes through hideEvent to Logic.Hide, which resets the x counter; the empty series must then
    // reach the chart.
    trend.hide();
    EXPECT_EQ(trend.Logic.xaxis, 0);
    EXPECT_EQ(light->count(), 0) << "hiding clears the chart";
}

TEST_F(ChartForms, EverySeriesOfTheTrendHasItsOwnColourInTheLegend)
{
    TForm1& f = create();
    QWidget main;
    TChartWindows windows(f, &main);
    TChartPanel* chart = windows.Trend()->Chart();
    // A set drops duplicates, so its size reaches seven only if all seven colours differ.
    std::set<QRgb> colours;
    for (int i = 0; i < 7; ++i) {
        const QColor line = chart->Line(i)->color();
        colours.insert(line.rgb());
        const QImage swatch = chart->LegendBox(i)->icon().pixmap(12, 12).toImage();
        // Samples the middle of the 12 by 12 icon, away from its edges.
        EXPECT_EQ(swatch.pixelColor(6, 6).rgb(), line.rgb()) << "legend entry " << i;
    }
    EXPECT_EQ(colours.size(), 7u);
}

// Keep is static and works on rectangles alone, so no window or real screen is needed.
TEST(WindowDrag, AMovedWindowStaysTenPixelsInsideTheScreen)
{
    const QRect screen(0, 0, 1920, 1080);
    // The cases are a frame that already fits, one past the top left, one past the bottom right,
    // and one wrong on both axes in different directions. In the last, x 5 rises to 10, and y 2000
    // drops to 1069 - 300 + 1 = 770.
    struct Case {
        QRect frame;
        QPoint at;
    } cases[] = {
        {{100, 100, 400, 300}, {100, 100}},
        {{-50, -20, 400, 300}, {10, 10}},
        {{1800, 900, 400, 300}, {1510, 770}},
        {{5, 2000, 400, 300}, {10, 770}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TWindowDrag::Keep(c.frame, screen), c.at) << c.frame.x() << "," << c.frame.y();
}

} // namespace
} // namespace tarvik::testing
