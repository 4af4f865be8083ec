// The whole window offscreen: the language menu and its choice across starts, the hex editor
// reached from the View menu sending to the simulated board.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include "ui/HexView.h"
#include "ui/MainWindow.h"
#include "app/SerialComm.h"
#include "pty/SimProcess.h"
#include "hexedit/THexEdit.h"
#include "hexedit/TForm5.h"
#include "lang/Language.h"
#include "testing/QtEnvironment.h"
#include "testing/WaitUntil.h"

namespace brisel::test {
namespace {

// GoogleTest takes ownership of the registered environment, so nothing here deletes it.
// Registering during static initialization puts it in place before the tests run, and the pointer
// itself is never read.
[[maybe_unused]] testing::Environment* const qtEnvironment =
    testing::AddGlobalTestEnvironment(new virelo::QtEnvironment("brisel_ui_tools_test"));

using virelo::WaitUntil;

class WindowToolsTest : public ::testing::Test {
protected:
    // Each test gets a fresh home, so settings saved by one test can't leak into the next, while
    // windows opened within one test share them. The variables are process-wide and must be set
    // before a window is built.
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        for (const char* d : {"config", "ports", "run", "nolang"})
            QDir(home.path()).mkpath(d);
        // The XDG specification demands that a runtime directory be accessible to its owner only.
        QFile::setPermissions(home.filePath("run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_CONFIG_HOME", home.filePath("config").toLocal8Bit());
        qputenv("VIRELO_PORTS_DIR", home.filePath("ports").toLocal8Bit());
        qputenv("XDG_RUNTIME_DIR", home.filePath("run").toLocal8Bit());
    }
    // The language directory is handed over before FormShow, so it is already known when the
    // start-up code runs with the arguments.
    std::unique_ptr<TMainWindow> Open(const QString& languageDir, const QStringList& args = {})
    {
        auto window = std::make_unique<TMainWindow>();
        window->UseLanguageDirectory(languageDir);
        window->FormShow(args);
        return window;
    }
    static QString Caption(TMainWindow& w, const char* action)
    {
        auto* a = w.Form().findChild<QAction*>(QString::fromLatin1(action));
        return a ? a->text() : QStringLiteral("<none>");
    }
    static QMenu* Menu(TMainWindow& w, const char* name) { return w.menuBar()->findChild<QMenu*>(QString::fromLatin1(name)); }

    QTemporaryDir home;
};

TEST_F(WindowToolsTest, WithoutLanguageFilesTheMenuIsHiddenAndTheCaptionsJapanese)
{
    auto w = Open(home.filePath("nolang"));
    ASSERT_NE(Menu(*w, "MenuLanguage"), nullptr);
    // The entry in the menu bar is asked through menuAction(), because QMenu::isVisible() is false
    // for any menu that isn't popped up.
    EXPECT_FALSE(Menu(*w, "MenuLanguage")->menuAction()->isVisible());
    EXPECT_EQ(Caption(*w, "ActionConnect"), QStringLiteral("ポートオープン(&C)"));
    EXPECT_EQ(Caption(*w, "ActionFileTransmit"), QStringLiteral("ファイル送信(&T)..."));
}

TEST_F(WindowToolsTest, TheLanguageChosenSticksAcrossStarts)
{
    const QString dir = QStringLiteral(BRISEL_LANG_DIR);
    {
        // Each start has its own scope, so the previous window is closed and destroyed before the
        // next one opens on the same home directory.
        auto w = Open(dir);
        EXPECT_TRUE(Menu(*w, "MenuLanguage")->menuAction()->isVisible());
        EXPECT_EQ(w->Language().CurrentFile(), QStringLiteral("jp.brisel_lng"));
        EXPECT_EQ(Caption(*w, "ActionConnect"), QStringLiteral("ポートオープン(&C)"));
        w->Language().TBXMRUListItem1Click(QStringLiteral("English"));
        EXPECT_EQ(Caption(*w, "ActionConnect"), QStringLiteral("&Connect"));
        w->close();
    }
    {
        auto w = Open(dir);
        EXPECT_EQ(w->Language().CurrentFile(), QStringLiteral("en.brisel_lng"));
        EXPECT_EQ(Caption(*w, "ActionConnect"), QStringLiteral("&Connect"));
        // The counter question is the English file's, with its line break.
        EXPECT_TRUE(w->Form().TransCountMessage.contains('\n')) << w->Form().TransCountMessage.toStdString();
        // Japanese is also what the first start showed with nothing chosen yet, so the third start
        // proves that the stored English was replaced.
        w->Language().TBXMRUListItem1Click(QStringLiteral("日本語"));
        w->close();
    }
    auto w = Open(dir);
    EXPECT_EQ(w->Language().CurrentFile(), QStringLiteral("jp.brisel_lng"));
    EXPECT_EQ(Caption(*w, "ActionConnect"), QStringLiteral("ポートオープン(&C)"));
}

TEST_F(WindowToolsTest, TheHexEditorFromTheViewMenuSendsToTheBoard)
{
    // Declared before the window, the board is destroyed after it and so outlives the connection.
    virelo::sim::SimProcess board;
    ASSERT_TRUE(board.start(BOARD_SIM_PATH, {}));
    const std::string first = board.line();
    ASSERT_EQ(first.rfind("COM", 0), 0u) << first;
    ASSERT_TRUE(board.ready());
    // The port name is the text up to the first space; without a space, find gives npos and the
    // whole line is taken.
    const QString com = QString::fromStdString(first.substr(0, first.find(' ')));
    auto w = Open(home.filePath("nolang"), {"-C" + com, "-B115200"});
    TForm1& f = w->Form();
    f.ActionConnectExecute();
    ASSERT_TRUE(f.Comm1().Connected());
    f.ActionBinaryModeExecute();
    ASSERT_TRUE(f.ActionBinaryMode->isChecked());

    // The View menu's entry is shown and opens the editor.
    EXPECT_TRUE(f.ActionShoeHexEditor->isVisible());
    EXPECT_TRUE(f.ActionShoeHexEditor->isEnabled());
    EXPECT_FALSE(f.ActionShoeHexEditor->shortcut().isEmpty());
    EXPECT_TRUE(Menu(*w, "MenuView")->actions().contains(f.ActionShoeHexEditor));
    f.ActionShoeHexEditor->trigger();
    ASSERT_TRUE(w->HexEditor().isVisible());
    EXPECT_TRUE(f.ActionShoeHexEditor->isChecked());

    // "help" and CR as hex: sent cells in yellow, then the board's echo and answer come back.
    const int start = f.HexModel().Position();
    w->HexEditor().HexEd()->setPlainText(QStringLiteral("68 65 6C 70 0D"));
    w->HexEditor().Button1Click();
    // More than five cells may have been added if the echo is already in, hence GE. It is an
    // ASSERT because the loop below reads these five cells.
    ASSERT_GE(f.HexModel().Position(), start + 5);
    for (int p = start; p < start + 5; ++p) {
        // Positions count cells row by row, 16 to a row: position 18 is column 2 of row 1.
        const QString cell = f.HexModel().Cell(p % 16, p / 16);
        // The trailing space marks a sent cell; the scan below relies on it, taking only cells of
        // exactly two characters as received.
        EXPECT_TRUE(cell.endsWith(' ')) << cell.toStdString();
        EXPECT_EQ(THexModel::CellColor(p % 16, cell), QColor(Qt::yellow)) << cell.toStdString();
    }
    QByteArray received;
    ASSERT_TRUE(WaitUntil([&] {
        // Every poll rescans from the first cell after the sent ones, so the bytes of the previous
        // poll must go or they would be counted twice.
        received.clear();
        for (int p = start + 5; p < f.HexModel().Position(); ++p) {
            const QString cell = f.HexModel().Cell(p % 16, p / 16);
            if (cell.size() == 2)
                received += static_cast<char>(cell.toInt(nullptr, 16));
        }
        // The word isn't in what was sent, so it can only come from the board's answer. Waiting
        // for it means the echo, which precedes the answer, can be checked afterwards without
        // another wait.
        return received.contains("colors");
    })) << received.toStdString();
    EXPECT_TRUE(received.contains("help\r")) << received.toStdString();

    // The same action toggles: a second trigger hides the editor and clears the check mark.
    f.ActionShoeHexEditor->trigger();
    EXPECT_FALSE(w->HexEditor().isVisible());
    EXPECT_FALSE(f.ActionShoeHexEditor->isChecked());
}

} // namespace
} // namespace brisel::test
