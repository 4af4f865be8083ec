// The window and the properties dialog, offscreen, on ptys registered as COM ports.
#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QToolBar>
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include "ui/HexView.h"
#include "ui/MainWindow.h"
#include "ui/PropertiesDialog.h"
#include "app/SerialComm.h"
#include "screen-widget/TMJWcrt.h"
#include "serial/PortMap.h"
#include "PtyPort.h"
#include "testing/QtEnvironment.h"

namespace brisel {

namespace {

// Checks the form and its properties dialog without showing either: the window is built, its start
// routine runs with a command line, and the dialog's handlers are called directly. The usual path
// is Open, then ComboUpdate to fill the dialog from the settings, then changes to its fields, then
// Button1Click to write them back. Each test works in its own temporary home, and ports are
// registered there before the window opens.
[[maybe_unused]] testing::Environment* const qtEnvironment =
    testing::AddGlobalTestEnvironment(new virelo::QtEnvironment("brisel_ui_test"));

} // namespace

class WindowTest : public ::testing::Test {
protected:
    // Points settings, port list and runtime directory into the temporary home. This has to happen
    // before a window is built, and googletest calls it before each test body.
    void SetUp() override
    {
        QDir(home.path()).mkpath("ports");
        QDir(home.path()).mkpath("run");
        // The runtime directory must belong to its user alone; Qt complains about one with wider
        // permissions.
        QFile::setPermissions(home.filePath("run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_CONFIG_HOME", home.filePath("config").toLocal8Bit());
        qputenv("VIRELO_PORTS_DIR", home.filePath("ports").toLocal8Bit());
        qputenv("XDG_RUNTIME_DIR", home.filePath("run").toLocal8Bit());
    }
    // Runs the form's start routine but never shows the window, so tests have to ask for
    // visibility relative to the dialog.
    TMainWindow& Open(const QStringList& args)
    {
        window = std::make_unique<TMainWindow>();
        window->Form().FormShow(args);
        return *window;
    }
    // Declared first so that it is removed last, after the window that uses it.
    QTemporaryDir home;
    std::unique_ptr<TMainWindow> window;
};

TEST_F(WindowTest, CommandsToolbarsAndMenusCarryTheirNames)
{
    TMainWindow& w = Open({});
    for (const char* name : {"ActionSetProperty", "ActionShoeHexEditor", "ActionFileTransmit", "ActionExecScript",
                             "ActionConnect", "ActionTelnetConnect", "ActionNewSesstion", "ActionViewToolbarBaudrate"})
        EXPECT_NE(w.findChild<QAction*>(name), nullptr) << name;
    for (const char* name : {"ToolBarFile", "ToolBarEdit", "ToolBarComm", "ToolBarTrans", "ToolBarBaud", "ToolBarMonitor"})
        EXPECT_NE(w.findChild<QToolBar*>(name), nullptr) << name;
    for (const char* name : {"MenuFile", "MenuEdit", "MenuComm", "MenuTrans", "MenuView", "MenuHelp", "MenuLanguage",
                             "MenuViewToolbar"})
        EXPECT_NE(w.findChild<QMenu*>(name), nullptr) << name;
    EXPECT_EQ(w.Form().ActionCopy->shortcut(), QKeySequence(Qt::ALT | Qt::Key_C));
    EXPECT_EQ(w.Form().ActionPaste->shortcut(), QKeySequence(Qt::ALT | Qt::Key_V));
    EXPECT_EQ(w.Form().ActionSelectAll->shortcut(), QKeySequence(Qt::ALT | Qt::Key_A));
    EXPECT_TRUE(w.Form().ActionFixToolbar->isChecked());
    // Drawing into a pixmap works for a hidden window too, so this also runs the painting code
    // once.
    EXPECT_FALSE(w.grab().isNull());
}

TEST_F(WindowTest, PropertiesListPresentPortsInOrderAndTelnetLast)
{
    // The higher number is registered first, and sorted as text COM10 would precede COM2, so only
    // an order by number passes.
    test::PtyPort com10(10), com2(2);
    TMainWindow& w = Open({"-CCOM10"});
    TForm2& d = w.Properties();
    d.ComboUpdate();
    QStringList rows;
    for (int i = 0; i < d.ComboPortNum->count(); ++i)
        rows << d.ComboPortNum->itemText(i);
    // Two ports and the Telnet row are the least there can be, and last below needs a list that is
    // not empty.
    ASSERT_GE(rows.size(), 3);
    EXPECT_LT(rows.indexOf("COM2"), rows.indexOf("COM10"));
    EXPECT_EQ(rows.last(), "TELNET");
    EXPECT_EQ(d.ComboPortNum->currentText(), "COM10");
    // The dialog is not shown, so isVisible would be false for both fields. isVisibleTo tells
    // whether they would appear along with it.
    EXPECT_TRUE(d.ComboBaudrate->isVisibleTo(&d));
    EXPECT_FALSE(d.ComboHost->isVisibleTo(&d));

    // Telnet is the last row. Choosing it swaps the serial fields for the host fields at once,
    // without another ComboUpdate.
    d.ComboPortNum->setCurrentIndex(rows.size() - 1);
    EXPECT_FALSE(d.ComboBaudrate->isVisibleTo(&d));
    EXPECT_TRUE(d.ComboHost->isVisibleTo(&d));
    // OK with an empty host keeps the previous host.
    d.ComboHost->setCurrentText("");
    d.ComboPort->setCurrentText("2323");
    EXPECT_TRUE(d.Button1Click());
    // The Telnet row is stored as port number 999.
    EXPECT_EQ(w.Form().Prop.PortNum, 999u);
    EXPECT_EQ(w.Form().Prop.TelnetHP, "127.0.0.1");
}

TEST_F(WindowTest, AFifthHostPushesTheOldestOutAndOddFontSizesShowNine)
{
    TMainWindow& w = Open({});
    TProp& prop = w.Form().Prop;
    prop.PortNum = 999;
    // The list is full with four hosts, newest first, so h1 is the one to go when h5 is put in
    // front.
    prop.TelnetHL = {"h4", "h3", "h2", "h1"};
    prop.FontSize = 25;
    TForm2& d = w.Properties();
    d.ComboUpdate();
    // 25 is not a size the list offers, so the dialog shows 9, and OK then stores the 9 it shows.
    EXPECT_EQ(d.ComboFontSize->currentText(), "9");
    d.ComboHost->setCurrentText("h5");
    d.ComboPort->setCurrentText("23");
    EXPECT_TRUE(d.Button1Click());
    EXPECT_EQ(prop.TelnetHL, (QStringList{"h5", "h4", "h3", "h2"}));
    EXPECT_EQ(prop.TelnetHP, "h5");
    EXPECT_EQ(prop.FontSize, 9);
}

TEST_F(WindowTest, WhileThePortIsOpenThePortListAndTelnetFieldsAreDisabled)
{
    test::PtyPort com7(7);
    TMainWindow& w = Open({"-CCOM7"});
    // The port is opened before ComboUpdate, which sets the fields according to the state of the
    // connection.
    w.Form().ActionConnectExecute();
    ASSERT_TRUE(w.Form().Comm1().Connected());
    TForm2& d = w.Properties();
    d.ComboUpdate();
    EXPECT_FALSE(d.ComboPortNum->isEnabled());
    EXPECT_FALSE(d.ComboHost->isEnabled());
    // The line's own settings and the screen size can still be changed while connected; only the
    // choice of the line is locked.
    EXPECT_TRUE(d.ComboBaudrate->isEnabled());
    EXPECT_TRUE(d.SpinColumns->isEnabled());
}

TEST_F(WindowTest, APortThatHasGoneOpensTheDialogWithNoRowAndOkKeepsItsNumber)
{
    TMainWindow& w = Open({"-CCOM77"});
    TForm2& d = w.Properties();
    d.ComboUpdate();
    // No port 77 is registered, so no row matches, and -1 is Qt's index for no selection. OK must
    // then leave the number alone instead of storing one from a row that does not exist.
    EXPECT_EQ(d.ComboPortNum->currentIndex(), -1);
    EXPECT_TRUE(d.Button1Click());
    EXPECT_EQ(w.Form().Prop.PortNum, 77u);
}

} // namespace brisel
