// The widgets' wiring, driven with QTest on the offscreen platform.
#include "app/tests/Fixture.h"
#include "ui/GridView.h"
#include "ui/MainWindow.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTreeWidget>

namespace tarvik::testing {
namespace {

class Window : public Session {
protected:
    // Captions change with the state, as "Scan Start" and "Scan Stop" do, so tests look a button
    // up by its present text at each use. Returns null when no button has that text.
    QPushButton* button(TMainWindow& w, const QString& text)
    {
        for (QPushButton* b : w.findChildren<QPushButton*>())
            if (b->text() == text)
                return b;
        return nullptr;
    }
};

// One session from start to finish, in which each stage relies on the one before: the scan fills
// the list, the list picks the MX-28, and its goal position is edited, then edited again under
// monitoring.
TEST_F(Window, ScanSelectEditAndMonitorThroughTheWidgets)
{
    ServoSim& s = sim({"AX-12:1:1:57143", "MX-28:1:3:57143"});
    TForm1& f = create();
    TMainWindow window(f);
    window.show();
    EXPECT_EQ(window.width(), 560);
    EXPECT_FALSE(window.JogWindow()->isVisible());
    EXPECT_FALSE(window.LeftPanel()->findChild<QPushButton*>()->isEnabled()) << "left panel disabled until a port opens";
    open(s, 57143, 20);
    QApplication::processEvents();
    EXPECT_TRUE(button(window, "&Read All")->isEnabled());
    EXPECT_EQ(button(window, "Port &Close")->isChecked(), true);

    platform.answers = {TMsgResult::No};
    QTest::mouseClick(button(window, "Scan Start"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return window.DeviceList()->topLevelItemCount() >= 2; }))
        << f.DeviceList().size() << " thread " << (f.MMThreadScan != nullptr) << " down " << f.LeftPanel().scanDown
        << " speed " << f.COMUserBaudrate() << " boxes " << platform.texts().join('|').toStdString();
    // Two rows are enough, so the scan is cut short here. The thread pointer is checked straight
    // after the click, which means stopping must be complete when the click returns.
    QTest::mouseClick(button(window, "Scan Stop"), Qt::LeftButton);
    EXPECT_EQ(f.MMThreadScan, nullptr);
    EXPECT_EQ(window.DeviceList()->topLevelItem(0)->text(1), "AX-12");

    // selecting a row reads the device
    window.DeviceList()->clearSelection();
    // The selection was cleared first, so choosing this row is a change of selection even if the
    // scan had left it highlighted.
    window.DeviceList()->setCurrentItem(window.DeviceList()->topLevelItem(1));
    ASSERT_TRUE(waitUntil([&] { return !f.ReadingAll(); }));
    EXPECT_EQ(f.CurrentDevice.DeviceInfo.name, "MX-28");
    EXPECT_EQ(f.TargetID(), 3);

    // a spin editor in the grid writes the goal position
    TGridView* grid = window.Grid();
    // Row 0 of Cell() is the header, so the search starts at 1 and the model index is one less:
    // Cell row 31 is model row 30.
    int goal = -1;
    for (int r = 1; r < f.Grid().RowCount(); ++r)
        if (f.Grid().Cell(0, r) == "30")
            goal = r;
    ASSERT_GT(goal, 0);
    const QModelIndex cell = f.Grid().index(goal - 1, 2);
    grid->scrollTo(cell);
    grid->setCurrentIndex(cell);
    grid->edit(cell);
    auto* spin = grid->findChild<QSpinBox*>();
    ASSERT_NE(spin, nullptr);
    EXPECT_TRUE(f.EditorOpen());
    spin->setValue(1234);
    QTest::keyClick(spin, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_FALSE(f.EditorOpen());
    EXPECT_TRUE(f.Grid().Cell(2, goal).startsWith("1234")) << f.Grid().Cell(2, goal).toStdString();
    // The simulator answers with one byte. 1234 is 0x04D2, so address 30 holds the low byte 0xD2
    // and the reply is "ok 210".
    EXPECT_EQ(s.control("get 1:3 30"), QString("ok %1").arg(1234 & 0xFF));

    // monitoring with an editor open: stopping closes the editor and never hangs
    QTest::mouseClick(button(window, "&Auto Update"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return f.StatusPanel()[1].endsWith("ms"); }));
    grid->setCurrentIndex(cell);
    grid->edit(cell);
    ASSERT_TRUE(f.EditorOpen());
    QTest::mouseClick(button(window, "&Auto Update"), Qt::LeftButton);
    EXPECT_EQ(f.MMThreadAutoUpdate, nullptr);
    EXPECT_FALSE(f.EditorOpen());
    // A closed editor is deleted later, through a posted event. Sending those events now makes the
    // lookup below show whether the editor is really gone.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(grid->findChild<QSpinBox*>(), nullptr);

    window.grab().save(root.path() + "/window.png");
    window.close();
    EXPECT_TRUE(f.Closed());
    EXPECT_FALSE(window.JogWindow()->isVisible());
}

TEST_F(Window, PopupMenuHoldsItsItemsInOrder)
{
    TForm1& f = create();
    TMainWindow window(f);
    QStringList texts;
    // Separators become "-" and submenus give their title, so one list of strings describes the
    // order of the whole menu.
    for (QAction* a : window.LeftPanelMenu()->actions())
        texts << (a->isSeparator() ? QString("-") : a->menu() ? a->menu()->title()
                                                              : a->text());
    ASSERT_EQ(texts.size(), 11);
    // The first two of the eleven entries count towards the size but their texts are not compared;
    // the remaining nine must match in order, including one with an empty text.
    EXPECT_EQ(texts.mid(2), QStringList({"-", "", "-", "Protocol", "Fix Baudrate", "-", "Servo Jog...", "AX-S1 Trend...", "Packet Monitor..."}));
}

} // namespace
} // namespace tarvik::testing
