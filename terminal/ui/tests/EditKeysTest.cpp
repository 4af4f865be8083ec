// Alt+C, Alt+V and Alt+A typed on the shown window, in both shipped languages: the screen's copy,
// paste and select all win over the menu bar's mnemonics, which a click and F10 still reach.
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <gtest/gtest.h>

#include "ui/MainWindow.h"
#include "app/SerialComm.h"
#include "UiTestSupport.h"
#include "lang/Language.h"
#include "testing/WaitUntil.h"

namespace brisel::test {
namespace {

using virelo::WaitUntil;

class EditKeys : public ::testing::TestWithParam<const char*> {
protected:
    UiHome home;
};

TEST_P(EditKeys, AltKeysCopyPasteAndSelectAllOnTheScreen)
{
    virelo::sim::SimProcess board;
    const QString com = StartBoard(board);

    TMainWindow w;
    w.UseLanguageDirectory(QStringLiteral(BRISEL_LANG_DIR));
    w.FormShow({"-C" + com, "-B115200"});
    TForm1& f = w.Form();
    w.Language().TBXMRUListItem1Click(QString::fromUtf8(GetParam()));
    ASSERT_EQ(f.ActionConnect->text(), QString::fromUtf8(GetParam()) == "English" ? "&Connect" : "ポートオープン(&C)");
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    TMJWcrt& screen = w.Screen();
    screen.setFocus();
    ASSERT_TRUE(WaitUntil([&] { return screen.hasFocus(); }));
    // A key typed on the closed port opens it.
    QTest::keyClick(&screen, Qt::Key_Return);
    ASSERT_TRUE(f.Comm1().Connected());
    ASSERT_TRUE(WaitUntil([&] { return ScreenText(screen).contains("\n>"); })) << ScreenText(screen).toStdString();

    // Nothing is selected yet: Copy is greyed and Alt+C leaves the clipboard alone.
    QGuiApplication::clipboard()->clear();
    EXPECT_FALSE(f.ActionCopy->isEnabled());
    QTest::keyClick(&screen, Qt::Key_C, Qt::AltModifier);
    EXPECT_TRUE(QGuiApplication::clipboard()->text().isEmpty());
    QTest::keyClick(&screen, Qt::Key_A, Qt::AltModifier);
    EXPECT_TRUE(f.ActionCopy->isEnabled());
    EXPECT_EQ(w.MessageField()->text(), QStringLiteral("1,1 - %1,%2").arg(screen.Columns()).arg(screen.Rows()));
    QTest::keyClick(&screen, Qt::Key_C, Qt::AltModifier);
    EXPECT_TRUE(QGuiApplication::clipboard()->text().contains("Virelo board simulator"))
        << QGuiApplication::clipboard()->text().toStdString();
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "a menu opened instead";

    // Pasted text goes to the board, which answers it.
    QGuiApplication::clipboard()->setText(QStringLiteral("help\r"));
    ASSERT_TRUE(WaitUntil([&] { return f.ActionPaste->isEnabled(); }));
    QTest::keyClick(&screen, Qt::Key_V, Qt::AltModifier);
    EXPECT_TRUE(WaitUntil([&] { return ScreenText(screen).contains("colors"); })) << ScreenText(screen).toStdString();
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    // No letter reached the board from those keys (the board would echo it).
    EXPECT_FALSE(ScreenText(screen).contains("> a")) << ScreenText(screen).toStdString();

    // The menus: F10 opens the first one, the other mnemonics still open theirs.
    QTest::keyClick(&screen, Qt::Key_F10);
    ASSERT_TRUE(WaitUntil([&] { return QApplication::activePopupWidget() != nullptr; }));
    EXPECT_EQ(w.menuBar()->activeAction(), w.findChild<QMenu*>("MenuFile")->menuAction());
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
    QTest::keyClick(QApplication::activePopupWidget() ? QApplication::activePopupWidget() : w.menuBar(), Qt::Key_Escape);
    ASSERT_TRUE(WaitUntil([&] { return QApplication::activePopupWidget() == nullptr; }));
    screen.setFocus();
    QTest::keyClick(&screen, Qt::Key_T, Qt::AltModifier);
    ASSERT_TRUE(WaitUntil([&] { return QApplication::activePopupWidget() != nullptr; }));
    EXPECT_EQ(QApplication::activePopupWidget(), w.findChild<QMenu*>("MenuTrans"));
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
    w.close();
}

INSTANTIATE_TEST_SUITE_P(Languages, EditKeys, ::testing::Values("日本語", "English"),
                         [](const auto& row) { return std::string(row.index == 0 ? "Japanese" : "English"); });

} // namespace
} // namespace brisel::test
