// The shown window's bars and helpers: the Baudrate toolbar's port list, the port drop-downs,
// the colour buttons of the properties dialog, every toolbar at once, and Help.
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QToolBar>
#include <QTreeView>
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include "ui/MainWindow.h"
#include "ui/PropertiesDialog.h"
#include "app/SerialComm.h"
#include "screen-widget/TMJWcrt.h"
#include "serial/PortMap.h"
#include "PtyPort.h"
#include "UiHome.h"
#include "testing/QtEnvironment.h"
#include "testing/WaitUntil.h"

namespace brisel {

namespace {

// Checks the bars and helper windows of a shown main window by reading the widgets themselves:
// list texts, column widths, grabbed pixels, button visibility and the guide's text. Registering
// the environment in a global's initializer puts it in place before main runs the tests, and gtest
// takes ownership of it. Tests that need ports register them before Show, so that the window
// starts with them; after that a toolbar is opened through its action, or the properties dialog is
// filled with ComboUpdate and shown. State that settles through the event loop is waited for with
// WaitUntil.
[[maybe_unused]] testing::Environment* const qtEnvironment =
    testing::AddGlobalTestEnvironment(new virelo::QtEnvironment("brisel_ui_bars_test"));

using virelo::WaitUntil;

} // namespace

class WindowBarsTest : public ::testing::Test {
protected:
    TMainWindow& Show(const QStringList& args = {})
    {
        test::ShowMainWindow(window, args);
        QApplication::processEvents();
        return *window;
    }
    void ShowToolbar(const char* action)
    {
        auto* a = window->findChild<QAction*>(QString::fromLatin1(action));
        ASSERT_NE(a, nullptr) << action;
        a->trigger();
        QApplication::processEvents();
    }

    // Declared before `window`, so the folders outlive the window that uses them.
    test::UiHome home;
    std::unique_ptr<TMainWindow> window;
};

TEST_F(WindowBarsTest, TheToolbarPortListShowsTheChosenPortAndTakesAnotherWhileClosed)
{
    // Two ports, so the list has another row to move to: COM7 directly above COM9, which the -C
    // argument selects.
    test::PtyPort com7(7), com9(9);
    TMainWindow& w = Show({"-CCOM9"});
    ShowToolbar("ActionViewToolbarBaudrate");
    auto* ports = w.findChild<QComboBox*>("ComboPortNum2");
    ASSERT_NE(ports, nullptr);
    EXPECT_TRUE(ports->isVisible());
    EXPECT_EQ(ports->currentText(), "COM9");
    EXPECT_TRUE(ports->isEnabled());

    w.Form().ActionConnectExecute();
    ASSERT_TRUE(w.Form().Comm1().Connected());
    EXPECT_EQ(ports->currentText(), "COM9");
    EXPECT_FALSE(ports->isEnabled()) << "the open port cannot be swapped under the connection";

    w.Form().ActionDisconnectExecute();
    // Closing may finish after the call returns, so both the port's state and the list's are
    // waited for before the key is pressed.
    ASSERT_TRUE(WaitUntil([&] { return !w.Form().Comm1().Connected() && ports->isEnabled(); }, 5000));
    // The keyboard picks the row above.
    ports->setFocus();
    QTest::keyClick(ports, Qt::Key_Up);
    EXPECT_EQ(ports->currentText(), "COM7");
    EXPECT_EQ(w.Form().Prop.PortNum, 7u);
    // The space after the number keeps COM70 and the like from matching.
    EXPECT_TRUE(w.ConnectionField()->text().startsWith("COM7 ")) << w.ConnectionField()->text().toStdString();
    w.Form().ActionConnectExecute();
    EXPECT_TRUE(w.Form().Comm1().Connected());
}

TEST_F(WindowBarsTest, ThePortDropDownsShowTheWholeDeviceDescription)
{
    test::PtyPort com3(3), com12(12);
    TMainWindow& w = Show({"-CCOM3"});
    ShowToolbar("ActionViewToolbarBaudrate");
    TForm2& d = w.Properties();
    d.ComboUpdate();
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    for (QComboBox* box : {d.ComboPortNum, w.findChild<QComboBox*>("ComboPortNum2")}) {
        ASSERT_NE(box, nullptr);
        box->showPopup();
        auto* view = qobject_cast<QTreeView*>(box->view());
        ASSERT_NE(view, nullptr) << box->objectName().toStdString();
        ASSERT_TRUE(WaitUntil([&] { return view->isVisible(); }, 5000));
        // Bold text is usually the wider, so measuring in bold leaves room for a row drawn either
        // way.
        QFont bold = view->font();
        bold.setBold(true);
        const int description = QFontMetrics(bold).horizontalAdvance("Pseudo terminal");
        EXPECT_GE(view->columnWidth(1), description) << box->objectName().toStdString();
        // Both columns must fit into the visible part of the popup; a wide enough column alone
        // could still be cut off by a narrow list.
        EXPECT_GE(view->viewport()->width(), view->columnWidth(0) + view->columnWidth(1)) << box->objectName().toStdString();
        // What the row shows, drawn: the description's column is as wide as its text.
        const QRect cell = view->visualRect(view->model()->index(0, 1));
        EXPECT_GE(cell.width(), description) << box->objectName().toStdString();
        box->hidePopup();
    }
    d.hide();
}

TEST_F(WindowBarsTest, TheColourButtonsShowTheExactColours)
{
    TMainWindow& w = Show();
    struct Case {
        uint32_t stored; // 0x00BBGGRR
        QColor shown;
    };
    // The low byte is red: 0x00A5FF splits into blue 00, green A5 and red FF, shown as (255, 165,
    // 0). The first two cases would come out wrong if red and blue were swapped; white and black
    // would not.
    const Case cases[] = {{0x800000, QColor(0, 0, 128)}, {0x00A5FF, QColor(255, 165, 0)}, {0xFFFFFF, QColor(255, 255, 255)}, {0x000000, QColor(0, 0, 0)}};
    TForm2& d = w.Properties();
    for (const Case& c : cases) {
        w.Form().Prop.TextColor = c.stored;
        w.Form().Prop.BackColor = c.stored;
        // Carries the colours just stored in Prop over to the dialog's buttons before they are
        // drawn.
        d.ComboUpdate();
        d.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
        for (QPushButton* button : {d.ButtonTextColor, d.ButtonBackColor}) {
            const QImage image = button->grab().toImage();
            // The middle pixel lies away from the button's frame, so it shows the fill colour.
            const QColor middle = image.pixelColor(image.width() / 2, image.height() / 2);
            EXPECT_EQ(middle.rgb(), c.shown.rgb())
                << c.shown.name().toStdString() << " drawn as " << middle.name().toStdString();
        }
        d.hide();
    }
}

TEST_F(WindowBarsTest, WithEveryToolbarShownNoButtonGoesBehindAChevron)
{
    TMainWindow& w = Show();
    ShowToolbar("ActionViewToolbarBaudrate");
    ShowToolbar("ActionViewToolbarMonitor");
    ASSERT_TRUE(WaitUntil([&] { return w.findChild<QToolBar*>("ToolBarMonitor")->isVisible(); }));
    // every button of each bar that is not by itself wider than the window
    auto allInView = [&](std::string& hidden) {
        QApplication::processEvents();
        // WaitUntil calls this repeatedly; clearing first leaves the names from the last try for
        // the failure message.
        hidden.clear();
        for (QToolBar* bar : w.findChildren<QToolBar*>()) {
            if (bar->sizeHint().width() > w.width())
                continue;
            for (QAction* a : bar->actions()) {
                QWidget* button = bar->widgetForAction(a);
                if (button && !button->isVisible())
                    hidden += bar->objectName().toStdString() + ":" + a->objectName().toStdString() + " ";
            }
        }
        return hidden.empty();
    };
    std::string hidden;
    EXPECT_TRUE(WaitUntil([&] { return allInView(hidden); }, 5000)) << "behind the chevron: " << hidden;
    // The narrowest screen the window allows: the bars wrap to further rows.
    const QSize cell = w.Screen().CharSize();
    // The requested height stays the same and the width shrinks to 60 cells. The check for 24 rows
    // at the end shows that the further toolbar rows took nothing from the screen.
    w.resize(60 * cell.width(), w.height());
    ASSERT_TRUE(WaitUntil([&] { return w.Screen().Columns() == 60; }, 5000));
    EXPECT_TRUE(WaitUntil([&] { return allInView(hidden); }, 5000)) << "behind the chevron at 60 columns: " << hidden;
    EXPECT_EQ(w.Screen().Rows(), 24);
}

TEST_F(WindowBarsTest, F1OnTheScreenOpensTheUserGuide)
{
    TMainWindow& w = Show();
    w.activateWindow();
    w.Screen().setFocus();
    ASSERT_TRUE(WaitUntil([&] { return w.Screen().hasFocus(); }, 5000));
    QTest::keyClick(&w.Screen(), Qt::Key_F1);
    auto* guide = w.findChild<QTextBrowser*>("HelpViewer");
    ASSERT_NE(guide, nullptr);
    EXPECT_TRUE(guide->isVisible());
    // Found as a child of the main window, yet a top-level window of its own, not a panel inside
    // it.
    EXPECT_TRUE(guide->isWindow());
    const QString text = guide->toPlainText();
    for (const char* part : {"Keys", "Connecting", "Transfers", "Scripts", "WAITFOR", "BOOTCHAR", "TRANS", "Language files"})
        EXPECT_TRUE(text.contains(QLatin1String(part))) << part;
    // A second F1 brings the same window back instead of another one.
    guide->hide();
    QTest::keyClick(&w.Screen(), Qt::Key_F1);
    EXPECT_TRUE(guide->isVisible());
    // A second guide would be another child with the same name, so the count shows that the window
    // is reused.
    EXPECT_EQ(w.findChildren<QTextBrowser*>("HelpViewer").size(), 1);
}

} // namespace brisel
