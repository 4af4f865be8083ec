/*
 * Checks how colour sequences set the text colour, background and bold flag. Each table row is
 * written to a fresh white-on-black screen. That start differs from the silver text a reset gives,
 * so a sequence that resets can be told from one that changes nothing.
 */
#include <gtest/gtest.h>

#include "screen/ScreenBuffer.h"

namespace brisel {
namespace {

constexpr TColor kWhite = Rgb(255, 255, 255);
constexpr TColor kBlack = Rgb(0, 0, 0);
// The text colour after a reset.
constexpr TColor kSilver = Rgb(192, 192, 192);

// One sequence and the state it must leave. Parameters work from left to right, and bold only
// affects colours set after it: "1;31" gives 255 red, "31;1" stays at 128. Reverse swaps the
// colours that were in force when the sequence began, so "31;7" from white on black gives black on
// white and the red is lost. Only ten parameters are kept: in the last table row 31 is the tenth,
// and the zeros behind it, which would reset, are dropped.
struct SgrCase {
    const char* name;
    std::string bytes;
    TColor text;
    TColor back;
    bool bold;
};

// Each starts from white text on black, bold off.
const std::vector<SgrCase> kSgr = {
    {"EmptyResetsEvenFromWhite", "\033[m", kSilver, kBlack, false},
    {"ZeroResets", "\033[1;0m", kSilver, kBlack, false},
    {"BoldBeforeColourGivesBright", "\033[1;31m", Rgb(255, 0, 0), kBlack, true},
    {"BoldAfterColourGivesNormal", "\033[31;1m", Rgb(128, 0, 0), kBlack, true},
    {"BlackIsGreyUnlessBold", "\033[30m", Rgb(128, 128, 128), kBlack, false},
    {"BoldBlackIsBlack", "\033[1;30m", kBlack, kBlack, true},
    {"ReverseTakesColoursFromTheStart", "\033[31;7m", kBlack, kWhite, false},
    {"ReverseThenColour", "\033[7;32m", Rgb(0, 128, 0), kWhite, false},
    {"AbsentFirstParameterOnlyResets", "\033[;31m", kSilver, kBlack, false},
    {"OldRedNumber", "\033[17m", Rgb(128, 0, 0), kBlack, false},
    {"OldBlueNumber", "\033[18m", Rgb(0, 0, 128), kBlack, false},
    {"OldMagentaNumber", "\033[19m", Rgb(128, 0, 128), kBlack, false},
    {"OldGreenNumber", "\033[20m", Rgb(0, 128, 0), kBlack, false},
    {"OldYellowNumber", "\033[21m", Rgb(128, 128, 0), kBlack, false},
    {"OldCyanNumber", "\033[1;22m", Rgb(0, 255, 255), kBlack, true},
    {"OldWhiteNumber", "\033[23m", kSilver, kBlack, false},
    {"Yellow", "\033[33m", Rgb(128, 128, 0), kBlack, false},
    {"Blue", "\033[34m", Rgb(0, 0, 128), kBlack, false},
    {"Magenta", "\033[35m", Rgb(128, 0, 128), kBlack, false},
    {"Cyan", "\033[36m", Rgb(0, 128, 128), kBlack, false},
    {"WhiteBold", "\033[1;37m", kWhite, kBlack, true},
    {"BackgroundGrey", "\033[40m", kWhite, Rgb(128, 128, 128), false},
    {"BackgroundBoldBlack", "\033[1;40m", kWhite, kBlack, true},
    {"BackgroundRed", "\033[41m", kWhite, Rgb(128, 0, 0), false},
    {"BackgroundBoldGreen", "\033[1;42m", kWhite, Rgb(0, 255, 0), true},
    {"BackgroundWhite", "\033[47m", kWhite, kSilver, false},
    {"UnderlineAndBlinkChangeNothing", "\033[4;5m", kWhite, kBlack, false},
    {"FaintItalicHiddenChangeNothing", "\033[2;3;6;8m", kWhite, kBlack, false},
    {"NineResets", "\033[9m", kSilver, kBlack, false},
    {"SixteenResets", "\033[16m", kSilver, kBlack, false},
    {"TwentyFourResets", "\033[24m", kSilver, kBlack, false},
    {"ThirtyEightResets", "\033[38m", kSilver, kBlack, false},
    {"ThirtyNineResets", "\033[39m", kSilver, kBlack, false},
    {"FortyEightResets", "\033[48m", kSilver, kBlack, false},
    {"HugeValueResets", "\033[99999999999999m", kSilver, kBlack, false},
    {"ResetInTheMiddleThenColour", "\033[1;31;0;32m", Rgb(0, 128, 0), kBlack, false},
    {"TwelveParametersKeepTheFirstTen", "\033[1;4;4;4;4;4;4;4;4;31;0;0m", Rgb(255, 0, 0), kBlack, true},
};

class ScreenSgrTest : public testing::TestWithParam<SgrCase> {};

TEST_P(ScreenSgrTest, SetsTheColours)
{
    const SgrCase& c = GetParam();
    ScreenBuffer s(kWhite, kBlack);
    s.WriteBuf(c.bytes);
    EXPECT_EQ(s.TextColor(), c.text);
    EXPECT_EQ(s.BackColor(), c.back);
    EXPECT_EQ(s.Bold(), c.bold);
}

INSTANTIATE_TEST_SUITE_P(Values, ScreenSgrTest, testing::ValuesIn(kSgr),
                         [](const auto& row) { return std::string(row.param.name); });

// Bold is state of the screen, not of one sequence: set in the first, it brightens the blue of the
// second, until the reset brings blue back to 128.
TEST(ScreenSgr, BoldLastsUntilReset)
{
    ScreenBuffer s;
    s.WriteBuf("\033[1m\033[34m");
    EXPECT_EQ(s.TextColor(), Rgb(0, 0, 255));
    s.WriteBuf("\033[m\033[34m");
    EXPECT_EQ(s.TextColor(), Rgb(0, 0, 128));
}

TEST(ScreenSgr, ClearScreenKeepsColoursAndBold)
{
    ScreenBuffer s;
    s.WriteBuf("\033[1;32;44m\033[2J");
    EXPECT_TRUE(s.Bold());
    EXPECT_EQ(s.TextColor(), Rgb(0, 255, 0));
    // Nothing was written to this cell, so its colours come from the clear, which uses the current
    // ones.
    EXPECT_EQ(s.CellAt(5, 5), (Cell{32, Rgb(0, 255, 0), Rgb(0, 0, 255)}));
}

} // namespace
} // namespace brisel
