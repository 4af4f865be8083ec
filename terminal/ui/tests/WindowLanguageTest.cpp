// The shipped language files on the shown window: every caption and hint they name, the find
// bar's count, the status bar's new rows, the lamps' hints and the Extras group in the chosen
// language, and a file older than these controls leaving them as the window makes them.
#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string>

#include "ui/FindBar.h"
#include "ui/MainWindow.h"
#include "ui/PropertiesDialog.h"
#include "UiHome.h"
#include "lang/Language.h"
#include "lang/LanguageFile.h"
#include "lang/LanguageKeys.h"
#include "screen-widget/TMJWcrt.h"
#include "testing/QtEnvironment.h"
#include "testing/WaitUntil.h"

namespace brisel::test {
namespace {

// Runs the real main window against language files and compares the texts on its widgets with the
// file, or with the fallback of each key. The fixture opens the window on a chosen directory, and
// its helpers scroll, search and read texts through that window, so Open has to come first. The
// two free functions turn an entry of the key table into the text its object shows and pick the
// keys whose fallback can be compared. The suite's environment is registered during static
// initialisation, before the tests run, and googletest owns it from then on.
[[maybe_unused]] testing::Environment* const qtEnvironment =
    testing::AddGlobalTestEnvironment(new virelo::QtEnvironment("brisel_ui_language_test"));

using virelo::WaitUntil;

// The length is passed along because a string_view need not end in a null character.
QString fromView(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

// What a key of the file set on the window's object of that name.
QString textOf(QWidget& window, const TLanguageTarget& target)
{
    // Tries actions before widgets, then reads the property that holds a caption for the type
    // found. Menus, labels and buttons are found by the widget search.
    const QString name = fromView(target.objectName);
    QObject* object = window.findChild<QAction*>(name);
    if (!object)
        object = window.findChild<QWidget*>(name);
    // A wrong name comes back as visible text, so the comparison fails with the name in its
    // message instead of crashing on null.
    if (!object)
        return QStringLiteral("<no %1>").arg(name);
    // QAction and QWidget share no base that declares toolTip, so it is read by property name.
    // This stands before the casts because a hint may belong to an object of either kind.
    if (target.property == TLanguageProperty::lpHint)
        return object->property("toolTip").toString();
    if (auto* a = qobject_cast<QAction*>(object))
        return a->text();
    if (auto* m = qobject_cast<QMenu*>(object))
        return m->title();
    if (auto* b = qobject_cast<QAbstractButton*>(object))
        return b->text();
    if (auto* l = qobject_cast<QLabel*>(object))
        return l->text();
    if (auto* g = qobject_cast<QGroupBox*>(object))
        return g->title();
    // The text of a line edit is what the user typed, so the caption is the placeholder.
    if (auto* e = qobject_cast<QLineEdit*>(object))
        return e->placeholderText();
    // Qt shows this text in place of the number when the box stands at its minimum.
    if (auto* s = qobject_cast<QAbstractSpinBox*>(object))
        return s->specialValueText();
    // Actions have returned by now and anything else came from the widget search, so this cast
    // cannot give null.
    return qobject_cast<QWidget*>(object)->windowTitle();
}

// The commands and controls whose own captions are English, so a file without their keys
// leaves them as they are.
bool madeInEnglish(const TLanguageKey& entry)
{
    // The views point at string literals, which live as long as the program, so the static set can
    // keep them.
    static const std::set<std::string_view> commands{"ActionFind", "ActionClearHistory", "ActionDtr", "ActionRts",
                                                     "ActionSendBreak"};
    // Keys outside the menu section pass, and within it only the five commands above.
    // ActionConnect, for one, is left out of the fallback checks.
    return entry.section != kMenu || commands.contains(entry.first.objectName);
}

class WindowLanguageTest : public ::testing::Test {
protected:
    // Builds the new window before the one held so far is destroyed, so a reference from an
    // earlier call dangles afterwards.
    TMainWindow& Open(const QString& languageDir)
    {
        window = std::make_unique<TMainWindow>();
        window->UseLanguageDirectory(languageDir);
        window->FormShow({});
        window->show();
        // EXPECT rather than ASSERT, because an ASSERT returns without a value and this function
        // has to return a reference.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return *window;
    }
    // Rows enough for a history, the view scrolled back, then `arrive` more rows.
    void ScrollBackWhileRowsArrive(int arrive)
    {
        TMJWcrt& screen = window->Screen();
        // Twice the screen's height pushes rows off the top: 24 rows get 48 lines, which leaves
        // something to scroll back to.
        for (int i = 0; i < screen.Rows() * 2; ++i)
            screen.Write(QStringLiteral("row %1\r\n").arg(i));
        screen.SetViewOffset(5);
        // Each line ends in a line break, so the count of new rows should equal the number of
        // lines written here.
        for (int i = 0; i < arrive; ++i)
            screen.Write(QStringLiteral("late %1\r\n").arg(i));
    }
    // Opens the bar only if it is hidden, types the text key by key as a user would and reads the
    // count straight away, without waiting.
    QString FindCount(const char* text)
    {
        TFindBar& bar = window->FindBar();
        if (!bar.isVisible())
            window->ActionFind()->trigger();
        // Typed keys add to what is there: without this, a search for omega after alpha would look
        // for "alphaomega".
        bar.Text()->clear();
        QTest::keyClicks(bar.Text(), QString::fromLatin1(text));
        return bar.Count()->text();
    }
    QString LampHint() { return window->findChild<QWidget*>(QStringLiteral("LampCTS"))->toolTip(); }
    // Rows count from zero, so this is the fourth. A list with fewer rows gives an empty string,
    // which fails the comparison.
    QString PasteAsIs() { return window->Properties().Extras.ComboPasteLineEnds->itemText(3); }

    // Declared before the window so that it is destroyed after it: the window can still reach its
    // directories while it goes down.
    UiHome home;
    std::unique_ptr<TMainWindow> window;
};

// What one shipped file must produce. The strings are UTF-8, so the tests convert them with
// fromUtf8.
struct LanguageRow {
    const char* languageName;
    const char* file;
    const char* findCount; // "alpha" on a screen with two of them, the newest current
    const char* noMatch;
    const char* newRows; // three rows arrived while scrolled back
    const char* lampUnknown;
    const char* pasteAsIs;
};

// googletest finds this by argument lookup, so it must stay in the namespace of LanguageRow.
// Without it a failure would print the raw bytes of the struct.
void PrintTo(const LanguageRow& row, std::ostream* os) { *os << row.file; }

class WindowLanguage : public WindowLanguageTest, public ::testing::WithParamInterface<LanguageRow> {};

// Takes the expected captions from the language file itself and the filled-in texts from the
// parameter row.
TEST_P(WindowLanguage, EveryCaptionHintAndFilledInTextIsTheChosenFiles)
{
    const LanguageRow& row = GetParam();
    TMainWindow& w = Open(QStringLiteral(BRISEL_LANG_DIR));
    // Japanese is applied at start; English is a switch from it.
    w.Language().TBXMRUListItem1Click(QString::fromUtf8(row.languageName));
    // Stops here if the switch failed, as each comparison below would then be made against the
    // wrong file.
    ASSERT_EQ(w.Language().CurrentFile(), QString::fromLatin1(row.file));

    // A second reader, separate from the window's own, so the window is checked against what the
    // file says.
    TLanguageFile file;
    ASSERT_TRUE(file.Open(QStringLiteral(BRISEL_LANG_DIR "/") + QString::fromLatin1(row.file)));
    for (const TLanguageKey& entry : LanguageMenuKeys()) {
        // Where an entry has a preferred key, that is the one the shipped file is expected to
        // hold.
        const std::string_view key = entry.preferredKey.empty() ? entry.key : entry.preferredKey;
        SCOPED_TRACE(std::string(key));
        if (entry.first.objectName == "ToolBarMenu")
            continue; // this window's menu bar is no toolbar
        // The marker matches no caption, so a key absent from a shipped file fails here instead of
        // passing on its fallback.
        const QString expected = file.ReadText(entry.section, key, "<missing>");
        EXPECT_EQ(textOf(w, entry.first), expected);
        // One key may set two objects. An empty second name means there is no other, and looking
        // it up would report a missing object.
        if (!entry.second.objectName.empty()) {
            EXPECT_EQ(textOf(w, entry.second), expected);
        }
    }

    w.Screen().Write(QStringLiteral("alpha beta alpha\r\n"));
    // Alpha occurs twice in the line and the newest hit is current, hence the second of two.
    EXPECT_EQ(FindCount("alpha"), QString::fromUtf8(row.findCount));
    EXPECT_EQ(FindCount("omega"), QString::fromUtf8(row.noMatch));
    w.FindBar().Close();

    ScrollBackWhileRowsArrive(3);
    // Checks the screen's own count first, so a wrong number is told apart from a wrong text in
    // the status bar.
    ASSERT_EQ(w.Screen().NewRows(), 3);
    // The count is there at once, but the field is polled, since its text may follow later.
    EXPECT_TRUE(WaitUntil([&] { return w.NewRowsField()->text() == QString::fromUtf8(row.newRows); }))
        << w.NewRowsField()->text().toStdString();

    // This test opens no port, so the lamp has no state to tell and shows its hint for that case.
    EXPECT_EQ(LampHint(), QString::fromUtf8(row.lampUnknown));
    EXPECT_EQ(PasteAsIs(), QString::fromUtf8(row.pasteAsIs));
}

INSTANTIATE_TEST_SUITE_P(Shipped, WindowLanguage,
                         ::testing::Values(LanguageRow{"日本語", "jp.brisel_lng", "2 / 2 件", "見つかりません",
                                                       "下に新しい行が 3 行あります",
                                                       "CTS: 不明 (ポートが閉じているか、モデム信号を返さないポートです)",
                                                       "そのまま"},
                                           LanguageRow{"English", "en.brisel_lng", "2 of 2", "No match",
                                                       "3 new rows below",
                                                       "CTS: not known (port closed, or it reports no modem lines)",
                                                       "As is"}),
                         [](const ::testing::TestParamInfo<LanguageRow>& row) {
                             // Test names may hold only letters, digits and underscores, which
                             // rules out the Japanese language name. The first two letters of the
                             // file give "jp" and "en", and these must stay distinct.
                             return std::string(row.param.file).substr(0, 2);
                         });

// On the Telnet line the Comm menu and toolbar swap in the Telnet commands; they follow the
// chosen language like the port's own.
TEST_F(WindowLanguageTest, TheTelnetCommandsSpeakTheChosenLanguage)
{
    // Opening a file for writing does not create its directories, so they are made first.
    QDir().mkpath(home.FilePath("config/Virelo/Quessa"));
    QFile ini(home.FilePath("config/Virelo/Quessa/BRISEL.INI"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    // 999 is the port number that stands for the Telnet line. The settings must be on disk before
    // Open, because the window starts from them.
    ini.write("[DEFAULT]\nCOM-PORT=999\n[TELNET]\nHOST=127.0.0.1\nPORT=23\n");
    ini.close();
    TMainWindow& w = Open(QStringLiteral(BRISEL_LANG_DIR));
    // English comes first because the window starts in Japanese: this way both rows are real
    // switches of language.
    const struct {
        const char* languageName;
        const char* connect;
        const char* disconnect;
    } rows[] = {
        {"English", "&Connect Telnet", "&Disconnect Telnet"},
        {"日本語", "TELNETポートオープン(&C)", "TELNETポートクローズ(&D)"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.languageName);
        w.Language().TBXMRUListItem1Click(QString::fromUtf8(row.languageName));
        auto* comm = w.findChild<QMenu*>(QStringLiteral("MenuComm"));
        ASSERT_NE(comm, nullptr);
        QMenuBar* bar = w.menuBar();
        // Opens the menu with a real click on its place in the menu bar, so its commands are read
        // as the user finds them.
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(comm->menuAction()).center());
        ASSERT_TRUE(WaitUntil([&] { return comm->isVisible(); }));
        QStringList shown;
        // Separators are skipped, as they would shift the two positions compared below.
        for (QAction* a : comm->actions())
            if (!a->isSeparator())
                shown << a->text();
        // An open popup takes the mouse, so it is closed before the next round clicks on the menu
        // bar. The texts are already copied.
        comm->close();
        // value gives an empty string when the list is too short, so an empty menu fails the check
        // instead of stopping the program.
        EXPECT_EQ(shown.value(0), QString::fromUtf8(row.connect)) << shown.join(" | ").toStdString();
        EXPECT_EQ(shown.value(1), QString::fromUtf8(row.disconnect)) << shown.join(" | ").toStdString();
        QStringList onBar;
        for (QAction* a : w.findChild<QToolBar*>(QStringLiteral("ToolBarComm"))->actions())
            onBar << a->text();
        // Comparing the joined list also fixes the order and number of the buttons: nothing but
        // these two may be on the bar.
        EXPECT_EQ(onBar.join(" | ").toStdString(), std::string(row.connect) + " | " + row.disconnect);
    }
}

// First shows that the window's own captions equal the fallbacks, then switches from Japanese to a
// file with two captions and expects those same fallbacks again.
TEST_F(WindowLanguageTest, AFileWithoutTheNewKeysLeavesTheWindowsOwnCaptions)
{
    // A language file of an older Brisel, beside the Japanese one applied at start.
    QTemporaryDir dir;
    // Copied under its own name, as that is the file the window is expected to apply at start.
    ASSERT_TRUE(QFile::copy(QStringLiteral(BRISEL_LANG_DIR "/jp.brisel_lng"), dir.filePath("jp.brisel_lng")));
    QFile old(dir.filePath("old.brisel_lng"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("[LangOptions]\nLanguageName=Old\n[Menu]\nComm.ActionConnect=Open port\nEdit.COMMON=Edit(old)\n");
    // Closing writes the buffered text to disk, where the window will read it.
    old.close();

    // With no file the window's own captions are the defaults, so an old file cannot change them.
    {
        QTemporaryDir none;
        TMainWindow& w = Open(none.path());
        // An empty directory leaves no current file, so the captions read below are the ones the
        // window made itself.
        ASSERT_TRUE(w.Language().CurrentFile().isEmpty());
        for (const TLanguageKey& entry : LanguageMenuKeys()) {
            if (madeInEnglish(entry)) {
                EXPECT_EQ(textOf(w, entry.first), fromView(entry.fallback)) << entry.key;
            }
        }
        w.close();
    }

    TMainWindow& w = Open(dir.path());
    ASSERT_EQ(w.Language().CurrentFile(), QStringLiteral("jp.brisel_lng"));
    // This key is missing from the old file. Seeing it in Japanese first proves that the later
    // return to English is a change.
    ASSERT_EQ(textOf(w, {"ActionFind", TLanguageProperty::lpCaption}), QStringLiteral("検索(&F)..."));
    w.Language().TBXMRUListItem1Click(QStringLiteral("Old"));
    ASSERT_EQ(w.Language().CurrentFile(), QStringLiteral("old.brisel_lng"));
    // The two keys the old file does have are taken from it, the second as a menu title.
    EXPECT_EQ(textOf(w, {"ActionConnect", TLanguageProperty::lpCaption}), QStringLiteral("Open port"));
    EXPECT_EQ(textOf(w, {"MenuEdit", TLanguageProperty::lpTitle}), QStringLiteral("Edit(old)"));
    // The same check as with no file at all. The two captions just compared are not in it, since
    // madeInEnglish passes neither.
    for (const TLanguageKey& entry : LanguageMenuKeys()) {
        if (madeInEnglish(entry)) {
            EXPECT_EQ(textOf(w, entry.first), fromView(entry.fallback)) << entry.key;
        }
    }

    // The texts filled in go back to the window's own too, not the Japanese file's.
    w.Screen().Write(QStringLiteral("alpha beta alpha\r\n"));
    EXPECT_EQ(FindCount("alpha"), QStringLiteral("2 of 2"));
    EXPECT_EQ(FindCount("omega"), QStringLiteral("No match"));
    w.FindBar().Close();
    ScrollBackWhileRowsArrive(1);
    // A single row has its own wording, "row" and not "rows", so one line is written here where
    // the shipped files are tried with three.
    EXPECT_TRUE(WaitUntil([&] { return w.NewRowsField()->text() == QStringLiteral("1 new row below"); }))
        << w.NewRowsField()->text().toStdString();
    EXPECT_EQ(LampHint(), QStringLiteral("CTS: not known (port closed, or it reports no modem lines)"));
    EXPECT_EQ(PasteAsIs(), QStringLiteral("As is"));
}

} // namespace
} // namespace brisel::test
