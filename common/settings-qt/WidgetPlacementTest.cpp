// Window placement of real widgets through a real INI file, on the offscreen platform.
#include "settings-qt/WidgetPlacement.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>
#include <QWidget>

#include <cstdlib>
#include <filesystem>

namespace virelo {
namespace {

// Gives each test its own temporary directory and INI file, so no stored value leaks from one test
// to the next.
class WidgetPlacementTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // QApplication keeps references to argc and argv for its whole life, so they must be
        // static rather than locals of this function.
        static int argc = 1;
        static char name[] = "virelo_settings_qt_test";
        static char* argv[] = {name, nullptr};
        // A process can have only one application object, so an existing one is reused.
        if (QApplication::instance() == nullptr)
            new QApplication(argc, argv); // lives until the process ends
    }
    void SetUp() override
    {
        // mkdtemp needs the six trailing X characters and overwrites them in place, which is why
        // the string is mutable and is copied to dir_ only afterwards.
        std::string pattern = (std::filesystem::temp_directory_path() / "inigt-qt-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        ini_.SetFileName(dir_ + "/TARVIK.INI");
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string dir_;
    TIniGT ini_;
};

TEST_F(WidgetPlacementTest, NormalMaximisedAndMinimisedWindowsComeBackTheSame)
{
    struct Case {
        const char* name;
        Qt::WindowStates state;
        bool shown;
    };
    // Hidden and shown windows are both covered because Qt handles geometry and state differently
    // before a window exists on the platform.
    const Case cases[] = {
        {"normal, hidden", Qt::WindowNoState, false},
        {"normal, shown", Qt::WindowNoState, true},
        {"maximised, hidden", Qt::WindowMaximized, false},
        {"maximised, shown", Qt::WindowMaximized, true},
        {"minimised", Qt::WindowMinimized, false},
        {"minimised from maximised", Qt::WindowMinimized | Qt::WindowMaximized, false},
    };
    const QRect normal(40, 50, 320, 240);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget saved;
        saved.setGeometry(normal);
        saved.setWindowState(c.state);
        if (c.shown)
            saved.show();
        WidgetPlacement from(saved);
        ini_.WriteWin("FORM", "Main", from);
        EXPECT_EQ(ini_.ReadInt("FORM", "Main.X", 0), 40);
        EXPECT_EQ(ini_.ReadInt("FORM", "Main.XSize", 0), 360) << "the right edge, not the width";

        QWidget restored;
        // Starts from a rectangle unlike the saved one, so a restore that did nothing would fail
        // the comparison below.
        restored.setGeometry(0, 0, 100, 100);
        if (c.shown)
            restored.show();
        WidgetPlacement to(restored);
        ini_.ReadWin("FORM", "Main", to);
        // Showing a window may also activate it, and that bit is not part of the placement.
        EXPECT_EQ(restored.windowState() & ~Qt::WindowActive, c.state);
        // While the maximised bit is set, geometry() need not be the normal rectangle, so the
        // comparison uses normalGeometry(), also for the window minimised from maximised.
        const QRect back = restored.isMaximized() ? restored.normalGeometry() : restored.geometry();
        EXPECT_EQ(back, normal);
        EXPECT_EQ(restored.isVisible(), c.shown) << "reading a placement never shows a window";
    }
}

TEST_F(WidgetPlacementTest, ANormalPositionNoScreenShowsIsMovedOntoOne)
{
    // The four values are edges: 20300 - 20000 gives a width of 300 and -19800 - -20000 a height
    // of 200. That size must survive the move to the primary screen's corner.
    ini_.WriteInt("FORM", "Main.X", 20000);
    ini_.WriteInt("FORM", "Main.Y", -20000);
    ini_.WriteInt("FORM", "Main.XSize", 20300);
    ini_.WriteInt("FORM", "Main.YSize", -19800);
    QWidget widget;
    WidgetPlacement target(widget);
    ini_.ReadWin("FORM", "Main", target);
    EXPECT_EQ(widget.geometry(),
              QRect(QGuiApplication::primaryScreen()->availableGeometry().topLeft(), QSize(300, 200)));
}

// Position and size are stored by separate calls and restored the same way, without the show state
// that a full placement carries.
TEST_F(WidgetPlacementTest, PositionAndSizeRoundTrip)
{
    QWidget saved;
    saved.move(70, 80);
    saved.resize(500, 300);
    WidgetPlacement from(saved);
    ini_.WriteWinPos("FORM", "Jog", from);
    ini_.WriteWinSize("FORM", "Jog", from);

    QWidget restored;
    WidgetPlacement to(restored);
    ini_.ReadWinPos("FORM", "Jog", to);
    ini_.ReadWinSize("FORM", "Jog", to);
    EXPECT_EQ(restored.pos(), QPoint(70, 80));
    EXPECT_EQ(restored.size(), QSize(500, 300));
}

TEST_F(WidgetPlacementTest, ColoursAndFontsConvertBothWays)
{
    EXPECT_EQ(toQColor(colorFromRgb(0, 0, 255)), QColor(Qt::blue));
    // Red sits in the lowest byte: 1, then 2 shifted by 8 and 3 shifted by 16, make 0x00030201.
    // Swapping red and blue would give 0x00010203.
    EXPECT_EQ(toTColor(QColor(1, 2, 3)), 0x00030201);

    const TIniGTFont font{"Noto Sans Mono", 13, TIniGTFont::fsItalic | TIniGTFont::fsUnderline, 0x123456};
    const QFont qfont = toQFont(font);
    // family() returns the requested name, so the font need not be installed.
    EXPECT_EQ(qfont.family(), "Noto Sans Mono");
    EXPECT_EQ(qfont.pointSize(), 13);
    EXPECT_TRUE(qfont.italic() && qfont.underline() && !qfont.bold() && !qfont.strikeOut());
    // The colour is passed separately because a QFont cannot hold it; with it, all the fields must
    // match again.
    EXPECT_EQ(toIniFont(qfont, font.color), font);
}

} // namespace
} // namespace virelo
