// The language files beside the program: every key present, every caption read back from a
// window that applied the file, so a mistyped key cannot leave a caption at its default.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QTemporaryDir>

#include "LanguageTestWindow.h"
#include "lang/Language.h"
#include "lang/LanguageFile.h"
#include "lang/LanguageKeys.h"
#include "screen-widget/TMJWcrt.h"
#include "settings/IniGT.h"

namespace brisel {
namespace {


// Reads from the window the text that a key's target describes, choosing the getter by the
// target's property.
QString text(const TLanguageTestWindow& ui, const TLanguageTarget& target)
{
    // Built from pointer and length, the QByteArray adds the terminating null that the const char*
    // getters rely on.
    const QByteArray name(target.objectName.data(), qsizetype(target.objectName.size()));
    switch (target.property) {
    case TLanguageProperty::lpTitle:
        return ui.Title(name.constData());
    case TLanguageProperty::lpCaption:
        return ui.Caption(name.constData());
    case TLanguageProperty::lpHint:
        return ui.Hint(name.constData());
    }
    return {};
}

class ShippedLanguageFiles : public ::testing::TestWithParam<const char*> {};

// Reads each file twice: directly through TLanguageFile for the expected texts, and through
// TLanguage, which applies it to a window. The two must agree for every key in the tables. The
// parameter is a bare file name, looked up in BRISEL_LANG_DIR.
TEST_P(ShippedLanguageFiles, EveryKeyIsPresentAndReadBackFromTheWindow)
{
    const QString path = QStringLiteral(BRISEL_LANG_DIR "/") + QString::fromLatin1(GetParam());
    ASSERT_TRUE(QFileInfo(path).isFile()) << "not copied beside the program: " << path.toStdString();
    TLanguageFile file;
    ASSERT_TRUE(file.Open(path));
    // Only the first entry spells out std::pair; the element type is deduced from it and the other
    // braced entries convert to that type.
    for (const auto& [section, key] : {std::pair{kLangOptions, "LanguageName"}, {kLangOptions, "LanguageID"}, {kLangOptions, "FontName"}, {kLangOptions, "FontSize"}, {kTerminalFont, "Charset"}, {kTerminalFont, "Name"}, {kDialog, "TransCountMessage"}})
        EXPECT_TRUE(file.Has(section, key)) << section << "." << key;

    // Settings go to a temporary directory. It is declared before the settings object, so it is
    // removed only after that object is destroyed.
    QTemporaryDir settingsDir;
    virelo::TIniGT settings(settingsDir.filePath("BRISEL.INI").toStdString(), virelo::TIniGTDefaultDir::ddNone);
    TLanguageTestWindow ui = MakeLanguageTestWindow();
    // The host holds a plain pointer to the window, so the language object is declared after the
    // window and destroyed before it.
    TLanguage language(TLanguageHost{.window = ui.window.get(), .settings = &settings}, BRISEL_LANG_DIR);
    ASSERT_TRUE(language.ListLanguageFiles());
    ASSERT_TRUE(language.LoadLanguageFile(GetParam())) << language.LastError().toStdString();

    for (const TLanguageKey& entry : LanguageMenuKeys()) {
        // Where a preferred key exists, the file must contain that one; having only the other key
        // fails the check below.
        const std::string_view key = entry.preferredKey.empty() ? entry.key : entry.preferredKey;
        SCOPED_TRACE(std::string(key));
        EXPECT_TRUE(file.Has(entry.section, key));
        // The "<missing>" default keeps an absent key from matching a caption that happens to be
        // empty.
        const QString expected = file.ReadText(entry.section, key, "<missing>");
        EXPECT_EQ(text(ui, entry.first), expected);
        // A second target is optional, and when named it must show the same text as the first.
        if (!entry.second.objectName.empty()) {
            EXPECT_EQ(text(ui, entry.second), expected);
        }
    }
    for (const TLanguageTextKey& entry : LanguageTextKeys()) {
        SCOPED_TRACE(std::string(entry.key));
        EXPECT_TRUE(file.Has(entry.section, entry.key));
        EXPECT_EQ(language.Text(entry.text), file.ReadText(entry.section, entry.key, "<missing>"));
    }
    // The newline is counted as a real character in the loaded message, so a backslash and an "n"
    // left unconverted would give 0.
    EXPECT_EQ(language.TransCountMessage().count(QLatin1Char('\n')), 1);
    EXPECT_EQ(language.TransCountMessage().count(QStringLiteral("%d")), 1);
    EXPECT_TRUE(language.LanguageNames().contains(file.ReadText(kLangOptions, "LanguageName", "?")));

    // Leaves a picture for viewing, such as brisel-lang-jp.png in the temporary directory. No
    // expectation depends on whether it was saved.
    ui.window->resize(720, 300);
    ui.screen->Write(QStringLiteral("Brisel ready.\r\n> "));
    ui.window->grab().save(QStringLiteral("%1/brisel-lang-%2.png").arg(QDir::tempPath(), QFileInfo(path).baseName()));
}

INSTANTIATE_TEST_SUITE_P(Lang, ShippedLanguageFiles, ::testing::Values("jp.brisel_lng", "en.brisel_lng"));

// The English file is ours: plain English for every caption, hint and text, without the
// misspellings the built-in defaults carry; the Japanese one translates each, keeping its markers.
TEST(ShippedLanguageFilesContent, EnglishIsSpelledRightAndJapaneseTranslatesEveryCaption)
{
    // This test reads the files from the source directory and needs no window, only the two key
    // tables.
    TLanguageFile en;
    TLanguageFile jp;
    ASSERT_TRUE(en.Open(QStringLiteral(BRISEL_LANG_SOURCE_DIR "/en.brisel_lng")));
    ASSERT_TRUE(jp.Open(QStringLiteral(BRISEL_LANG_SOURCE_DIR "/jp.brisel_lng")));
    // These are matched as substrings. The space in "Loca " matters: without it, every correct
    // "Local" would match too.
    const char* const misspellings[] = {"Loca ", "scrpit", "recieve", "Selected file &"};
    struct Text {
        std::string_view section, key, fallback;
    };
    // Both key tables are flattened into one list so that menu captions and other texts go through
    // the same checks.
    std::vector<Text> texts;
    for (const TLanguageKey& entry : LanguageMenuKeys())
        texts.push_back({entry.section, entry.preferredKey.empty() ? entry.key : entry.preferredKey, entry.fallback});
    for (const TLanguageTextKey& entry : LanguageTextKeys())
        texts.push_back({entry.section, entry.key, entry.fallback});
    for (const auto& [section, key, fallback] : texts) {
        SCOPED_TRACE(std::string(key));
        const QString english = en.ReadText(section, key, "<missing>");
        EXPECT_NE(english, QStringLiteral("<missing>"));
        EXPECT_TRUE(std::all_of(english.begin(), english.end(), [](QChar c) { return c.unicode() < 0x80; }))
            << english.toStdString();
        for (const char* wrong : misspellings)
            EXPECT_FALSE(english.contains(QLatin1String(wrong))) << english.toStdString();
        const QString japanese = jp.ReadText(section, key, "<missing>");
        // A key missing from the Japanese file passes this comparison, since "<missing>" differs
        // from the fallback, but fails the next one: it has no character from U+3000 up, where
        // kana and the common kanji lie.
        EXPECT_NE(japanese.toStdString(), fallback);
        // Every Japanese caption carries Japanese text (Menu.COMMON and the rest alike).
        EXPECT_TRUE(std::any_of(japanese.begin(), japanese.end(), [](QChar c) { return c.unicode() >= 0x3000; }))
            << japanese.toStdString();
        // A translation places every number or name the window fills in, once.
        for (const QString& marker : {QStringLiteral("%1"), QStringLiteral("%2")}) {
            // The built-in fallback sets the count. If it has one "%1" and no "%2", both
            // translations must have 1 and 0, so a stray marker fails just as a lost one does.
            const auto expected = QString::fromUtf8(fallback.data(), qsizetype(fallback.size())).count(marker);
            EXPECT_EQ(english.count(marker), expected) << marker.toStdString();
            EXPECT_EQ(japanese.count(marker), expected) << marker.toStdString();
        }
    }
    // The default of -1 differs from both expected numbers, so a missing key cannot pass, not even
    // where 0 is expected.
    EXPECT_EQ(jp.ReadInt(kLangOptions, "LanguageID", -1), 128);
    EXPECT_EQ(en.ReadInt(kLangOptions, "LanguageID", -1), 0);
}

} // namespace
} // namespace brisel
