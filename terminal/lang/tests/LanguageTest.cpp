// Listing, choosing and applying language files on a window with the terminal's object names.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QSignalSpy>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <string>

#include "LanguageTestWindow.h"
#include "lang/Language.h"
#include "lang/LanguageFile.h"
#include "screen-widget/TMJWcrt.h"
#include "settings/IniGT.h"

namespace brisel {
namespace {


// Gives each test its own language folder, settings file and window, so nothing one test remembers
// can reach another. Tests that need a second start replace `ui` and `language` but keep
// `settings`, which is what carries the choice over.
class LanguageTest : public ::testing::Test {
protected:
    // A failed ASSERT here is fatal to the set-up, and the test body is then not run.
    void SetUp() override
    {
        ASSERT_TRUE(langDir.isValid());
        ASSERT_TRUE(settingsDir.isValid());
        // Naming the file does not create it; a test below checks that BRISEL.INI is still absent
        // when nothing was remembered.
        settings = std::make_unique<virelo::TIniGT>(settingsDir.filePath("BRISEL.INI").toStdString(),
                                                    virelo::TIniGTDefaultDir::ddNone);
        ui = MakeLanguageTestWindow();
        // TLanguage gets plain pointers to the window and the settings, which the fixture owns.
        // The callback only counts its calls, so a test can tell whether a load asked the window
        // to fit itself to the screen.
        language = std::make_unique<TLanguage>(
            TLanguageHost{.window = ui.window.get(), .settings = settings.get(), .fitToScreen = [this] { ++fits; }},
            langDir.path());
    }

    // Writes the bytes as they are, so a test controls the encoding and the line ends. An ASSERT
    // that fails in here leaves this helper only; the test is marked failed but runs on.
    void writeFile(const QString& name, const QByteArray& bytes)
    {
        QFile file(langDir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    // `more` follows the LanguageName line directly, so keys put there before a new section header
    // still belong to [LangOptions].
    void writeLanguage(const QString& name, const QString& languageName, const QString& more = {})
    {
        // Both values go in through one arg() call, which replaces in a single pass. Chained calls
        // would also replace markers inside `more`, such as the "%2 Treffer, dieser %1" that a
        // test below writes.
        writeFile(name, QStringLiteral("[LangOptions]\nLanguageName=%1\n%2").arg(languageName, more).toUtf8());
    }
    std::string remembered() const { return settings->ReadStr("SYS", "LANGUAGE", "<none>"); }
    QMenu* languageMenu() const { return ui.window->findChild<QMenu*>("MenuLanguage"); }
    // Reads the captions as shown, with their "&1 " prefix; the bare name is in the action's data.
    QStringList menuCaptions() const
    {
        QStringList captions;
        for (QAction* a : languageMenu()->actions())
            captions << a->text();
        return captions;
    }

    // The order of these members matters: they are destroyed from the last to the first, so
    // `language` goes before the window and the settings it points to, and the folders go last.
    QTemporaryDir langDir;
    QTemporaryDir settingsDir;
    std::unique_ptr<virelo::TIniGT> settings;
    TLanguageTestWindow ui;
    std::unique_ptr<TLanguage> language;
    int fits = 0;
};

TEST_F(LanguageTest, NoLanguageFileHidesTheMenuAndKeepsTheDesign)
{
    // The result says whether any file was found, and the menu's visibility follows it.
    EXPECT_FALSE(language->ListLanguageFiles());
    EXPECT_FALSE(languageMenu()->menuAction()->isVisible());
    language->LoadAtStartUp();
    EXPECT_EQ(ui.Title("MenuFile"), QString::fromUtf8(kDesignFileMenu));
    EXPECT_EQ(ui.Caption("ActionSetProperty"), QString::fromUtf8(kDesignPropertyCaption));
    EXPECT_TRUE(language->TransCountMessage().isEmpty());
    EXPECT_EQ(fits, 0);
    // Nothing is remembered for a file that is not there: the settings file is not even made.
    EXPECT_FALSE(QFile::exists(settingsDir.filePath("BRISEL.INI")));
}

// Six entries are made and three are listed. A file without a LanguageName key is listed as "?",
// but one whose LanguageName is empty is left out. The extension is matched without regard to
// case, and a folder with the right extension does not count.
TEST_F(LanguageTest, ListingTakesNamedFilesOnlyAndShowsNamelessOnesAsQuestionMark)
{
    writeLanguage("a.brisel_lng", "Alpha");
    writeFile("noname.brisel_lng", "[LangOptions]\nFontSize=9\n");
    writeLanguage("empty.brisel_lng", "");
    writeLanguage("upper.BRISEL_LNG", "Upper");
    writeLanguage("other.lng", "Other");
    QDir(langDir.path()).mkdir("folder.brisel_lng");

    EXPECT_TRUE(language->ListLanguageFiles());
    EXPECT_TRUE(languageMenu()->menuAction()->isVisible());
    // The order of the listing is not fixed, so a sorted copy is compared.
    QStringList names = language->LanguageNames();
    names.sort();
    EXPECT_EQ(names, (QStringList{"?", "Alpha", "Upper"}));
    // The file list and the name list run in parallel: index i in one belongs to index i in the
    // other, and the choice from the menu depends on it.
    ASSERT_EQ(language->LanguageFiles().size(), 3);
    for (qsizetype i = 0; i < 3; ++i)
        EXPECT_EQ(TLanguageFile::LanguageNameOf(language->LanguageFiles().at(i)), language->LanguageNames().at(i));
    // Newest on top: the menu is the listing reversed, numbered from 1.
    QStringList expected;
    // With three names, entry "&1" is listing index 2 and entry "&3" is index 0.
    for (qsizetype i = 0; i < 3; ++i)
        expected << QStringLiteral("&%1 %2").arg(i + 1).arg(language->LanguageNames().at(2 - i));
    EXPECT_EQ(menuCaptions(), expected);
}

// Six files carry five names, and the menu has room for four. The listing itself keeps all six.
TEST_F(LanguageTest, FiveFilesShowFourAndEveryNameStaysChoosable)
{
    for (int i = 1; i <= 5; ++i)
        writeLanguage(QStringLiteral("l%1.brisel_lng").arg(i), QStringLiteral("Lang%1").arg(i),
                      QStringLiteral("[Menu]\nFile.COMMON=File%1\n").arg(i));
    // Two files under one name give one entry.
    writeLanguage("twin.brisel_lng", "Lang3", "[Menu]\nFile.COMMON=Twin\n");
    ASSERT_TRUE(language->ListLanguageFiles());
    const QStringList names = language->LanguageNames();
    ASSERT_EQ(names.size(), 6);
    // Rebuilds the menu's order from the listing: read backwards, keeping the first sight of a
    // name. If the listing were Lang1 to Lang5 and then the second Lang3, this gives Lang3, Lang5,
    // Lang4, Lang2, Lang1, and the menu would show all but Lang1.
    QStringList newestFirst;
    for (qsizetype i = names.size() - 1; i >= 0; --i)
        if (!newestFirst.contains(names.at(i)))
            newestFirst << names.at(i);
    ASSERT_EQ(newestFirst.size(), 5);
    const QStringList captions = menuCaptions();
    ASSERT_EQ(captions.size(), 4);
    for (qsizetype i = 0; i < 4; ++i)
        EXPECT_EQ(captions.at(i), QStringLiteral("&%1 %2").arg(i + 1).arg(newestFirst.at(i)));

    // Choosing an entry applies the first file listed under its name.
    QAction* second = languageMenu()->actions().at(1);
    // The action's data is the bare name; its text starts with "&2 " and would not be found in the
    // list.
    const QString chosen = second->data().toString();
    // indexOf returns the first match, which is the file meant when two share a name.
    const QString file = language->LanguageFiles().at(names.indexOf(chosen));
    second->trigger();
    EXPECT_EQ(language->CurrentFile(), QFileInfo(file).fileName());
    EXPECT_EQ(remembered(), QFileInfo(file).fileName().toStdString());
    // Choosing does not move the entry to the top: it stays second and takes the check mark.
    EXPECT_TRUE(languageMenu()->actions().at(1)->isChecked());
    EXPECT_FALSE(languageMenu()->actions().at(0)->isChecked());
    // The expected title is read from the chosen file itself, because which name stands second
    // depends on the order of the listing.
    TLanguageFile opened;
    ASSERT_TRUE(opened.Open(file));
    EXPECT_EQ(ui.Title("MenuFile"), opened.ReadText("Menu", "File.COMMON", "?"));
}

// With no remembered name the Japanese file comes first and the English one second. A remembered
// name is used alone, even when its file is gone, and just its last path part counts:
// "../en.brisel_lng" opens en.brisel_lng inside the folder.
TEST_F(LanguageTest, StartUpPicksTheRememberedFileElseJapaneseElseEnglish)
{
    // `remembered` is null for no key at all, while `applied` is empty when the window should keep
    // its design captions.
    struct Case {
        const char* name;
        bool jp;
        bool en;
        const char* remembered; // null: no key
        const char* applied;    // empty: none
    };
    const Case cases[] = {
        {"both, nothing remembered", true, true, nullptr, "jp.brisel_lng"},
        {"english only", false, true, nullptr, "en.brisel_lng"},
        {"english remembered", true, true, "en.brisel_lng", "en.brisel_lng"},
        // Both reads find the remembered name, so the design captions stay.
        {"remembered file gone", true, true, "xx.brisel_lng", ""},
        {"remembered file gone, no english", true, false, "xx.brisel_lng", ""},
        {"remembered path outside the folder", true, true, "../en.brisel_lng", "en.brisel_lng"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Empties the folder and makes it again under the same path, so the files of the previous
        // row cannot be picked up.
        QDir(langDir.path()).removeRecursively();
        QDir().mkpath(langDir.path());
        // The first row leaves jp.brisel_lng remembered. The settings object is kept from row to
        // row, so removing its file is what makes the second row start with no remembered name.
        QFile::remove(settingsDir.filePath("BRISEL.INI"));
        if (c.jp)
            writeLanguage("jp.brisel_lng", "日本語", "[Menu]\nFile.COMMON=ファイル(jp)\n");
        if (c.en)
            writeLanguage("en.brisel_lng", "English", "[Menu]\nFile.COMMON=File(en)\n");
        if (c.remembered)
            settings->WriteStr("SYS", "LANGUAGE", c.remembered);
        ui = MakeLanguageTestWindow();
        // The host has no fitToScreen callback here, and a load has to manage without one.
        language = std::make_unique<TLanguage>(TLanguageHost{.window = ui.window.get(), .settings = settings.get()},
                                               langDir.path());
        language->ListLanguageFiles();
        language->LoadAtStartUp();
        EXPECT_EQ(language->CurrentFile().toStdString(), c.applied);
        // Checks the window as well as the file name, since a recorded name alone would not show
        // that the captions were set.
        const std::string title = ui.Title("MenuFile").toStdString();
        if (std::string(c.applied) == "jp.brisel_lng")
            EXPECT_EQ(title, "ファイル(jp)");
        else if (std::string(c.applied) == "en.brisel_lng")
            EXPECT_EQ(title, "File(en)");
        else
            EXPECT_EQ(title, kDesignFileMenu);
    }
}

TEST_F(LanguageTest, RemovingTheRememberedKeyMakesTheNextStartJapanese)
{
    writeLanguage("jp.brisel_lng", "日本語", "[Menu]\nFile.COMMON=ファイル(jp)\n");
    writeLanguage("en.brisel_lng", "English", "[Menu]\nFile.COMMON=File(en)\n");
    language->ListLanguageFiles();
    // Loading a file by name remembers it too, not just a choice from the menu.
    ASSERT_TRUE(language->LoadLanguageFile("en.brisel_lng"));
    EXPECT_EQ(remembered(), "en.brisel_lng");

    // Drops the LANGUAGE key with its section; the file en.brisel_lng is still there but is no
    // longer preferred.
    settings->EraseSection("SYS");
    ui = MakeLanguageTestWindow();
    language = std::make_unique<TLanguage>(TLanguageHost{.window = ui.window.get(), .settings = settings.get()},
                                           langDir.path());
    // ListLanguageFiles is not called on this object, so the choice at start-up must not depend on
    // the listing.
    language->LoadAtStartUp();
    EXPECT_EQ(language->CurrentFile(), "jp.brisel_lng");
    // The default choice is written back, so a later start finds it as the remembered one.
    EXPECT_EQ(remembered(), "jp.brisel_lng");
    EXPECT_EQ(ui.Title("MenuFile"), "ファイル(jp)");
}

TEST_F(LanguageTest, AChoiceFromTheMenuSticksAcrossStarts)
{
    writeLanguage("jp.brisel_lng", "日本語", "[Menu]\nFile.COMMON=ファイル(jp)\n");
    writeLanguage("en.brisel_lng", "English", "[Menu]\nFile.COMMON=File(en)\n");
    // English comes first because Japanese is the default: the first round would pass by itself
    // with the other name. The later rounds each start from the choice made before.
    for (const char* choice : {"English", "日本語", "English"}) {
        SCOPED_TRACE(choice);
        // A start: a fresh window and language lists on the same settings file.
        ui = MakeLanguageTestWindow();
        language = std::make_unique<TLanguage>(TLanguageHost{.window = ui.window.get(), .settings = settings.get()},
                                               langDir.path());
        ASSERT_TRUE(language->ListLanguageFiles());
        language->LoadAtStartUp();
        QAction* entry = nullptr;
        for (QAction* a : languageMenu()->actions())
            if (a->data().toString() == QString::fromUtf8(choice))
                entry = a;
        // Fatal, because the pointer is used right after it.
        ASSERT_NE(entry, nullptr);
        entry->trigger();
        EXPECT_TRUE(entry->isChecked());

        // The next start, with no choice made in it: the title can only come from the remembered
        // name.
        ui = MakeLanguageTestWindow();
        language = std::make_unique<TLanguage>(TLanguageHost{.window = ui.window.get(), .settings = settings.get()},
                                               langDir.path());
        language->ListLanguageFiles();
        language->LoadAtStartUp();
        EXPECT_EQ(ui.Title("MenuFile"), std::string(choice) == "English" ? "File(en)" : "ファイル(jp)");
    }
}

// Keys are found without regard to case: "file.common" in the file fills both objects of
// "File.COMMON". A key the file lacks gives the English default, not the caption the window was
// designed with.
TEST_F(LanguageTest, MissingKeysTakeTheEnglishDefaultsAndPairedKeysCaptionBoth)
{
    writeLanguage("part.brisel_lng", "Part",
                  "[Menu]\nfile.common=Fichier\nFile.ActionSetProperty=Réglages...\n"
                  "Help.ActionAbout=À propos\nHelp.ActionHelp=Aide\nHelp.ActionHelpHint=Montre l'aide\n"
                  "Trans.ActionExecScript=Script\nHelp.ActionTransmitCount=Compteur\n");
    // Has to be connected before the load, or the signal would be missed.
    QSignalSpy applied(language.get(), &TLanguage::LanguageApplied);
    ASSERT_TRUE(language->LoadLanguageFile("part.brisel_lng")) << language->LastError().toStdString();
    ASSERT_EQ(applied.size(), 1);
    EXPECT_EQ(applied.at(0).at(1).toBool(), true);
    // The window is fitted once per load, not once per caption.
    EXPECT_EQ(fits, 1);

    // The actual texts are read as the table is built, so it has to stand after the load.
    const struct {
        QString actual;
        const char* expected;
    } rows[] = {
        {ui.Title("ToolBarFile"), "Fichier"},
        {ui.Title("MenuFile"), "Fichier"},
        {ui.Title("ToolBarEdit"), "&Edit"},
        {ui.Title("MenuEdit"), "&Edit"},
        {ui.Title("ToolBarMenu"), "&Menu"},
        {ui.Title("MenuView"), "View(&D)"},
        {ui.Title("MenuViewToolbar"), "Toolbar"},
        {ui.Caption("ActionViewToolbarTrans"), "Transfer"},
        {ui.Caption("ActionSetProperty"), "Réglages..."},
        {ui.Hint("ActionSetProperty"), "Port Setting."},
        {ui.Hint("ActionFileTransCancel"), "&Cancel transfer processing."},
        // Without its own hint key the About hint is its caption's key.
        {ui.Caption("ActionVersion"), "À propos"},
        {ui.Hint("ActionVersion"), "À propos"},
        {ui.Caption("ActionHelp"), "Aide"},
        {ui.Hint("ActionHelp"), "Montre l'aide"},
        // Not translated.
        {ui.Caption("ActionNewSesstion"), "Create New Sesstion"},
        {ui.Title("MenuLanguage"), "&Language"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(row.actual.toStdString(), row.expected);
    // These two captions are also kept by the language object, apart from the actions they are set
    // on.
    EXPECT_EQ(language->ActionExecScriptCaption(), "Script");
    EXPECT_EQ(language->ActionTransmitCountCaption(), "Compteur");
    // The file has no [Dialog] section, so this is the built-in default. There the break is
    // spelled as a backslash and an 'n'; it arrives here as a real line feed.
    EXPECT_EQ(language->TransCountMessage(), "Total transmit count is %d.\nDo you return value to 0?");
    EXPECT_EQ(remembered(), "part.brisel_lng");
}

TEST_F(LanguageTest, ControlsAndFilledInTextsComeFromTheirSectionsElseTheirDefaults)
{
    using enum TLanguageText;
    // The texts are usable without any file loaded and then give their defaults.
    EXPECT_EQ(language->Text(ltFindCount), "%1 of %2"); // before any file
    // The find bar's field takes its placeholder, the spin box its lowest value's text; a
    // control's key in [Menu] is not its key.
    writeLanguage("ctl.brisel_lng", "Ctl",
                  "[Menu]\nFind.MatchCase=wrong section\nEdit.ActionFind=Suchen...\n"
                  "[Controls]\nfind.text=Suchtext\nExtras.HistoryRowsOff=aus\nExtras.Group=Extras (de)\n"
                  "Find.NextHint=Weiter\n"
                  "[Messages]\nFind.Count=%2 Treffer, dieser %1\nLamp.High=\n");
    // One load fills the three sections. [Menu] also has a "Find.MatchCase" line, which must not
    // reach the control, and "find.text" checks that case is ignored in [Controls] as well.
    ASSERT_TRUE(language->LoadLanguageFile("ctl.brisel_lng")) << language->LastError().toStdString();
    // "Find.Count" comes back with its markers still in it and in the file's own order; they are
    // filled in later.
    const struct {
        QString actual;
        const char* expected;
    } rows[] = {
        {ui.Caption("ActionFind"), "Suchen..."},
        {ui.Hint("ActionFind"), "Find text on the screen and in its history."},
        {ui.Caption("ActionSendBreak"), "Send Break"},
        {ui.Caption("FindText"), "Suchtext"},
        {ui.Caption("FindMatchCase"), "Match case"},
        {ui.Caption("FindLabel"), "Find:"},
        {ui.Hint("FindNext"), "Weiter"},
        {ui.Hint("FindClose"), "Close (Esc)"},
        {ui.Caption("GroupExtras"), "Extras (de)"},
        {ui.Caption("SpinHistoryRows"), "aus"},
        {ui.Caption("LabelHistoryRows"), "History rows:"},
        {language->Text(ltFindCount), "%2 Treffer, dieser %1"},
        {language->Text(ltFindNoMatch), "No match"},
        // An empty value is the file's choice, as for every caption.
        {language->Text(ltLampHigh), ""},
    };
    for (const auto& row : rows)
        EXPECT_EQ(row.actual.toStdString(), row.expected);
}

TEST(LanguageFillIn, MarkersTakeTheirValuesInOnePassAndNothingElseChanges)
{
    const struct {
        const char* format;
        const char* expected;
    } rows[] = {
        {"%1 of %2", "3 of 12"},
        {"%2 件中 %1 件目", "12 件中 3 件目"},
        {"%1, %1 again", "3, 3 again"},
        {"100% sure %", "100% sure %"},
        {"%3 and %0 have no value", "%3 and %0 have no value"},
        {"%d %s %n", "%d %s %n"},
        {"", ""},
    };
    // %1 is "3" and %2 is "12" in all rows. A marker may come in any order or more than once, and
    // one with no value, like %3, stays as written, as does a percent sign at the end of the text.
    for (const auto& row : rows)
        EXPECT_EQ(FillIn(QString::fromUtf8(row.format), {QStringLiteral("3"), QStringLiteral("12")}).toStdString(),
                  row.expected)
            << row.format;
    // A value is never read as a format itself.
    EXPECT_EQ(FillIn(QStringLiteral("%1-%2"), {QStringLiteral("%2"), QStringLiteral("x")}), "%2-x");
}

TEST_F(LanguageTest, BackslashNInTheCounterQuestionBreaksTheLine)
{
    // In this literal "\\n" puts a backslash and an 'n' into the file, while the plain "\n" ends
    // the line there.
    writeFile("q.brisel_lng", "[Dialog]\nTransCountMessage=Count %d.\\nReset?\\nReally?\n");
    ASSERT_TRUE(language->LoadLanguageFile("q.brisel_lng"));
    EXPECT_EQ(language->TransCountMessage(), "Count %d.\nReset?\nReally?");
    // The stored message keeps its %d, and the number goes in when the question is asked, so one
    // load serves any count.
    EXPECT_EQ(language->CounterQuestion(7), "Count 7.\nReset?\nReally?");

    // Other percent signs stay text: the file is no format string.
    writeFile("f.brisel_lng", "[Dialog]\nTransCountMessage=%s%n%x 100% %d/%d\n");
    ASSERT_TRUE(language->LoadLanguageFile("f.brisel_lng"));
    // Both %d markers take the number, also a negative one. The "%s", "%n" and "%x" come through
    // untouched, as they would not if the text went to a printf-style function.
    EXPECT_EQ(language->CounterQuestion(-3), "%s%n%x 100% -3/-3");
}

TEST_F(LanguageTest, OnlyTheNamePartIsUsedAndAMissingFileChangesNothing)
{
    // A second folder holds a good file whose name the language folder does not have yet.
    QTemporaryDir elsewhere;
    QFile outside(elsewhere.filePath("x.brisel_lng"));
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.write("[Menu]\nFile.COMMON=Outside\n");
    outside.close();
    QSignalSpy applied(language.get(), &TLanguage::LanguageApplied);
    // The path is cut down to "x.brisel_lng" and looked for in the language folder, where it is
    // not found. The next two names give no file either.
    EXPECT_FALSE(language->LoadLanguageFile(outside.fileName()));
    EXPECT_FALSE(language->LoadLanguageFile(".."));
    EXPECT_FALSE(language->LoadLanguageFile(""));
    EXPECT_EQ(applied.size(), 0);
    EXPECT_EQ(ui.Title("MenuFile"), QString::fromUtf8(kDesignFileMenu));
    // A file that is not there is not remembered, unlike one that is there but cannot be applied.
    EXPECT_FALSE(QFile::exists(settingsDir.filePath("BRISEL.INI")));

    writeFile("x.brisel_lng", "[Menu]\nFile.COMMON=Inside\n");
    // The same outside path now succeeds, because a file of that name has been put into the
    // language folder; the title shows that this one was read.
    EXPECT_TRUE(language->LoadLanguageFile(outside.fileName()));
    EXPECT_EQ(ui.Title("MenuFile"), "Inside");
}

// The false result reports the failed save, not a failed load: the captions are set all the same,
// and LastError has a text.
TEST_F(LanguageTest, AFailedRememberStillAppliesButReportsFalse)
{
    writeLanguage("en.brisel_lng", "English", "[Menu]\nFile.COMMON=File(en)\n");
    // The folder "missing" is never made, so the settings file cannot be written there.
    virelo::TIniGT unwritable(settingsDir.filePath("missing/BRISEL.INI").toStdString(), virelo::TIniGTDefaultDir::ddNone);
    TLanguage lang(TLanguageHost{.window = ui.window.get(), .settings = &unwritable}, langDir.path());
    EXPECT_FALSE(lang.LoadLanguageFile("en.brisel_lng"));
    EXPECT_FALSE(lang.LastError().isEmpty());
    EXPECT_EQ(ui.Title("MenuFile"), "File(en)");
}

// The byte-order mark is written on purpose: it is how the reader can tell UTF-16 from the other
// encodings.
QByteArray utf16le(const QString& text)
{
    QStringEncoder encoder(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
    return encoder.encode(text);
}

// Whether this codec exists depends on how Qt was built, so the result may be empty; the loop that
// uses it fails on empty bytes rather than testing an empty file.
QByteArray shiftJis(const QString& text)
{
    QStringEncoder encoder("Shift_JIS");
    // encode() returns a helper object, not a QByteArray, so the conversion is spelled out to give
    // both branches one type.
    return encoder.isValid() ? QByteArray(encoder.encode(text)) : QByteArray();
}

// Damaged or odd values must leave a window that can be read and painted. All but one of the files
// count as loaded: unusable values give way to defaults, and only the file over the size limit is
// refused.
TEST_F(LanguageTest, BadFilesGiveTheRulesOrTheDefaultsNeverAnUnreadableWindow)
{
    QByteArray binary;
    // 37 is odd, so the pattern runs through all 256 byte values before it repeats, zero included:
    // 11, 48, 85 and so on, 16 rounds in 4096 bytes.
    for (int i = 0; i < 4096; ++i)
        binary.append(char((i * 37 + 11) & 0xFF));
    // The caption in front is valid and would show as "Huge" if the reader took just the first
    // part of the file. The padding alone is one byte over kMaxBytes, so the whole file has to be
    // refused.
    QByteArray huge = "[Menu]\nFile.COMMON=Huge\n";
    huge.append(QByteArray(TLanguageFile::kMaxBytes + 1, ';'));
    // The same text is used in two encodings, and its lines end in CR LF, which must not end up in
    // the title.
    const QString japanese = QStringLiteral("[LangOptions]\r\nLanguageName=日本語\r\n[Menu]\r\nFile.COMMON=ファイル(&F)\r\n");
    const QString longCaption = QString(5000, QLatin1Char('W'));

    // `result` is what the load returns.
    struct Case {
        const char* name;
        QByteArray bytes;
        bool result;
        QString fileMenu; // the File menu's title afterwards
        int fontSize;     // the window's font size afterwards, 0: unchanged
    };
    const QString design = QString::fromUtf8(kDesignFileMenu);
    // Font sizes 0 and 10000 both give 9, the default, while 12 is kept although the LanguageID
    // beside it is out of range. From the caption with control characters just the escape and bell
    // bytes go; the printable "[2J" after the escape stays, which gives "F[2Jile".
    const Case cases[] = {
        {"binary", binary, true, "&File", 9},
        {"utf-16 with bom", utf16le(japanese), true, "ファイル(&F)", 9},
        {"shift-jis", shiftJis(japanese), true, "ファイル(&F)", 9},
        {"huge", huge, false, design, 0},
        {"font size 0", "[LangOptions]\nFontSize=0\n", true, "&File", 9},
        {"font size 10000", "[LangOptions]\nFontSize=10000\n", true, "&File", 9},
        {"font size 12", "[LangOptions]\nFontSize=12\nLanguageID=999\n", true, "&File", 12},
        {"language id negative", "[LangOptions]\nLanguageID=-5\nFontName=\n", true, "&File", 9},
        {"control characters", "[Menu]\nFile.COMMON=F\x1b[2Jile\x07\n", true, "F[2Jile", 9},
        {"long caption", ("[Menu]\nFile.COMMON=" + longCaption + "\n").toUtf8(), true,
         longCaption.left(TLanguageFile::kMaxCaptionLength), 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.bytes.isEmpty());
        ui = MakeLanguageTestWindow();
        language = std::make_unique<TLanguage>(
            TLanguageHost{.window = ui.window.get(), .settings = settings.get()}, langDir.path());
        // A marker that the load has to replace, so the check below cannot pass on a name left by
        // the row before.
        settings->WriteStr("SYS", "LANGUAGE", "before");
        writeFile("bad.brisel_lng", c.bytes);
        // Taken from the new window before the load, as the size to expect when the file is
        // refused.
        const int before = ui.window->font().pointSize();
        EXPECT_EQ(language->LoadLanguageFile("bad.brisel_lng"), c.result) << language->LastError().toStdString();
        // Remembered whether or not it could be applied.
        EXPECT_EQ(remembered(), "bad.brisel_lng");
        EXPECT_EQ(ui.Title("MenuFile"), c.fileMenu);
        EXPECT_EQ(ui.window->font().pointSize(), c.fontSize ? c.fontSize : before);
        // The screen font must still give a usable cell, whatever the file asked for.
        EXPECT_GT(ui.screen->CharSize().width(), 1);
        // Resizing and grabbing lay the window out and paint it with the new fonts and captions,
        // so a fault that shows only in drawing comes out here.
        ui.window->resize(640, 400);
        EXPECT_FALSE(ui.window->grab().isNull());
        // The listing reads the name the same way and never trips over the file.
        language->ListLanguageFiles();
    }
}

} // namespace
} // namespace brisel
