// The packet monitor as a user opens it: from the left panel's pop-up menu, beside the main
// window, showing the reads the "Read All" button makes.
#include "WindowFixture.h"
#include "monitor-ui/MonitorForm.h"
#include "monitor/MonitorText.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QTableView>
#include <QTest>

namespace tarvik::testing {
namespace {

class MonitorRoad : public ShownWindow {
protected:
    // "Packet Monitor..." chosen from the left panel's pop-up menu.
    void openMonitor()
    {
        QMenu* menu = OpenPanelMenu(*window);
        ASSERT_NE(menu, nullptr);
        QAction* item = nullptr;
        for (QAction* a : menu->actions())
            if (a->text() == "Packet Monitor...")
                item = a;
        ASSERT_NE(item, nullptr);
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
        ASSERT_TRUE(waitUntil([&] { return window->findChild<TMonitorForm*>()->isVisible(); }));
    }
    QTableView* table() const { return window->findChild<TMonitorForm*>()->findChild<QTableView*>(QStringLiteral("MonitorTable")); }
    double time(int row) const
    {
        return table()->model()->index(row, static_cast<int>(TMonitorColumn::Time)).data().toString().toDouble();
    }
};

TEST_F(MonitorRoad, TheMenuItemOpensTheMonitorWhichShowsTheReadsOfReadAll)
{
    for (int protocol : {1, 2}) {
        SCOPED_TRACE(protocol);
        ServoSim& s = sim({protocol == 1 ? "AX-12:1:1:1000000" : "XM430-W350:2:1:1000000"});
        TForm1& f = start(s, protocol);
        auto* monitor = window->findChild<TMonitorForm*>();
        ASSERT_NE(monitor, nullptr);
        EXPECT_FALSE(monitor->isVisible());
        openMonitor();

        f.TargetIdChanged(1);
        QTest::mouseClick(button("&Read All"), Qt::LeftButton);
        auto* table = monitor->findChild<QTableView*>(QStringLiteral("MonitorTable"));
        const auto cell = [&](int r, TMonitorColumn c) {
            return table->model()->index(r, static_cast<int>(c)).data().toString();
        };
        ASSERT_TRUE(waitUntil([&] { return table->model()->rowCount() >= 2; }));
        EXPECT_EQ(cell(0, TMonitorColumn::Direction), "TX");
        EXPECT_EQ(cell(0, TMonitorColumn::Instruction), "Read");
        EXPECT_EQ(cell(0, TMonitorColumn::Protocol), protocol == 1 ? "1.0" : "2.0");
        EXPECT_EQ(cell(1, TMonitorColumn::Direction), "RX");
        EXPECT_EQ(cell(1, TMonitorColumn::Checksum), "good");
        EXPECT_FALSE(cell(1, TMonitorColumn::Reply).isEmpty());

        // Closing the main window closes the monitor with it.
        window->close();
        EXPECT_FALSE(monitor->isVisible());
        window.reset();
        form.reset();
    }
}

// The list outlives a closed port: what came after the port was opened again (or the adapter
// plugged back) follows in time what came before.
TEST_F(MonitorRoad, TimesGoOnAcrossAPortClosedAndOpenedAgain)
{
    ServoSim& s = sim({"AX-12:1:1:1000000"});
    TForm1& f = start(s, 1);
    openMonitor();
    f.TargetIdChanged(1);
    waitUntil([] { return false; }, 500); // the first reads well past the port's opening
    QTest::mouseClick(button("&Read All"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return table()->model()->rowCount() >= 2; }));
    const int before = table()->model()->rowCount();
    const double last = time(before - 1);

    // the caption follows on the next event-loop turn
    const auto portButton = [&](const char* caption) {
        EXPECT_TRUE(waitUntil([&] { return button(caption) != nullptr; }));
        return button(caption);
    };
    QPushButton* close = portButton("Port &Close");
    ASSERT_NE(close, nullptr);
    QTest::mouseClick(close, Qt::LeftButton);
    ASSERT_FALSE(f.comactive());
    QPushButton* open = portButton("Port &Open");
    ASSERT_NE(open, nullptr);
    QTest::mouseClick(open, Qt::LeftButton);
    ASSERT_TRUE(f.comactive());
    f.TargetIdChanged(1);
    ASSERT_TRUE(waitUntil([&] { return button("&Read All")->isEnabled(); }));
    QTest::mouseClick(button("&Read All"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return table()->model()->rowCount() >= before + 2; }));
    EXPECT_GT(time(before), last) << "the first packet after the port was opened again";
    for (int r = before + 1; r < table()->model()->rowCount(); ++r)
        EXPECT_GE(time(r), time(r - 1)) << r;
}

} // namespace
} // namespace tarvik::testing
