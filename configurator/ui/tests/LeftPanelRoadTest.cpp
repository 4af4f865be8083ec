// The left panel as a user meets it: the protocol chosen from its pop-up menu, clicks in
// "Detected Devices"; and the model chosen from the grid's menu. Real widgets, servo-sim as the bus.
#include "WindowFixture.h"
#include "ui/GridView.h"
#include "ui/MainWindow.h"
#include "charts-ui/JogForm.h"
#include "charts-ui/TrendForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <algorithm>
#include <functional>

namespace tarvik::testing {
namespace {

// Drives the window by gestures and reads the outcome from the grid's model, the device list and
// the form. The helpers use fatal assertions, which leave the helper but not the test that called
// it, so a test checks the state it needs again afterwards.
class LeftPanel : public ShownWindow {
protected:
    // Accepts the null that a failed button lookup gives and reports it as a failure. It returns
    // once no Read All is running, so the caller can check the grid at once; for a button that
    // starts no reading the wait ends immediately.
    void click(QPushButton* b)
    {
        ASSERT_NE(b, nullptr);
        QTest::mouseClick(b, Qt::LeftButton);
        // Read All goes on behind the window
        ASSERT_TRUE(waitUntil([&] { return !form->ReadingAll(); }, 20000));
        QApplication::processEvents();
    }
    // A right click on the panel (on its "Detected Devices" caption), then a click on each entry
    // of `path` in the menu that is open.
    void chooseFromPanelMenu(const QStringList& path)
    {
        QLabel* caption = nullptr;
        for (QLabel* l : window->findChildren<QLabel*>())
            if (l->text() == "Detected Devices")
                caption = l;
        ASSERT_NE(caption, nullptr);
        chooseFromMenu(caption, caption->rect().center(), path);
    }
    // Walks an open menu one level per entry of the path; `at` is in the coordinates of `under`.
    // The event is delivered synchronously, so its handler has to return with the menu still open
    // for the loop to find it.
    void chooseFromMenu(QWidget* under, QPoint at, const QStringList& path)
    {
        // QTest's clicks on a widget skip the window system, which makes this event of a right click
        QContextMenuEvent rightClick(QContextMenuEvent::Mouse, at, under->mapToGlobal(at));
        QApplication::sendEvent(under, &rightClick);
        for (const QString& entry : path) {
            ASSERT_TRUE(waitUntil([&] { return QApplication::activePopupWidget() != nullptr; }, 5000)) << entry.toStdString();
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_NE(menu, nullptr);
            QAction* wanted = nullptr;
            // The text is compared whole, so a path entry must be spelled as the action's text is,
            // with any ampersand or trailing dots.
            for (QAction* a : menu->actions())
                if (a->text() == entry)
                    wanted = a;
            ASSERT_NE(wanted, nullptr) << entry.toStdString();
            QWidget* before = menu;
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(wanted).center());
            // An entry with a submenu opens another popup. Without this wait the next pass could
            // still find the parent menu active and look for the next entry there.
            if (wanted->menu()) {
                ASSERT_TRUE(waitUntil([&] { return QApplication::activePopupWidget() != before; }, 5000));
            }
        }
        // The last click must close the whole chain of menus; a popup left open would take the
        // mouse input of the next step.
        ASSERT_TRUE(waitUntil([] { return QApplication::activePopupWidget() == nullptr; }, 5000));
    }
    // The value texts the grid shows, by row.
    QStringList shownValues() const
    {
        // Rows with an empty value cell are skipped, so an empty list means the grid shows no
        // value at all. Otherwise each text is column 1, a space and column 2, which lets a failed
        // comparison name the rows that kept a value.
        QStringList values;
        const QAbstractItemModel* model = window->Grid()->model();
        for (int r = 0; r < model->rowCount(); ++r)
            if (const QString text = model->index(r, 2).data().toString(); !text.isEmpty())
                values << model->index(r, 1).data().toString() + " " + text;
        return values;
    }
};

// Reads a device, switches the protocol from the menu and expects the form, its byte table, the
// grid and the device list to be empty, then reads the device of the other protocol.
TEST_F(LeftPanel, ProtocolSwitchLeavesNoValueOfTheOtherProtocolsDevice)
{
    const struct {
        int from;
        const char* shown; // the device on screen before the switch
        int to;
        const char* next; // the device Read All finds after it
    } cases[] = {
        {1, "AX-12", 2, "XM430-W350"},
        {2, "XM430-W350", 1, "AX-12"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
        // Both devices have ID 1 and the same speed and differ in protocol, 1 or 2. The same Read
        // All therefore finds a different device after the switch, without any change of ID or
        // speed.
        ServoSim& s = sim({"AX-12:1:1:1000000", "XM430-W350:2:1:1000000"});
        TForm1& f = start(s, c.from);
        click(button("&Read All"));
        ASSERT_EQ(f.CurrentDevice.DeviceInfo.name, c.shown);
        // There must be values on screen first, or finding none after the switch would prove
        // nothing.
        ASSERT_NE(shownValues().join(" | ").toStdString(), "");

        chooseFromPanelMenu({"Protocol", QString("V%1").arg(c.to)});
        ASSERT_EQ(f.NORVAN_VER, c.to);
        EXPECT_FALSE(f.comactive()) << "the switch closes the port";
        EXPECT_EQ(shownValues().join(" | ").toStdString(), "") << "values of the " << c.shown << " in the new layout";
        EXPECT_EQ(f.CurrentDevice.DeviceInfo.modelno, 0);
        // The number of zero bytes must equal the table's size, so a single byte left from the
        // previous device fails the check.
        EXPECT_EQ(std::count(f.CurrentDevice.CtrlTable.Byte.begin(), f.CurrentDevice.CtrlTable.Byte.end(), 0),
                  static_cast<long>(f.CurrentDevice.CtrlTable.Byte.size()));
        EXPECT_EQ(window->DeviceList()->topLevelItemCount(), 0);

        // the port opened again shows nothing until the device of the new protocol is read
        ASSERT_TRUE(waitUntil([&] { return button("Port &Open") != nullptr; }, 5000));
        click(button("Port &Open"));
        ASSERT_TRUE(f.comactive());
        EXPECT_EQ(shownValues().join(" | ").toStdString(), "");
        click(button("&Read All"));
        EXPECT_EQ(f.CurrentDevice.DeviceInfo.name, c.next);
        EXPECT_EQ(f.Grid().Cell(2, rowOf(f.CurrentDevice.DeviceInfo.address_id)), "1");

        // Taken down from the top: the window shows the form and the form talks to the simulators,
        // so each goes before what it uses. The next case then starts from nothing.
        window.reset();
        form.reset();
        sims.clear();
    }
}

// Both models speak protocol 2, so the port stays open and only the layout changes. Bytes read
// from the first device must not be shown under the second model's captions.
TEST_F(LeftPanel, ModelChosenFromTheGridMenuShowsNoValueOfTheDeviceReadBefore)
{
    ServoSim& s = sim({"XM430-W350:2:1:1000000", "XL-320:2:7:1000000"});
    TForm1& f = start(s, 2);
    click(button("&Read All"));
    ASSERT_EQ(f.CurrentDevice.DeviceInfo.name, "XM430-W350");
    QWidget* cells = window->Grid()->viewport();
    chooseFromMenu(cells, cells->rect().center(), {"Model", "XL", "XL-320"});
    // The name changes through the menu alone; no reading has taken place since, so the value
    // cells have to be empty.
    ASSERT_EQ(f.CurrentDevice.DeviceInfo.name, "XL-320");
    EXPECT_EQ(shownValues().join(" | ").toStdString(), "") << "values of the XM430-W350 in the XL-320's rows";
    // the next Read All keeps the chosen model and fills its rows
    click(button("&Read All"));
    EXPECT_EQ(f.CurrentDevice.DeviceInfo.name, "XL-320");
    EXPECT_EQ(f.Grid().Cell(2, rowOf(0)), "0x03FC");
}

TEST_F(LeftPanel, ClicksBesideTheDeviceRowsKeepTheCurrentDeviceHighlighted)
{
    ServoSim& s = sim({"XM430-W350:2:1:1000000", "XL-320:2:7:1000000"});
    TForm1& f = start(s, 2);
    QTreeWidget* list = window->DeviceList();
    // Takes the first check box found in the window, which depends on the order of its children;
    // the assertion after it confirms that it was the right one.
    window->findChild<QCheckBox*>()->click(); // "Adv. Ping": a broadcast scan
    ASSERT_TRUE(f.AdvPing());
    platform.answers = {TMsgResult::No};
    click(button("Scan Start"));
    // Waits for both signs of the end, the scan thread gone and the scan button up again, so that
    // no later result rebuilds the list during the gestures.
    ASSERT_TRUE(waitUntil([&] { return f.MMThreadScan == nullptr && !f.LeftPanel().scanDown; }));
    ASSERT_EQ(list->topLevelItemCount(), 2);
    // the list's rows are made anew whenever it changes: they are told apart by their model
    auto highlighted = [&] {
        QStringList models;
        for (QTreeWidgetItem* item : list->selectedItems())
            models << item->text(1);
        return models.join(' ').toStdString();
    };
    // The point is kept rather than the item, because the rows may be replaced while the position
    // of the first row stays usable for the Ctrl+click.
    const QPoint xm = list->visualItemRect(list->topLevelItem(0)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, xm);
    ASSERT_TRUE(waitUntil([&] { return !f.ReadingAll(); }));
    ASSERT_EQ(f.CurrentDevice.DeviceInfo.name, "XM430-W350");
    ASSERT_EQ(highlighted(), "XM430-W350");

    // Three pixels above the bottom edge, halfway across. The assertion makes sure that the two
    // rows do not reach down that far.
    const QPoint empty(list->viewport()->width() / 2, list->viewport()->height() - 3);
    ASSERT_EQ(list->itemAt(empty), nullptr);
    // Qt's item views normally drop the highlight on such gestures: a click on empty space clears
    // the selection, and a Ctrl+click on a selected row toggles it off.
    const struct {
        const char* gesture;
        std::function<void()> make;
    } gestures[] = {
        {"click below the rows", [&] { QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, empty); }},
        {"double click below the rows",
         [&] {
             QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, empty);
             QTest::mousePress(list->viewport(), Qt::LeftButton, {}, empty);
             QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, empty);
             QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, empty);
         }},
        {"Ctrl+click on the highlighted row",
         [&] { QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, xm); }},
    };
    // The gestures run one after another on the same window, so each one must leave the state that
    // the next starts from.
    for (const auto& g : gestures) {
        SCOPED_TRACE(g.gesture);
        g.make();
        ASSERT_TRUE(waitUntil([&] { return !f.ReadingAll(); }));
        QApplication::processEvents();
        EXPECT_EQ(highlighted(), "XM430-W350");
        ASSERT_NE(list->currentItem(), nullptr);
        EXPECT_EQ(list->currentItem()->text(1), "XM430-W350");
        EXPECT_EQ(f.CurrentDevice.DeviceInfo.name, "XM430-W350");
        EXPECT_EQ(f.TargetID(), 1);
        EXPECT_FALSE(f.Grid().Cell(2, rowOf(116)).isEmpty());
    }
}

// Each chart window started on its kind of device, then another device chosen in the list: the
// other's bytes are neither charted nor charted after Start.
TEST_F(LeftPanel, ChartWindowsChartOnlyTheKindOfDeviceTheyAreFor)
{
    ServoSim& s = sim({"AX-12:1:1:57143", "AX-S1:1:100:57143"});
    TForm1& f = start(s, 1, 57143);
    // The rows are given directly instead of by a scan, which fixes their order: row 0 is the
    // AX-12, row 1 the AX-S1.
    f.ShowDeviceList({{"1", "AX-12", "57143"}, {"100", "AX-S1", "57143"}});
    QApplication::processEvents();
    QTreeWidget* list = window->DeviceList();
    auto pick = [&](int row) {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->topLevelItem(row)).center());
        ASSERT_TRUE(waitUntil([&] { return !f.ReadingAll(); }));
        QApplication::processEvents();
    };
    // The button and the point count are functions, so the chart window is looked up after its
    // menu entry was chosen and the count is fresh at each call.
    const struct {
        const char* entry;
        int chartedRow, otherRow;
        std::function<QPushButton*()> startButton;
        std::function<qsizetype()> points;
    } windows[] = {
        {"AX-S1 Trend...", 1, 0, [&] { return window->findChild<TTrendForm*>()->StartButton(); },
         [&] { return window->findChild<TTrendForm*>()->Logic.Series[0].points.size(); }},
        {"Servo Jog...", 0, 1, [&] { return window->findChild<TJogForm*>()->StartButton(); },
         [&] { return window->findChild<TJogForm*>()->Logic.Series[1].points.size(); }},
    };
    for (const auto& w : windows) {
        SCOPED_TRACE(w.entry);
        pick(w.chartedRow);
        chooseFromPanelMenu({w.entry});
        QPushButton* startButton = w.startButton();
        ASSERT_TRUE(startButton->isVisible());
        QTest::mouseClick(startButton, Qt::LeftButton);
        // Five points show that charting really runs before the device is changed; otherwise a
        // count that stands still later would mean nothing.
        ASSERT_TRUE(waitUntil([&] { return w.points() >= 5; }));

        pick(w.otherRow);
        // The chart has to stop by itself: nobody presses the button, yet its caption must return
        // to "Start" within three seconds.
        ASSERT_TRUE(waitUntil([&] { return startButton->text() == "Start"; }, 3000)) << "the chart goes on";
        const qsizetype charted = w.points();
        QTest::qWait(300);
        EXPECT_EQ(w.points(), charted);
        // Start pressed with the wrong kind of device selected must have no effect: the caption
        // stays and the count does not grow in 300 ms.
        QTest::mouseClick(startButton, Qt::LeftButton);
        QTest::qWait(300);
        EXPECT_EQ(startButton->text().toStdString(), "Start");
        EXPECT_EQ(w.points(), charted);
        startButton->window()->close();
    }
}

} // namespace
} // namespace tarvik::testing
