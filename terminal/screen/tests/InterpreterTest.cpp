/*
 * Feeds byte scripts to a ScreenBuffer and checks the text, cursor, colours and caret that result.
 * The kScripts table drives two parameterised tests: one compares the visible rows and the cursor
 * with the expected ones, the other writes the same bytes in pieces and compares whole-state
 * dumps, so the parser must carry an unfinished sequence from one call to the next. The single
 * tests after them mix sequences with direct calls for what the table has no column for, such as
 * cell colours, size changes and the caret switch.
 */
#include <gtest/gtest.h>

#include "ScreenTestUtil.h"
#include "screen/ScreenBuffer.h"

namespace brisel {
namespace {

using test::Dump;
using test::Visible;
using Rows = std::vector<std::string>;

// One row of the script table. Empty rows in the middle of the expected list count: {"", "", "
// X"} puts X on row 3 at column 4, while {} stands for a screen showing nothing but blanks.
struct ScriptCase {
    const char* name;
    std::string bytes;
    Rows rows; // visible rows, trailing blanks and empty rows dropped
    // Counted from 1, column first: after "Hello" it is {6, 1}, the cell behind the last letter.
    TPoint cursor;
    TLineBreak mode = TLineBreak::CRLF;
    std::string setup = {}; // written before the script
};

std::string Repeat(char c, int n) { return std::string(static_cast<std::size_t>(n), c); }

// Puts the numbers 1 to n on rows of their own with no break after the last one. Numbered(24)
// therefore fills the 24 rows without scrolling, and the next line feed scrolls exactly once.
std::string Numbered(int n)
{
    std::string s;
    for (int i = 1; i <= n; ++i)
        s += std::to_string(i) + (i < n ? "\r\n" : "");
    return s;
}

// Both ends are included: NumberedRows(2, 24) is the full screen after one scroll, without its
// blank bottom row.
Rows NumberedRows(int from, int to)
{
    Rows r;
    for (int i = from; i <= to; ++i)
        r.push_back(std::to_string(i));
    return r;
}

// The 22 empty rows in front place the two given texts on rows 23 and 24 of the default screen.
Rows WithBottom(const std::string& row23, const std::string& row24)
{
    Rows r(22);
    r.push_back(row23);
    r.push_back(row24);
    return r;
}

// All scripts run on the default 80 by 24 screen. A full row wraps as soon as its last cell is
// written: 80 characters leave the cursor at {1, 2}, so a CR LF after them goes on to row 3. A tab
// at column 75 finds no stop before the edge and moves to column 1 of row 2. Relative moves add
// up: from row 10, up 2 and down 3 gives row 11; from column 10, right 4 and left 5 gives column
// 9. The literal broken before "B" keeps the B from being read as part of the hex escape.
const std::vector<ScriptCase> kScripts = {
    {"PlainText", "Hello", {"Hello"}, {6, 1}},
    {"FullRowWrapsToNextRow", Repeat('x', 80), {Repeat('x', 80)}, {1, 2}},
    {"FullRowThenCrLfLeavesAnEmptyRow", Repeat('x', 80) + "\r\nA", {Repeat('x', 80), "", "A"}, {2, 3}},
    {"TabAtColumn75WrapsToNextRow", Repeat('a', 74) + "\tB", {Repeat('a', 74), "B"}, {2, 2}},
    {"TabStopsEveryEightColumns", "\tA\tB", {"        A       B"}, {18, 1}},
    {"CrLfInCrLfMode", "A\r\nB", {"A", "B"}, {2, 2}},
    {"LfAloneKeepsTheColumnInCrLfMode", "A\nB", {"A", " B"}, {3, 2}},
    {"LfReturnsInLfMode", "A\nB", {"A", "B"}, {2, 2}, TLineBreak::LF},
    {"CrFeedsInCrMode", "A\r\nB", {"A", "", "B"}, {2, 3}, TLineBreak::CR},
    {"BackspaceErasesNothing", "AB\bC", {"AC"}, {3, 1}},
    {"BackspaceStopsAtColumnOne", "\b\bA", {"A"}, {2, 1}},
    {"BellAndOtherControlsShowNothing", "A\a\x01\x0b\x1f"
                                        "B",
     {"AB"},
     {3, 1}},
    {"FormFeedClears", "AB\r\nCD\fE", {"E"}, {2, 1}},
    {"EraseDisplayClearsAndHomes", "AB\r\nCD\033[2JE", {"E"}, {2, 1}},
    {"EraseDisplayWithoutParameterClears", "AB\r\nCD\033[JE", {"E"}, {2, 1}},
    {"EraseDisplayZeroDoesNothing", "AB\r\nCD\033[0J", {"AB", "CD"}, {3, 2}},
    {"EraseDisplayOneDoesNothing", "AB\r\nCD\033[1J", {"AB", "CD"}, {3, 2}},
    {"EraseLineFromCursor", "ABCDE\033[3D\033[K", {"AB"}, {3, 1}},
    {"EraseLineWithParameterDoesNothing", "ABCDE\033[3D\033[0K", {"ABCDE"}, {3, 1}},
    {"UpEoPClearsAndHomes", "AB\r\nCD\033[M", {}, {1, 1}},
    {"UpEoPWithParameterDoesNothing", "AB\033[1M", {"AB"}, {3, 1}},
    {"CursorPosition", "\033[10;20H", {}, {20, 10}},
    {"CursorPositionAlternateFinal", "\033[3;4fX", {"", "", "   X"}, {5, 3}},
    {"CursorPositionClampsToScreen", "\033[99;999H", {}, {80, 24}},
    {"CursorHomeWithoutParameters", "\033[5;5H\033[H", {}, {1, 1}},
    {"CursorPositionZeroMeansOne", "\033[5;5H\033[0;0H", {}, {1, 1}},
    {"CursorUpDownRightLeft", "\033[10;10H\033[2A\033[3B\033[4C\033[5D", {}, {9, 11}},
    {"CursorMoveWithoutParameterMovesOne", "\033[10;10H\033[A\033[C", {}, {11, 9}},
    {"CursorMoveZeroMovesNothing", "\033[10;10H\033[0A\033[0D", {}, {10, 10}},
    {"CursorMovesStopAtTheEdges", "\033[5A\033[5D\033[99B\033[99C", {}, {80, 24}},
    {"HugeNumbersKeepTheCursorInside", "\033[99999999999999999999B\033[99999999999999999999C", {}, {80, 24}},
    {"HugeNumbersUpwardsKeepTheCursorInside",
     "\033[24;80H\033[99999999999999999999A\033[4294967296D",
     {},
     {1, 1}},
    {"HugePositionKeepsTheCursorInside", "\033[2147483648;2147483647H", {}, {80, 24}},
    {"SaveAndRestoreCursor", "\033[3;7H\033[s\033[10;10H\033[uX", {"", "", "      X"}, {8, 3}},
    {"RestoreBeforeSaveGivesAValidCell", "\033[10;10H\033[uX", {"X"}, {2, 1}},
    {"QuestionMarkEndsTheSequence", "\033[?25l", {"25l"}, {4, 1}},
    {"EscapeWithoutBracketShowsNothing", "\033xAB", {"AB"}, {3, 1}},
    {"EscapeEscapeReturnsToNormal", "\033\033[31m", {"[31m"}, {5, 1}},
    {"ControlCharacterEndsSequenceWithoutEffect", "AB\033[\rC", {"ABC"}, {4, 1}},
    {"LineFeedInsideSequenceIsDropped", "AB\033[1\nC", {"ABC"}, {4, 1}},
    {"UnknownFinalIsDropped", "A\033[5ZB", {"AB"}, {3, 1}},
    {"GreaterThanIsIgnored", "A\033[>1;>2HB", {"AB"}, {3, 1}},
    {"MoreThanTenParametersAreDropped", "\033[3;4;5;6;7;8;9;10;11;12;13;14;15H", {}, {4, 3}},
    {"HighBytesAreStoredUnchanged", "\x7f\x80\xff", {"\x7f\x80\xff"}, {4, 1}},
    {"LineFeedOnBottomRowScrolls", Numbered(24) + "\r\n", NumberedRows(2, 24), {1, 24}},
    {"WrapOnBottomRowScrolls", "\033[24;1H" + Repeat('z', 80) + "Q", WithBottom(Repeat('z', 80), "Q"), {2, 24}},
};

class ScreenScriptTest : public testing::TestWithParam<ScriptCase> {};

TEST_P(ScreenScriptTest, GivesTheExpectedScreen)
{
    const ScriptCase& c = GetParam();
    ScreenBuffer s;
    s.SetLineBreak(c.mode);
    s.WriteBuf(c.bytes);
    EXPECT_EQ(Visible(s), c.rows);
    EXPECT_EQ(s.WhereX(), c.cursor.x);
    EXPECT_EQ(s.WhereY(), c.cursor.y);
}

// The result may not depend on how the bytes are divided into calls. The dump holds the parser
// state as well as cells, colours and cursor, so a difference that has not yet reached the screen
// fails too.
TEST_P(ScreenScriptTest, GivesTheSameStateWhenSplitAnywhere)
{
    const ScriptCase& c = GetParam();
    ScreenBuffer whole;
    whole.SetLineBreak(c.mode);
    whole.WriteBuf(c.bytes);
    const std::string expected = Dump(whole);

    ScreenBuffer bytewise;
    bytewise.SetLineBreak(c.mode);
    // The hardest split: each sequence is interrupted after each of its bytes.
    for (char b : c.bytes)
        bytewise.WriteChar(static_cast<uint8_t>(b));
    EXPECT_EQ(Dump(bytewise), expected);

    // Cuts after bytes 1, 4, 7 and so on, a sample that keeps long scripts quick. The assertion
    // ends the test at the first bad cut, and the message names it.
    for (std::size_t cut = 1; cut < c.bytes.size(); cut += 3) {
        ScreenBuffer split;
        split.SetLineBreak(c.mode);
        split.WriteBuf(std::string_view(c.bytes).substr(0, cut));
        split.WriteBuf(std::string_view(c.bytes).substr(cut));
        ASSERT_EQ(Dump(split), expected) << "cut at " << cut;
    }
}

// The name field becomes part of the test's name, so it must be unique in the table and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(Scripts, ScreenScriptTest, testing::ValuesIn(kScripts),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(ScreenBuffer, ScrollDropsTheTopRowAndBlanksTheBottomInCurrentColours)
{
    ScreenBuffer s;
    s.WriteBuf(Numbered(24));
    // The colours change before the line feed, so the row scrolled in must take the new blue
    // background. The text stays at 192 because bold alone does not recolour it.
    s.WriteBuf("\033[1;44m\r\n");
    EXPECT_EQ(s.CellAt(1, 1).ch, '2');
    // "24" has moved up from row 24 to row 23, one digit in each column.
    EXPECT_EQ(s.CellAt(1, 23).ch, '2');
    EXPECT_EQ(s.CellAt(2, 23).ch, '4');
    // Columns 200 and 512 lie beyond the 80 visible ones: the new row is blanked over the whole
    // width of the grid.
    for (int c : {1, 80, 200, 512})
        EXPECT_EQ(s.CellAt(c, 24), (Cell{32, Rgb(192, 192, 192), Rgb(0, 0, 255)})) << c;
}

// Cells keep the colours they were printed with: the reset before C leaves B yellow on red.
TEST(ScreenBuffer, PrintedCellsTakeTheCurrentColours)
{
    ScreenBuffer s;
    s.WriteBuf("A\033[1;33;41mB\033[mC");
    EXPECT_EQ(s.CellAt(1, 1), (Cell{'A', Rgb(192, 192, 192), Rgb(0, 0, 0)}));
    EXPECT_EQ(s.CellAt(2, 1), (Cell{'B', Rgb(255, 255, 0), Rgb(255, 0, 0)}));
    EXPECT_EQ(s.CellAt(3, 1), (Cell{'C', Rgb(192, 192, 192), Rgb(0, 0, 0)}));
}

TEST(ScreenBuffer, ClearScreenBlanksEveryCellOfTheGridInCurrentColours)
{
    ScreenBuffer s;
    // With the largest size both corners of the grid are within the screen.
    s.SetColumns(512);
    s.SetRows(512);
    s.WriteBuf("\033[512;512HZ");
    // Set after Z was written and just before the clear, so the corner cells can only get these
    // colours from ClrScr.
    s.SetTextColor(Rgb(1, 2, 3));
    s.SetBackColor(Rgb(4, 5, 6));
    s.ClrScr();
    EXPECT_EQ(s.CellAt(512, 512), (Cell{32, Rgb(1, 2, 3), Rgb(4, 5, 6)}));
    EXPECT_EQ(s.CellAt(1, 1), (Cell{32, Rgb(1, 2, 3), Rgb(4, 5, 6)}));
    EXPECT_EQ(s.WhereX(), 1);
    EXPECT_EQ(s.WhereY(), 1);
}

TEST(ScreenBuffer, EraseToEndOfPageKeepsTheCursorAndRowsAbove)
{
    ScreenBuffer s;
    s.WriteBuf(Numbered(5));
    s.GotoXY(1, 3);
    // Moves to column 2, so the erase starts behind the "3", which has to survive while rows 4 and
    // 5 go.
    s.WriteBuf("\033[C");
    s.ClrEoP();
    EXPECT_EQ(Visible(s), (Rows{"1", "2", "3"}));
    EXPECT_EQ(s.WhereX(), 2);
    EXPECT_EQ(s.WhereY(), 3);
}

TEST(ScreenBuffer, ShrinkingAndRegrowingColumnsShowsTheOldCellsAgain)
{
    ScreenBuffer s;
    const std::string row = Repeat('a', 60) + Repeat('b', 20);
    s.WriteBuf(row);
    // Column 75 will be outside the narrower screen, so shrinking has to pull the cursor back to
    // 60.
    s.GotoXY(75, 2);
    EXPECT_TRUE(s.SetColumns(60));
    EXPECT_EQ(s.WhereX(), 60);
    EXPECT_EQ(Visible(s), (Rows{Repeat('a', 60)}));
    EXPECT_TRUE(s.SetColumns(80));
    // Shrinking only hides columns 61 to 80: their cells stay in the grid and show again when the
    // width returns.
    EXPECT_EQ(Visible(s), (Rows{row}));
}

TEST(ScreenBuffer, SizesOutsideTwoTo512AreIgnored)
{
    ScreenBuffer s;
    // 1 and 513 are the nearest values outside the range; 2 and 512, tried below, are the limits
    // that are accepted. A refused size returns false and leaves the old one in place.
    for (int bad : {-1, 0, 1, 513, 100000}) {
        EXPECT_FALSE(s.SetColumns(bad));
        EXPECT_FALSE(s.SetRows(bad));
    }
    EXPECT_EQ(s.Columns(), 80);
    EXPECT_EQ(s.Rows(), 24);
    EXPECT_TRUE(s.SetRows(2));
    EXPECT_TRUE(s.SetColumns(512));
    EXPECT_EQ(s.Rows(), 2);
    EXPECT_EQ(s.Columns(), 512);
}

// The position is saved as {70, 20} and limited when it is restored, against the size of that
// moment: 40 by 10 gives {40, 10}.
TEST(ScreenBuffer, RestoreAfterShrinkGivesAValidCell)
{
    ScreenBuffer s;
    s.WriteBuf("\033[20;70H\033[s");
    s.SetColumns(40);
    s.SetRows(10);
    s.WriteBuf("\033[u");
    EXPECT_EQ(s.WhereX(), 40);
    EXPECT_EQ(s.WhereY(), 10);
}

TEST(ScreenBuffer, WritelnAddsOnlyACarriageReturn)
{
    ScreenBuffer s;
    s.Writeln("abc");
    s.Write("X");
    // In CRLF mode the carriage return goes back to column 1 without feeding, so X overwrites the
    // "a".
    EXPECT_EQ(Visible(s), (Rows{"Xbc"}));
    s.SetLineBreak(TLineBreak::CR);
    s.Writeln("Y");
    // In CR mode the same carriage return also feeds a line, which takes the cursor to row 2.
    EXPECT_EQ(s.WhereY(), 2);
}

// With parameter 5, "h" hides the caret and "l" shows it, with or without ">".
TEST(ScreenBuffer, CaretSwitchSequences)
{
    ScreenBuffer s;
    s.WriteBuf("\033[>5h");
    EXPECT_FALSE(s.Cursor());
    s.WriteBuf("\033[>5l");
    EXPECT_TRUE(s.Cursor());
    s.WriteBuf("\033[5h");
    EXPECT_FALSE(s.Cursor());
    // Neither part shows the caret again: 25 is not the caret's number here, and "?" ends its
    // sequence, so the "5l" behind it is printed as text.
    s.WriteBuf("\033[25l\033[?5l");
    EXPECT_FALSE(s.Cursor());
    EXPECT_EQ(Visible(s), (Rows{"5l"}));
}

} // namespace
} // namespace brisel
