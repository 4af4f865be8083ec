// What the window looks like when it is shown: its place on the screen and while dragged, the
// focus, the hints' display time, the device list's columns and the terminator item.
#include "app/tests/Fixture.h"
#include "ui/GridView.h"
#include "ui/MainWindow.h"

#include "catalogue/ModelTable.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollBar>
#include <QTreeWidget>

namespace tarvik::testing {
namespace {

TEST_F(Session, StoredPlacementComesBackInsideTheScreen)
{
    const QRect screen = QGuiApplication::primaryScreen()->virtualGeometry();
    // QRect::right() would be one less than this. On a screen 1920 wide starting at 0, `right` is
    // 1920, so a window 560 wide that sticks out on the right is expected at 1920 - 560 - 5 =
    // 1355.
    const int right = screen.left() + screen.width(); // first column past the screen
    const int bottom = screen.top() + screen.height();
    // `stored` is the saved place and size, `at` the expected top left corner. A window that
    // sticks out is moved to 5 pixels from the edge, and one that is too tall is cut to the
    // screen's height less 10. The expected places on the right count on the width staying 560.
    const struct {
        const char* what;
        QRect stored;
        QPoint at;
        int height;
    } cases[] = {
        {"inside", {screen.left() + 30, screen.top() + 40, 560, 500}, {screen.left() + 30, screen.top() + 40}, 500},
        {"sticking out left", {screen.left() - 300, screen.top() + 40, 560, 500}, {screen.left() + 5, screen.top() + 40}, 500},
        {"sticking out right and below", {right - 100, bottom - 100, 560, 500}, {right - 560 - 5, bottom - 500 - 5}, 500},
        {"beyond the right edge", {right + 2000, screen.top() + 60, 560, 500}, {right - 560 - 5, screen.top() + 60}, 500},
        {"beyond the top left corner", {screen.left() - 3000, screen.top() - 3000, 560, 500}, {screen.left() + 5, screen.top() + 5}, 500},
        {"taller than the screen", {screen.left() + 20, screen.top() + 20, 560, screen.height() + 200}, {screen.left() + 20, screen.top() + 5}, screen.height() - 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Despite their names, POS.XSize and POS.YSize hold the right and bottom edges, not a
        // size: a window at 30 that is 560 wide is stored with POS.XSize=590.
        writeSettings(QString("[FORM]\nPOS.X=%1\nPOS.Y=%2\nPOS.XSize=%3\nPOS.YSize=%4\n")
                          .arg(c.stored.left())
                          .arg(c.stored.top())
                          .arg(c.stored.left() + c.stored.width())
                          .arg(c.stored.top() + c.stored.height()));
        TForm1& f = create();
        {
            // The window refers to the form, so this inner block destroys it before form.reset()
            // runs. The next round then creates a form that starts from the newly written
            // settings.
            TMainWindow window(f);
            window.RestorePlacement();
            const QPoint at = window.frameGeometry().topLeft();
            EXPECT_EQ(at, c.at) << at.x() << "," << at.y() << " instead of " << c.at.x() << "," << c.at.y();
            EXPECT_EQ(window.frameGeometry().height(), c.height);
        }
        form.reset();
    }
}

TEST_F(Session, ShownWindowFocusesThePortBoxAndKeepsHintsTenSeconds)
{
    TForm1& f = create();
    TMainWindow window(f);
    window.show();
    QApplication::processEvents();
    // The window has an editable combo box for the speed and a fixed one for the port, so
    // isEditable() is enough to tell which of them has the focus.
    auto* focused = qobject_cast<QComboBox*>(window.focusWidget());
    ASSERT_NE(focused, nullptr);
    EXPECT_FALSE(focused->isEditable()) << "the port box, not the speed box";

    int hinted = 0;
    // The display time is checked on widgets without a hint too. Qt's default for it is -1, so a
    // widget that was left out fails here even before it gets a hint.
    for (QWidget* w : window.findChildren<QWidget*>()) {
        EXPECT_EQ(w->toolTipDuration(), TMainWindow::kHintDisplayTime) << w->metaObject()->className();
        if (!w->toolTip().isEmpty())
            ++hinted;
    }
    EXPECT_GE(hinted, 8) << "the communication indicator and the protocol-1 alarm indicators";
}

TEST_F(Session, DeviceListShowsEveryIdNameAndSpeedWhole)
{
    TForm1& f = create();
    TMainWindow window(f);
    window.show();
    QString longest;
    // Longest means most characters, not most pixels; of several names with the same length the
    // first one is kept.
    for (const TDXDeviceInfo& row : DXDeviceInfoTable())
        if (QString::fromStdString(row.name).size() > longest.size())
            longest = QString::fromStdString(row.name);
    // the grid of a long table keeps its three columns whole beside the list
    f.ModelMenuChosen("XM430-W350");
    QApplication::processEvents();
    // The vertical bar has to be visible for this check to count: it shows that the table is
    // longer than the grid and that the bar takes its share of the width, and the columns must
    // still fit beside it.
    EXPECT_TRUE(window.Grid()->verticalScrollBar()->isVisible());
    EXPECT_FALSE(window.Grid()->horizontalScrollBar()->isVisible());

    QTreeWidget* list = window.DeviceList();
    const QFontMetrics metrics(list->font());
    const struct {
        std::vector<TDeviceListRow> rows;
        bool allInSight; // no sideways scrolling needed
    } cases[] = {
        {{{"253", "XM430-W350", "10500000"}, {"100", "AX-S1", "57143"}, {"7", "XL-320", "1000000"}}, true},
        {{{"200", "MorvanewithIMU", "57600"}, {"1", longest, "4500000"}}, false},
    };
    for (const auto& c : cases) {
        f.ShowDeviceList(c.rows);
        emit f.DeviceListChanged();
        QApplication::processEvents();
        // The comparison is strict, so a column exactly as wide as its text fails; some room
        // beyond the text is required in both cases.
        for (int row = 0; row < list->topLevelItemCount(); ++row)
            for (int column = 0; column < 3; ++column) {
                const QString text = list->topLevelItem(row)->text(column);
                EXPECT_GT(list->columnWidth(column), metrics.horizontalAdvance(text)) << text.toStdString();
            }
        // The header's length is the sum of the column widths. Only the first case has to fit the
        // viewport; with the longest name of the catalogue the list may scroll sideways.
        if (c.allInSight) {
            EXPECT_LE(list->header()->length(), list->viewport()->width());
        }
        // The picture is for a person to look at and its saving is not checked. It is named after
        // the first row's ID, so the first case writes tarvik-device-list-253.png.
        window.grab().save(QDir::tempPath() + "/tarvik-device-list-" + c.rows[0].id + ".png");
    }
}

TEST_F(Session, DraggingByTheLeftPanelKeepsTheWindowTenPixelsInside)
{
    const QRect screen = QGuiApplication::primaryScreen()->virtualGeometry();
    TForm1& f = create();
    TMainWindow window(f);
    window.show();
    QApplication::processEvents();
    const QPoint start(screen.left() + 100, screen.top() + 40);
    // `by` is the mouse movement and `at` the expected corner. From x = 100 on a screen starting
    // at 0, a drag by -500 would lead to -400 and has to stop at 10.
    const struct {
        QPoint by;
        QPoint at;
    } cases[] = {
        {{20, 30}, start + QPoint(20, 30)},
        {{-500, 0}, {screen.left() + 10, start.y()}},
        {{screen.width(), -500}, {screen.left() + screen.width() - window.frameGeometry().width() - 10, screen.top() + 10}},
    };
    QWidget* panel = window.LeftPanel();
    const QPoint grip(2, 2); // the panel's own background, inside its margin
    for (const auto& c : cases) {
        window.move(start);
        // Taken after the move, because the grip's place on the screen depends on where the window
        // stands now.
        const QPoint from = panel->mapToGlobal(grip);
        // The events are built by hand so that the local and the global position shift by the same
        // distance, whichever of the two the panel reads.
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(grip), QPointF(grip), QPointF(from), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(panel, &press);
        // As Qt defines it for a move, no button caused the event, while the left one is listed as
        // held down.
        QMouseEvent drag(QEvent::MouseMove, QPointF(grip + c.by), QPointF(grip + c.by), QPointF(from + c.by),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(panel, &drag);
        // The release ends this drag before the next case puts the window back at `start`.
        // sendEvent returns after the event is handled, so the position can be read right away.
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(grip + c.by), QPointF(grip + c.by),
                            QPointF(from + c.by), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(panel, &release);
        const QPoint at = window.frameGeometry().topLeft();
        EXPECT_EQ(at, c.at) << at.x() << "," << at.y() << " instead of " << c.at.x() << "," << c.at.y();
    }
}

TEST_F(Session, TerminatorItemOfThePopupMenuSwitchesTheBoard)
{
    const QString sys = root.path() + "/sys";
    ftdiPort(sys, "ttyUSB30", 1, 1, 4); // COM63 by the fixed port map
    ftdiBackend.devices = {{1, 4, "Z310"}};
    // With the pins read as 0x00 the item is expected to come up unchecked, so triggering it has
    // to switch the terminator on.
    ftdiBackend.pins = 0x00;
    useFixtureSysfs(sys);
    TForm1& f = create();
    TMainWindow window(f);
    f.ShowPorts({{"COM63", "FTDI", 63}});
    // The port is selected before the menu is asked, as the item is expected to be visible and
    // enabled for a Z310 board on the selected port.
    f.SelectPort(0);

    // The menu itself is not opened: the signal alone has to bring the items up to date.
    emit window.LeftPanelMenu()->aboutToShow();
    QApplication::processEvents();
    QAction* item = nullptr;
    for (QAction* a : window.LeftPanelMenu()->actions())
        if (a->text() == "Enable RS485 Terminator (Z310)")
            item = a;
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->isVisible());
    EXPECT_TRUE(item->isEnabled());
    EXPECT_FALSE(item->isChecked());
    // Cleared so that the call found below can only come from the trigger, not from reading the
    // pins for the menu.
    ftdiBackend.calls.clear();
    item->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(item->isChecked());
    EXPECT_NE(std::find(ftdiBackend.calls.begin(), ftdiBackend.calls.end(), "bitmode 88 20"), ftdiBackend.calls.end());
}

} // namespace
} // namespace tarvik::testing
