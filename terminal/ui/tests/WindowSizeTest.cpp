// The window's size rules, then the shown window: resized by the user, a toolbar shown,
// Ctrl with the mouse wheel, files dropped on it, and where it and the properties dialog stand.
#include <QApplication>
#include <QLabel>
#include <QMimeData>
#include <QComboBox>
#include <QPushButton>
#include <QSpinBox>
#include <QScreen>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <QWheelEvent>
#include <QWindow>
#include <gtest/gtest.h>

#include "app/CommandLine.h"
#include "ui/MainWindow.h"
#include "ui/PropertiesDialog.h"
#include "app/WindowSize.h"
#include "screen-widget/TMJWcrt.h"
#include "UiHome.h"
#include "testing/QtEnvironment.h"
#include "testing/WaitUntil.h"

namespace brisel {

namespace {

// Checks the size rules first as plain functions with worked numbers, then the same rules on a
// shown window. The window tests share a pattern: show, wait until the panel fits the screen's
// cells exactly, act as the user would, and wait for the fit again. Tests about the next start
// close and destroy the window, then show a second one over the same settings directory. The waits
// are needed because sizes settle over several rounds of events.
[[maybe_unused]] testing::Environment* const qtEnvironment =
    testing::AddGlobalTestEnvironment(new virelo::QtEnvironment("brisel_ui_size_test"));

using virelo::WaitUntil;

// The rectangle around all monitors. Uniting with a null rectangle gives the other one unchanged,
// so the start value adds nothing. With no screen the result is empty, which some tests check
// before they use it.
QRect AllScreens()
{
    QRect all;
    for (QScreen* s : QGuiApplication::screens())
        all = all.united(s->geometry());
    return all;
}

} // namespace

TEST(WindowSizeRules, TheAreaGivesWholeCellsWithinTheLimits)
{
    const QSize cell(7, 15);
    struct Case {
        const char* what;
        QSize area;
        TCellCount cells;
    };
    // With cells of 7 by 15, an area of 563 by 367 is 80.4 by 24.5 cells, just under the half, and
    // gives 80 by 24. One pixel more each way, 564 by 368, passes the half and gives 81 by 25.
    // Results are then held between 60 by 10 and 512 by 512, so an area of no or negative size
    // still gives a usable screen.
    const Case cases[] = {
        {"exact fit", {80 * 7, 24 * 15}, {80, 24}},
        {"less than half a cell more is dropped", {80 * 7 + 3, 24 * 15 + 7}, {80, 24}},
        {"half a cell rounds away from zero", {80 * 7 + 4, 24 * 15 + 8}, {81, 25}},
        {"a larger half is a whole cell", {80 * 7 + 6, 24 * 15 + 14}, {81, 25}},
        {"too small for the least screen", {100, 30}, {60, 10}},
        {"nothing left at all", {0, -20}, {60, 10}},
        {"beyond the largest screen", {600 * 7, 600 * 15}, {512, 512}},
    };
    // EXPECT lets the remaining rows run after a failure, and the label tells which one failed.
    for (const Case& c : cases)
        EXPECT_EQ(CellsForArea(c.area, cell), c.cells) << c.what;
}

TEST(WindowSizeRules, TheWheelStepsTheFontOnePointWithinSevenToTwenty)
{
    struct Case {
        int current;
        bool up;
        int next;
    };
    // Inside the range a step is one point and stops at the ends. From outside, a step toward the
    // range lands on its nearest end: 25 down gives 20 rather than 24, and 3 up gives 7 rather
    // than 4.
    const Case cases[] = {
        {9, true, 10},
        {9, false, 8},
        {19, true, 20},
        {20, true, 20},
        {8, false, 7},
        {7, false, 7},
        // A size from the settings file outside the range: the wheel only turns it toward the range.
        {25, true, 25},
        {25, false, 20},
        {3, false, 3},
        {3, true, 7},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WheelFontSize(c.current, c.up), c.next) << c.current << (c.up ? " up" : " down");
}

TEST(WindowSizeRules, AWheelStepWithinFiveMillisecondsOfTheLastOfItsDirectionIsDropped)
{
    // Both directions start from this time, in milliseconds, so a first step at 1005 is already
    // too early.
    TWheelDebounce wheel(1000);
    struct Step {
        uint64_t ms;
        bool up;
        bool accepted;
    };
    // Gaps are counted from the last step of the same direction, and more than 5 ms is needed. Up:
    // 1005 is 5 after the start, 1011 is 6 after that, 1016 is 5 after 1011. Down: 1012 is 12
    // after the start, 1017 is 5 after that, 1023 is 6 after 1017.
    const Step steps[] = {
        {1005, true, false}, // right after the start
        {1011, true, true},  // 6 ms after the dropped one: every step moves the timestamp
        {1012, false, true}, // the other direction keeps its own time
        {1016, true, false},
        {1017, false, false},
        {1023, false, true},
    };
    // All steps go through one object, so their order matters: each result depends on the times
    // left by those before it.
    for (const Step& s : steps)
        EXPECT_EQ(wheel.Accept(s.up, s.ms), s.accepted) << s.ms;
}

TEST(WindowSizeRules, AWindowIsKeptInsideTheScreenWithItsMargin)
{
    const QRect screen(0, 0, 1600, 1000);
    struct Case {
        const char* what;
        QRect form;
        QRect placed;
    };
    // The margin is 5. Off the right and bottom, the left edge becomes 1600 - 5 - 400 = 1195 and
    // the top 1000 - 5 - 300 = 695. A form 1700 wide cannot keep both edges, and the right one
    // wins: 1600 - 5 - 1700 = -105.
    const Case cases[] = {
        {"inside stays", {100, 100, 400, 300}, {100, 100, 400, 300}},
        {"100 px off the left edge", {-100, 50, 400, 300}, {5, 50, 400, 300}},
        {"off the right and bottom", {1500, 900, 400, 300}, {1195, 695, 400, 300}},
        {"wider than the screen keeps its right edge in view", {-50, 10, 1700, 300}, {-105, 10, 1700, 300}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KeepInsideRect(c.form, screen, 5), c.placed) << c.what;

    // A dialog is centred on its owner first, then kept inside.
    EXPECT_EQ(CentreAndKeepInside({200, 100, 600, 400}, {0, 0, 300, 200}, screen, 10), QRect(350, 200, 300, 200));
    // Centring gives left -300 + (600 - 300) / 2 = -150 and top 700 + (400 - 200) / 2 = 800. The
    // margin of 10 then moves them to 10 and to 1000 - 10 - 200 = 790.
    EXPECT_EQ(CentreAndKeepInside({-300, 700, 600, 400}, {0, 0, 300, 200}, screen, 10), QRect(10, 790, 300, 200));
}

TEST(WindowSizeRules, ToolbarsWrapToANewRowWhereTheRowHasNoRoomLeft)
{
    struct Case {
        const char* what;
        std::vector<int> widths;
        int available;
        std::vector<bool> starts;
    };
    // A flag is true where a bar begins a new row. The first bar's flag stays false, since it
    // needs no break. In the third case 200 + 150 leaves no room for 100 within 400, so that bar
    // wraps; 100 + 250 fits, and 300 wraps again. A row filled exactly, 300 of 300, does not wrap.
    const Case cases[] = {
        {"all fit", {100, 100, 100}, 300, {false, false, false}},
        {"the third wraps", {100, 100, 101}, 300, {false, false, true}},
        {"each row fills again", {200, 150, 100, 250, 300}, 400, {false, false, true, false, true}},
        {"a bar wider than the window still gets a row", {500, 100}, 300, {false, true}},
        {"none shown", {}, 300, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ToolbarRowStarts(c.widths, c.available), c.starts) << c.what;
}

// Holds one window at a time over a settings directory that outlives it, so a test can close the
// window and start another from what the first one saved.
class ShownWindowTest : public ::testing::Test {
protected:
    // May be called again after the window has been reset. Pending events are handled before
    // returning, so the first layout has had its turn.
    TMainWindow& Show(const QStringList& args = {})
    {
        test::ShowMainWindow(window, args);
        QApplication::processEvents();
        return *window;
    }
    // Expects the window to be there and to contain a stacked widget, as the result is used
    // without a check.
    QStackedWidget& Panel() { return *window->findChild<QStackedWidget*>(); }
    // The window shows the screen and nothing beside or below it.
    bool Snapped()
    {
        // Handles events on each call, so polling this function also moves the resizing forward.
        // The screen must measure exactly columns by rows of cells, and the panel around it the
        // same, which rules out a leftover strip.
        QApplication::processEvents();
        const TMJWcrt& s = window->Screen();
        const QSize cells(s.Columns() * s.CharSize().width(), s.Rows() * s.CharSize().height());
        return s.size() == cells && Panel().size() == cells;
    }
    // The wheel as the mouse gives it, over the middle of the screen.
    void Wheel(bool up, Qt::KeyboardModifiers modifiers)
    {
        TMJWcrt& s = window->Screen();
        const QPointF at(s.width() / 2.0, s.height() / 2.0);
        // 120 is the angle of one notch on an ordinary wheel, positive for up. The event is
        // delivered directly, so the handler has finished by the time this returns.
        QWheelEvent e(at, s.mapToGlobal(at), QPoint(), QPoint(0, up ? 120 : -120), Qt::NoButton, modifiers,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(&s, &e);
    }
    static void PastTheWheelPause()
    {
        // Waits until the clock has moved on by more than 6 ms, beyond the 5 ms within which a
        // second step of one direction is dropped. Without this, quick steps in a loop would get
        // lost and the font sizes would not add up.
        const uint64_t from = TForm1::getms();
        EXPECT_TRUE(WaitUntil([from] { return TForm1::getms() > from + 6; }));
    }

    // Outlives the window, as members are destroyed in reverse order. The settings in it also
    // survive a reset of the window within a test.
    test::UiHome home;
    std::unique_ptr<TMainWindow> window;
};

TEST_F(ShownWindowTest, ResizingTheWindowGivesTheScreenWholeCellsAndSnapsToThem)
{
    TMainWindow& w = Show();
    ASSERT_TRUE(WaitUntil([&] { return Snapped(); }));
    TMJWcrt& s = w.Screen();
    ASSERT_EQ(s.Columns(), 80);
    ASSERT_EQ(s.Rows(), 24);
    const QSize cell = s.CharSize();
    struct Case {
        const char* what;
        double columns, rows;
        int expectColumns, expectRows;
    };
    // Sizes are in cells, with fractions so that the drag ends between two edges. They round to
    // the nearest cell, 90.3 to 90 and 30.7 to 31, and the second case is raised to the least
    // screen. The last row is also the size the restart expects.
    const Case cases[] = {
        {"larger, not on a cell edge", 90.3, 30.7, 90, 31},
        {"smaller than the least screen", 20, 3, 60, 10},
        {"back to a middle size", 72.6, 19.2, 73, 19},
    };
    for (const Case& c : cases) {
        // A selection would point at other text once the cells move.
        w.Form().ScreenSelect({1, 1}, {5, 1});
        // Shows that there is a selection, so that the disabled command after the resize means it
        // was dropped.
        ASSERT_TRUE(w.Form().ActionCopy->isEnabled());
        // Menu, toolbars and status bar as they stand when the user drags the frame.
        const QSize chrome = w.size() - s.size();
        // The frame is set to the wanted screen area plus everything around it. The casts cut to
        // whole pixels, not to whole cells, so the rounding is left to the window.
        w.resize(chrome + QSize(static_cast<int>(c.columns * cell.width()), static_cast<int>(c.rows * cell.height())));
        EXPECT_TRUE(WaitUntil([&] { return s.Columns() == c.expectColumns && s.Rows() == c.expectRows && Snapped(); }, 5000))
            << c.what << ": " << s.Columns() << "x" << s.Rows() << ", screen " << s.width() << "x" << s.height()
            << ", panel " << Panel().width() << "x" << Panel().height();
        // Nothing stands beside the screen, so the window is exactly as wide as its columns.
        EXPECT_EQ(w.width(), c.expectColumns * cell.width()) << c.what;
        EXPECT_FALSE(w.Form().ActionCopy->isEnabled()) << c.what;
        EXPECT_TRUE(w.MessageField()->text().isEmpty()) << c.what;
    }
    // The new size is the one the next start opens with.
    w.close();
    // The first window is gone before the second starts, so the size can only come from the saved
    // settings.
    window.reset();
    TMainWindow& again = Show();
    EXPECT_EQ(again.Screen().Columns(), 73);
    EXPECT_EQ(again.Screen().Rows(), 19);
}

TEST_F(ShownWindowTest, AWindowForcedBelowTheBarsLeastSizeGetsTheLeastScreen)
{
    TMainWindow& w = Show();
    ASSERT_TRUE(WaitUntil([&] { return Snapped(); }));
    // A desktop without a window manager takes any size, the widgets' least sizes notwithstanding.
    w.windowHandle()->resize(100, 100);
    TMJWcrt& s = w.Screen();
    EXPECT_TRUE(WaitUntil([&] { return s.Columns() == 60 && s.Rows() == 10 && Snapped(); }, 5000))
        << s.Columns() << "x" << s.Rows() << ", window " << w.width() << "x" << w.height();
    // The window has grown back from 100 pixels to the width of the least screen, so the forced
    // size did not stay.
    EXPECT_EQ(w.width(), 60 * s.CharSize().width());
}

TEST_F(ShownWindowTest, ShowingAToolbarKeepsTheColumnsAndRowsAndRefitsTheWindow)
{
    TMainWindow& w = Show();
    ASSERT_TRUE(WaitUntil([&] { return Snapped(); }));
    // The window's height and the panel's top are noted before the change. The top tells how much
    // room the menu and toolbars take above the screen.
    const QSize before = w.size();
    const int dockBefore = Panel().y();
    auto* bar = w.findChild<QToolBar*>("ToolBarBaud");
    ASSERT_NE(bar, nullptr);
    w.findChild<QAction*>("ActionViewToolbarBaudrate")->trigger();
    ASSERT_TRUE(bar->isVisible());
    // The window grows or shrinks by what the dock did, no more.
    EXPECT_TRUE(WaitUntil([&] { return Snapped() && w.height() - before.height() == Panel().y() - dockBefore; }, 5000))
        << w.height() << " " << before.height() << " " << Panel().y() << " " << dockBefore;
    EXPECT_EQ(w.Screen().Columns(), 80);
    EXPECT_EQ(w.Screen().Rows(), 24);
    // A second trigger hides the bar, and the window must return to the very size it had, so no
    // pixels may be gained or lost on the way.
    w.findChild<QAction*>("ActionViewToolbarBaudrate")->trigger();
    EXPECT_TRUE(WaitUntil([&] { return w.size() == before && Snapped(); }, 5000));
    EXPECT_EQ(w.Screen().Rows(), 24);
}

TEST_F(ShownWindowTest, TheDialogsWindowSizeAndFontSnapTheWindowToTheNewScreen)
{
    TMainWindow& w = Show();
    ASSERT_TRUE(WaitUntil([&] { return Snapped(); }));
    // Queued before the dialog is opened, because the trigger below does not return until the
    // dialog closes. The function runs inside the dialog's own event loop, waits for it to be up,
    // fills it in and presses OK.
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(WaitUntil([] { return QApplication::activeModalWidget() != nullptr; }));
        TForm2& d = w.Properties();
        d.SpinColumns->setValue(100);
        d.SpinRows->setValue(30);
        d.ComboFontSize->setCurrentText("12");
        for (QPushButton* b : d.findChildren<QPushButton*>()) {
            // The button is found by its caption, with the ampersand that marks its shortcut key.
            if (b->text() == "&OK")
                QTest::mouseClick(b, Qt::LeftButton);
        }
    });
    w.Form().ActionSetProperty->trigger();
    TMJWcrt& s = w.Screen();
    // The dialog has closed by now, so the new values are expected at once. Only the window's fit
    // has to be waited for.
    EXPECT_EQ(s.Columns(), 100);
    EXPECT_EQ(s.Rows(), 30);
    EXPECT_EQ(s.font().pointSize(), 12);
    EXPECT_TRUE(WaitUntil([&] { return Snapped(); }, 5000)) << "screen " << s.width() << "x" << s.height() << ", panel "
                                                            << Panel().width() << "x" << Panel().height();
    EXPECT_EQ(w.width(), 100 * s.CharSize().width());
}

TEST_F(ShownWindowTest, CtrlWithTheWheelOverTheScreenStepsTheFontAndRefitsTheWindow)
{
    TMainWindow& w = Show();
    ASSERT_TRUE(WaitUntil([&] { return Snapped(); }));
    TForm1& f = w.Form();
    ASSERT_EQ(f.Prop.FontSize, 9);
    // Kept to compare heights later: a larger font must make the screen taller than this, a
    // smaller one shorter, at the same number of rows.
    const QSize size9 = w.Screen().size();

    PastTheWheelPause();
    Wheel(true, Qt::NoModifier);
    EXPECT_EQ(f.Prop.FontSize, 9) << "the wheel alone leaves the font";
    PastTheWheelPause();
    Wheel(true, Qt::ControlModifier);
    EXPECT_EQ(f.Prop.FontSize, 10);
    EXPECT_EQ(w.Screen().font().pointSize(), 10);
    EXPECT_TRUE(WaitUntil([&] { return Snapped() && w.Screen().height() > size9.height(); }, 5000));
    EXPECT_EQ(w.Screen().Columns(), 80);

    // From 10, ten steps reach 20 and the other five must change nothing.
    for (int i = 0; i < 15; ++i) {
        PastTheWheelPause();
        Wheel(true, Qt::ControlModifier);
    }
    EXPECT_EQ(f.Prop.FontSize, 20);
    // From 20, thirteen steps reach 7 and the last two must leave it there.
    for (int i = 0; i < 15; ++i) {
        PastTheWheelPause();
        Wheel(false, Qt::ControlModifier);
    }
    EXPECT_EQ(f.Prop.FontSize, 7);
    EXPECT_TRUE(WaitUntil([&] { return Snapped() && w.Screen().height() < size9.height(); }, 5000));
    EXPECT_EQ(w.Screen().Columns(), 80);
    EXPECT_EQ(w.Screen().Rows(), 24);
}

TEST_F(ShownWindowTest, TheFirstFileDroppedOnTheWindowBecomesTheUploadFile)
{
    QTemporaryDir files;
    for (const char* name : {"first.bin", "second.bin"}) {
        QFile f(files.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("data");
    }
    TMainWindow& w = Show();
    TMJWcrt& s = w.Screen();
    // Sends the two events of a real drop in their order. When the window refuses the drag on
    // entry, no drop follows, as on a desktop. Both events are handled before the function
    // returns, so the data may live on the stack.
    auto drop = [&](const QList<QUrl>& urls) {
        QMimeData data;
        data.setUrls(urls);
        const QPoint at(s.width() / 2, s.height() / 2);
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&s, &enter);
        if (!enter.isAccepted())
            return false;
        QDropEvent dropped(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&s, &dropped);
        return dropped.isAccepted();
    };
    EXPECT_FALSE(drop({QUrl::fromLocalFile(files.path())})) << "a folder is not an upload file";
    EXPECT_TRUE(w.Form().UploadFile.isEmpty());

    // Both files are accepted as one drop, but only the first becomes the upload file.
    EXPECT_TRUE(drop({QUrl::fromLocalFile(files.filePath("first.bin")), QUrl::fromLocalFile(files.filePath("second.bin"))}));
    // Compared through LongPath because the form may hold the path in another spelling than the
    // one dropped.
    EXPECT_EQ(w.Form().UploadFile, LongPath(files.filePath("first.bin")));
    EXPECT_EQ(w.MessageField()->text(), "first.bin");
}

TEST_F(ShownWindowTest, AWindowLeftHangingOffTheScreenStartsInsideIt)
{
    TMainWindow& w = Show();
    const QRect screen = AllScreens();
    ASSERT_FALSE(screen.isEmpty());
    // Leaves about 100 pixels of the window on the screen.
    w.move(screen.right() - 100, screen.top() + 40);
    QApplication::processEvents();
    // Makes sure the window really hangs over the edge, as the restart would otherwise prove
    // nothing.
    ASSERT_GT(w.frameGeometry().right(), screen.right());
    // Only the horizontal position is out of bounds, so the top must come back as it was.
    const int top = w.frameGeometry().top();
    w.close();
    window.reset();

    TMainWindow& again = Show();
    // The frame is pulled back until 5 pixels remain at the right. Both sides of the comparison
    // use the last pixel inside a rectangle, so no correction by one is needed.
    EXPECT_TRUE(WaitUntil([&] { return again.frameGeometry().right() == screen.right() - 5; }, 5000))
        << again.frameGeometry().right();
    EXPECT_EQ(again.frameGeometry().top(), top);
}

TEST_F(ShownWindowTest, AWindowClosedInTheScreensCornerComesBackWithItsFrameOnTheScreen)
{
    TMainWindow& w = Show();
    const QRect screen = AllScreens();
    ASSERT_FALSE(screen.isEmpty());
    w.move(screen.topLeft());
    // Gives the move time to take effect before the position is saved on closing.
    QTest::qWait(200);
    w.close();
    window.reset();

    // Under a window manager the frame is known only some time after the window is shown
    // (QT_QPA_PLATFORM=xcb): the title bar once went above the screen's top here.
    TMainWindow& again = Show();
    QTest::qWait(500);
    // Asks only that the frame is not beyond the edge, so a window placed a little further in
    // passes too.
    EXPECT_GE(again.frameGeometry().top(), screen.top()) << again.frameGeometry().top();
    EXPECT_GE(again.frameGeometry().left(), screen.left()) << again.frameGeometry().left();
}

TEST_F(ShownWindowTest, ThePropertiesDialogOpensCentredOnTheWindowAndInsideTheScreen)
{
    TMainWindow& w = Show();
    const QRect screen = AllScreens();
    // The user drags the window partly off the left edge.
    w.move(screen.left() - 250, screen.top() + 60);
    QApplication::processEvents();
    QRect dialog;
    // Runs while the dialog is open, since the trigger below blocks until it closes. The geometry
    // is taken before the close.
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(WaitUntil([] { return QApplication::activeModalWidget() != nullptr; }));
        QWidget* d = QApplication::activeModalWidget();
        dialog = d->frameGeometry();
        d->close();
    });
    w.Form().ActionSetProperty->trigger();
    // Still null if the timer's function never saw a dialog, which would make the comparisons
    // below meaningless.
    ASSERT_FALSE(dialog.isNull());
    const QRect owner = w.frameGeometry();
    // Centring on a window so far to the left would put the dialog past the edge, so it is moved
    // to the margin of 10. The vertical position needs no such move and stays centred.
    EXPECT_EQ(dialog.left(), screen.left() + 10);
    EXPECT_EQ(dialog.top(), owner.top() + (owner.height() - dialog.height()) / 2);
}

} // namespace brisel
