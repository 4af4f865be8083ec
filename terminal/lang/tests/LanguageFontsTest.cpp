// Windows font names become fonts this desktop has; the screen's always keeps one cell width.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>

#include "LanguageTestWindow.h"
#include "lang/LanguageFonts.h"
#include "screen-widget/TMJWcrt.h"

namespace brisel {
namespace {


// Goes by the writing systems Qt lists for the family, not by its name, so a substitute font
// counts as long as it covers Japanese.
bool hasJapanese(const QString& family)
{
    return QFontDatabase::writingSystems(family).contains(QFontDatabase::Japanese);
}

TEST(LanguageFonts, ScreenFontsKeepOneCellWidthWhateverTheName)
{
    // The names cover full-width letters, odd case with a doubled space, a proportional face and
    // one that does not exist.
    const struct {
        const char* name;
        int charset;
    } cases[] = {
        {"Courier New", 0},
        {"ＭＳ ゴシック", 128},
        {"MS Gothic", 128},
        {"ms  gothic", 0},
        {"DejaVu Sans", 0}, // present but proportional
        {"No Such Font", 0},
        {"", 128},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFont font = LanguageScreenFont(QString::fromUtf8(c.name), c.charset);
        // The font comes without a size. Glyph widths may round differently from size to size, so
        // several are tried.
        for (int size : {7, 9, 20}) {
            font.setPointSize(size);
            EXPECT_TRUE(HasFixedCells(font)) << QFontInfo(font).family().toStdString() << " " << size;
            TMJWcrt screen;
            screen.setFont(font);
            // The widget must agree with the font: its cell is as wide as a 'W'.
            EXPECT_EQ(screen.CharSize().width(), QFontMetrics(font).horizontalAdvance(QLatin1Char('W')));
        }
    }
}

TEST(LanguageFonts, UserInterfaceFontsFollowTheirKindAndCharacterSet)
{
    // Without a Japanese font the flagged rows below cannot hold, so the whole test is skipped.
    const QString japaneseSans = FontconfigFamily(QStringLiteral("sans-serif:lang=ja"));
    if (!hasJapanese(japaneseSans))
        GTEST_SKIP() << "no Japanese font installed";
    // "MS UI Gothic" asks for Japanese by its name even with character set 0, "Tahoma" only
    // through 128.
    const struct {
        const char* name;
        int charset;
        bool japanese;
    } cases[] = {
        {"MS UI Gothic", 128, true},
        {"MS UI Gothic", 0, true},
        {"ＭＳ Ｐゴシック", 0, true},
        {"Tahoma", 128, true},
        {"Tahoma", 0, false},
        {"No Such Font", 128, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QFont font = LanguageUiFont(QString::fromUtf8(c.name), c.charset, 11);
        EXPECT_EQ(font.pointSize(), 11);
        EXPECT_TRUE(QFontDatabase::families().contains(font.family())) << font.family().toStdString();
        // A false flag checks nothing here, since a font chosen for Latin text may cover Japanese
        // too.
        if (c.japanese) {
            EXPECT_TRUE(hasJapanese(font.family())) << font.family().toStdString();
        }
    }
    // A name the system has is kept.
    EXPECT_EQ(LanguageUiFont(QStringLiteral("DejaVu Serif"), 0, 9).family(), "DejaVu Serif");
}

} // namespace
} // namespace brisel
