// The grid and the device list as a user meets them: keys typed where the keyboard sends them,
// clicks on the real cells and rows, servo-sim as the bus.
#include "WindowFixture.h"
#include "ui/GridView.h"
#include "ui/MainWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>
#include <QTreeWidget>

namespace tarvik::testing {
namespace {

class Road : public ShownWindow {
protected:
    void load(int id)
    {
        form->TargetIdChanged(id);
        form->ActionReadAllExecute();
        QApplication::processEvents();
    }
    TGridView* grid() const { return window->Grid(); }
    QModelIndex cellOf(int address, int column = 2) const { return form->Grid().index(rowOf(address) - 1, column); }
    // The middle of a cell, scrolled into sight, in the grid's viewport.
    QPoint centreOf(const QModelIndex& index) const
    {
        grid()->scrollTo(index);
        return grid()->visualRect(index).center();
    }
    // Makes a value cell current as a click on it does, with the grid focused.
    void goTo(int address)
    {
        QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, centreOf(cellOf(address)));
        ASSERT_EQ(grid()->currentIndex(), cellOf(address));
    }
    // The events a window system delivers for a double click (QTest's double click alone is
    // one event, with no press before it).
    void doubleClick(const QModelIndex& index)
    {
        const QPoint at = centreOf(index);
        QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, at);
        QTest::mousePress(grid()->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(grid()->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(grid()->viewport(), Qt::LeftButton, {}, at);
    }
    // Each key goes to the widget holding the focus, as the keyboard sends it.
    void type(const QString& keys)
    {
        for (const QChar c : keys) {
            QWidget* focused = QApplication::focusWidget();
            ASSERT_NE(focused, nullptr);
            QTest::keyClick(focused, c.toLatin1());
        }
    }
    void key(Qt::Key k, Qt::KeyboardModifiers modifiers = {})
    {
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        QTest::keyClick(focused, k, modifiers);
    }
    bool insideGrid(QWidget* w) const { return w && (w == grid() || grid()->isAncestorOf(w)); }
    // The item's bytes as the simulated device holds them, unsigned.
    qint64 held(ServoSim& s, const QString& device, int address)
    {
        const int width = form->CurrentDevice.DeviceInfo.MemMapInfo[address].MargeNext + 1;
        qint64 value = 0;
        for (int k = width - 1; k >= 0; --k)
            value = value << 8 | s.control(QString("get %1 %2").arg(device).arg(address + k)).section(' ', 1, 1).toLongLong();
        return value;
    }
    // The open editor of the grid (a closed one may wait for its deletion).
    template <typename Editor>
    Editor* editor() const
    {
        for (Editor* e : grid()->findChildren<Editor*>())
            if (e->isVisible())
                return e;
        return nullptr;
    }
};

TEST_F(Road, TypedNumbersOutsideTheRangeAreClampedWithABeepThenWritten)
{
    const struct {
        int protocol;
        const char* device; // servo-sim's P:ID
        const char* model;
        int address;
        const char* typed;
        qint64 held;
        int beeps;
    } cases[] = {
        {1, "1:1", "AX-12", 30, "1100", 1023, 1}, // Goal Position 0..1023
        {1, "1:1", "AX-12", 30, "700", 700, 0},
        {2, "2:7", "XL-320", 5, "300", 254, 1},               // Return Delay Time 0..254
        {2, "2:7", "XL-320", 25, "9", 7, 1},                  // LED 0..7
        {2, "2:7", "XL-320", 30, "-5", 0, 1},                 // below the minimum
        {2, "2:1", "XM430-W350", 116, "2000000", 1048575, 1}, // 4-byte Goal Position
        {2, "2:1", "XM430-W350", 116, "-2000000", -1048575, 1},
        {2, "2:1", "XM430-W350", 116, "-1234", -1234, 0},
    };
    for (const int protocol : {1, 2}) {
        SCOPED_TRACE(protocol);
        ServoSim& s = protocol == 1 ? sim({"AX-12:1:1:1000000"}) : sim({"XM430-W350:2:1:1000000", "XL-320:2:7:1000000"});
        TForm1& f = start(s, protocol, 1000000);
        for (const auto& c : cases) {
            if (c.protocol != protocol)
                continue;
            SCOPED_TRACE(std::string(c.model) + " " + std::to_string(c.address) + " typed " + c.typed);
            load(QString(c.device).section(':', 1).toInt());
            ASSERT_EQ(f.CurrentDevice.DeviceInfo.name, c.model);
            goTo(c.address);
            platform.sounds.clear();
            type(c.typed);
            ASSERT_TRUE(f.EditorOpen()) << "a typed digit opens the editor";
            key(Qt::Key_Return);
            ASSERT_TRUE(waitUntil([&] { return !f.EditorOpen(); }, 5000));
            EXPECT_EQ(held(s, c.device, c.address), c.held < 0 ? c.held & 0xFFFFFFFF : c.held); // the bytes as unsigned
            EXPECT_EQ(platform.count(TSound::Beep), c.beeps);
            EXPECT_EQ(f.Grid().Cell(2, rowOf(c.address)).section(' ', 0, 0), QString::number(c.held))
                << f.Grid().Cell(2, rowOf(c.address)).toStdString();
        }
        window.reset();
        form.reset();
        sims.clear();
    }
}

TEST_F(Road, TheHexEditorTakesOnlyHexDigitsAsTheyAreTyped)
{
    ServoSim& s = sim({"AX-12:1:1:1000000"});
    TForm1& f = start(s, 1, 1000000);
    load(1);
    const struct {
        const char* typed;
        const char* shown; // what the editor holds
        qint64 held;
    } cases[] = {
        {"zz7f", "7f", 0x7F}, // the letters that are no digit are refused, not the whole entry
        {"0x1g5", "0x15", 0x15},
        {"x3", "3", 0x03},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        goTo(17); // Alarm LED
        key(Qt::Key_F2);
        auto* line = editor<QLineEdit>();
        ASSERT_NE(line, nullptr);
        type(c.typed);
        EXPECT_EQ(line->text().toStdString(), c.shown);
        key(Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return !f.EditorOpen(); }, 5000));
        EXPECT_EQ(held(s, "1:1", 17), c.held);
    }
}

TEST_F(Road, ListEditorsOfferOnlyTheValuesTheModelAllows)
{
    ServoSim& s = sim({"XL-320:2:7:1000000"});
    TForm1& f = start(s, 2, 1000000);
    load(7);
    ASSERT_EQ(f.CurrentDevice.DeviceInfo.name, "XL-320");
    s.control("set 2:7 11 1"); // wheel mode
    f.ActionReadAllExecute();
    const struct {
        int address;
        QStringList offered;
        QString current;
    } cases[] = {
        // the speed list names eight indexes; the XL-320 takes four
        {4, {"0 (9600bps)", "1 (57600bps)", "2 (115200bps)", "3 (1000000bps)"}, "3 (1000000bps)"},
        // control modes 1..2 of a three-line list
        {11, {"1 (Wheel Mode)", "2 (Join Mode)"}, "1 (Wheel Mode)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        goTo(c.address);
        key(Qt::Key_F2);
        auto* box = editor<QComboBox>();
        ASSERT_NE(box, nullptr);
        QStringList items;
        for (int i = 0; i < box->count(); ++i)
            items << box->itemText(i);
        EXPECT_EQ(items, c.offered);
        EXPECT_EQ(box->currentText(), c.current);
        key(Qt::Key_Escape);
        ASSERT_TRUE(waitUntil([&] { return !f.EditorOpen(); }, 5000));
    }
    // choosing the other mode by keyboard writes it
    goTo(11);
    key(Qt::Key_F2);
    key(Qt::Key_Down);
    key(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !f.EditorOpen(); }, 5000));
    EXPECT_EQ(held(s, "2:7", 11), 2);
    EXPECT_EQ(f.Grid().Cell(2, rowOf(11)), "2 (Join Mode)");
}

TEST_F(Road, ValueEditorOpensOnDoubleClickF2EnterOrATypedDigitNotOnASingleClick)
{
    ServoSim& s = sim({"AX-12:1:1:1000000"});
    TForm1& f = start(s, 1, 1000000);
    load(1);
    const QModelIndex goal = cellOf(30);

    // clicks on a value, as many as a user makes: no editor, the bus stays free
    for (int k = 0; k < 2; ++k)
        QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, centreOf(goal));
    EXPECT_EQ(grid()->currentIndex(), goal);
    EXPECT_FALSE(QTest::qWaitFor([&] { return f.EditorOpen(); }, 3 * QApplication::doubleClickInterval()))
        << "a click opened the editor";

    const struct {
        const char* how;
        std::function<void()> open;
    } openers[] = {
        {"double click", [&] { doubleClick(goal); }},
        {"F2", [&] { key(Qt::Key_F2); }},
        {"Enter", [&] { key(Qt::Key_Return); }},
        {"a digit", [&] { type("3"); }},
    };
    for (const auto& o : openers) {
        SCOPED_TRACE(o.how);
        grid()->setFocus();
        o.open();
        ASSERT_TRUE(f.EditorOpen());
        EXPECT_NE(editor<QSpinBox>(), nullptr);
        key(Qt::Key_Escape);
        EXPECT_FALSE(f.EditorOpen());
        EXPECT_TRUE(QApplication::focusWidget() == grid());
    }
}

TEST_F(Road, OpenEditorPausesMonitoringWithoutTheLampClaimingTraffic)
{
    ServoSim& s = sim({"AX-12:1:1:1000000"});
    TForm1& f = start(s, 1, 1000000);
    load(1);
    f.SetAutoUpdateDelayMenu(1);
    QTest::mouseClick(button("&Auto Update"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return f.StatusPanel()[1].endsWith("ms"); }, 5000)) << f.CommLedHint().toStdString();
    doubleClick(cellOf(30));
    ASSERT_TRUE(f.EditorOpen());
    // monitoring cycles every millisecond; while the editor holds the bus none may light "Sending"
    QTest::qWait(300);
    EXPECT_FALSE(f.CommLedHint().startsWith("Sending")) << f.CommLedHint().toStdString();
    EXPECT_NE(f.CommLedColour(), colours::Yellow);
    key(Qt::Key_Escape);
    // and monitoring goes on once the editor lets go
    s.control("set 1:1 25 1");
    EXPECT_TRUE(waitUntil([&] { return f.Grid().Cell(2, rowOf(25)).startsWith("1 "); }));
}

TEST_F(Road, TabLeavesTheGridAndCaptionClicksMakeTheValueCurrent)
{
    ServoSim& s = sim({"AX-12:1:1:1000000"});
    TForm1& f = start(s, 1, 1000000);
    load(1);

    // Tab from a value leaves the grid; so does Tab from an editor, after writing the value
    goTo(30);
    key(Qt::Key_Tab);
    EXPECT_FALSE(insideGrid(QApplication::focusWidget())) << QApplication::focusWidget()->metaObject()->className();
    goTo(30);
    key(Qt::Key_F2);
    ASSERT_TRUE(f.EditorOpen());
    type("600");
    key(Qt::Key_Tab);
    ASSERT_TRUE(waitUntil([&] { return !f.EditorOpen(); }, 5000));
    EXPECT_EQ(held(s, "1:1", 30), 600);
    EXPECT_FALSE(insideGrid(QApplication::focusWidget()));

    // a press on the caption (or address) of any row of a merged item makes its value current
    const struct {
        int address; // the row pressed
        int column;
        int value; // the item whose value becomes current
    } presses[] = {
        {31, 1, 30},
        {31, 0, 30},
        {30, 1, 30},
        {25, 1, 25},
        {1, 1, 0},
    };
    for (const auto& p : presses) {
        SCOPED_TRACE(std::to_string(p.address) + ":" + std::to_string(p.column));
        QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, centreOf(cellOf(p.address, p.column)));
        EXPECT_EQ(grid()->currentIndex(), cellOf(p.value));
        EXPECT_EQ(grid()->selectionModel()->selectedIndexes(), QModelIndexList{cellOf(p.value)});
        EXPECT_FALSE(f.EditorOpen());
    }
    // a double click on the caption of a merged item's second row edits the item
    doubleClick(cellOf(31, 1));
    ASSERT_TRUE(f.EditorOpen());
    type("640");
    key(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !f.EditorOpen(); }, 5000));
    EXPECT_EQ(held(s, "1:1", 30), 640);
    EXPECT_EQ(QApplication::focusWidget(), grid());
}

TEST_F(Road, DeviceListRowsLoadOnClickEvenWhenHighlightedAndOnEnter)
{
    ServoSim& s = sim({"XM430-W350:2:1:1000000", "XL-320:2:7:1000000"});
    TForm1& f = start(s, 2, 1000000);
    QTreeWidget* list = window->DeviceList();
    // a broadcast scan from the speed in the box downwards
    window->findChild<QCheckBox*>()->click();
    ASSERT_TRUE(f.AdvPing());
    platform.answers = {TMsgResult::No};
    QTest::mouseClick(button("Scan Start"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return f.MMThreadScan == nullptr && !f.LeftPanel().scanDown; }));
    ASSERT_EQ(list->topLevelItemCount(), 2);
    QTreeWidgetItem* xl = list->topLevelItem(1);
    ASSERT_EQ(xl->text(1), "XL-320");
    ASSERT_TRUE(xl->isSelected()) << "the last device found is highlighted";
    ASSERT_NE(f.CurrentDevice.DeviceInfo.name, "XL-320");

    auto click = [&](QTreeWidgetItem* item) {
        const QRect r = list->visualItemRect(item);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
        ASSERT_TRUE(waitUntil([&] { return !f.ReadingAll(); }));
        QApplication::processEvents();
    };
    click(xl);
    EXPECT_EQ(f.CurrentDevice.DeviceInfo.name, "XL-320");
    EXPECT_EQ(f.TargetID(), 7);
    EXPECT_FALSE(f.Grid().Cell(2, rowOf(30)).isEmpty());

    // the other device's table starts at its top, wherever the last one was scrolled to
    QScrollBar* bar = grid()->verticalScrollBar();
    bar->setValue(bar->maximum());
    ASSERT_GT(bar->value(), 0);
    click(list->topLevelItem(0));
    EXPECT_EQ(f.CurrentDevice.DeviceInfo.name, "XM430-W350");
    EXPECT_EQ(bar->value(), 0);
    EXPECT_EQ(grid()->rowAt(0), 0);

    // Enter on a row reads that device again
    s.control("set 2:1 65 1"); // LED on
    list->setFocus();
    key(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !f.ReadingAll(); }));
    EXPECT_TRUE(f.Grid().Cell(2, rowOf(65)).startsWith("1 ")) << f.Grid().Cell(2, rowOf(65)).toStdString();
}

} // namespace
} // namespace tarvik::testing
