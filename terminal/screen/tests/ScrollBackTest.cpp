/*
 * Checks the history of rows that scroll off the top, and the selection and text search that run
 * over history and screen together. Screen rows count from 1; the newest history row is row 0 and
 * older ones go down from there, so FirstRow() is 1 minus the number of rows kept. Capacity is set
 * before writing, since only rows that leave afterwards can be kept. Searches use line numbers
 * instead, which stay with their text while the rows move.
 */
#include <gtest/gtest.h>

#include "screen/ScreenBuffer.h"
#include "screen/TextSearch.h"
#include "ScreenTestUtil.h"

namespace brisel {
namespace {

using Lines = std::vector<std::string>;

// Every cell of columns 1..width of a row, for comparing a row before and after it left.
std::vector<Cell> RowCells(const ScreenBuffer& s, int row, int width)
{
    std::vector<Cell> cells;
    for (int c = 1; c <= width; ++c)
        cells.push_back(s.CellAt(c, row));
    return cells;
}

// Bare line feeds, which in the default mode move down and keep the column.
std::string Lf(int n) { return std::string(static_cast<std::size_t>(n), '\n'); }

TEST(ScrollBack, RowsThatLeaveTheTopKeepTheirBytesAndColours)
{
    struct Case {
        const char* name;
        std::string bytes; // written on row 1 of a cleared screen
    };
    const Case cases[] = {
        {"plain", "hello world"},
        {"colour runs", "\x1b[31mred\x1b[0m plain \x1b[1;32;44mbold green on blue\x1b[0m"},
        {"erased with a background", "\x1b[43mtext then \x1b[K"},
        {"background blanks inside", "a\x1b[41m   \x1b[0mb    \x1b[42m \x1b[0m"},
        {"the last grid column", "\x1b[1;512Hz"},
        {"nothing", ""},
        {"high bytes", "\xe6\x97\xa5\xe6\x9c\xac \x01\x7f"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScreenBuffer s;
        s.History().SetCapacity(100);
        s.WriteBuf(c.bytes);
        // Makes the current colours the defaults again, so the coloured cells compared below must
        // get their colours from the stored row.
        s.WriteBuf("\x1b[0m");
        const std::vector<Cell> before = RowCells(s, 1, ScreenBuffer::kGridSize);
        // A line feed on the bottom row scrolls once and pushes row 1 into the history as row 0.
        s.WriteBuf("\x1b[24;1H\n");
        ASSERT_EQ(s.History().Size(), 1u);
        EXPECT_EQ(RowCells(s, 0, ScreenBuffer::kGridSize), before);
        // With a single row kept, screen row 0 and history row 1 are the same row.
        EXPECT_EQ(s.RowBytes(0, 80), s.History().RowBytes(1, 80));
    }
}

TEST(ScrollBack, HistoryLeavesTheVisibleRowsAsTheyWere)
{
    // A stream with scrolling, colours, cursor moves and erases, with and without a history.
    std::string stream;
    // Each 17th line also erases from {5, 5} down and returns to the bottom row, so scrolling goes
    // on over a partly cleared screen.
    for (int i = 0; i < 200; ++i)
        stream += "\x1b[3" + std::to_string(i % 8) + "mline " + std::to_string(i) + "\x1b[K\x1b[0m\r\n"
            + (i % 17 == 0 ? "\x1b[5;5H\x1b[J\x1b[24;1H" : "");
    ScreenBuffer without;
    ScreenBuffer with;
    with.History().SetCapacity(50);
    without.WriteBuf(stream);
    with.WriteBuf(stream);
    EXPECT_EQ(test::Dump(with), test::Dump(without));
    EXPECT_EQ(with.History().Size(), 50u);
    // 50 rows kept, the newest at row 0, puts the oldest at 1 - 50 = -49.
    EXPECT_EQ(with.FirstRow(), -49);
}

TEST(ScrollBack, TheRingKeepsTheNewestRowsAndCountsEveryRow)
{
    ScreenBuffer s;
    s.SetRows(2);
    s.History().SetCapacity(5);
    for (int i = 1; i <= 12; ++i)
        s.WriteBuf("row " + std::to_string(i) + "\r\n");
    // Rows 1-11 left (row 12 and the empty one are on the screen); 7-11 are kept.
    EXPECT_EQ(s.History().Pushed(), 11u);
    ASSERT_EQ(s.History().Size(), 5u);
    EXPECT_EQ(s.RowBytes(0, 6), "row 11");
    EXPECT_EQ(s.RowBytes(-4, 6), "row 7 ");
    EXPECT_EQ(s.RowBytes(-5, 6), "      "); // past the oldest: blanks
    // Cells beyond the oldest row read as blanks in the current colours.
    EXPECT_EQ(s.CellAt(1, -5), (Cell{32, s.TextColor(), s.BackColor()}));

    // A smaller capacity drops the oldest rows at once: 9, 10 and 11 stay.
    s.History().SetCapacity(3);
    EXPECT_EQ(s.History().Size(), 3u);
    EXPECT_EQ(s.RowBytes(-2, 5), "row 9");
    // Growing again brings nothing back; with row 12 added there are 4 rows, from 9 at row -3 to
    // 12 at row 0.
    s.History().SetCapacity(10);
    s.WriteBuf("row 13\r\n");
    EXPECT_EQ(s.History().Size(), 4u);
    EXPECT_EQ(s.RowBytes(0, 6), "row 12");
    EXPECT_EQ(s.RowBytes(-3, 5), "row 9");

    s.History().Clear();
    EXPECT_EQ(s.FirstRow(), 1);
    // Pushed() counts rows that left the screen, not rows kept, so Clear() does not lower it.
    EXPECT_EQ(s.History().Pushed(), 12u);
    // With no capacity the rows are still counted: two line feeds on the bottom row take the count
    // from 12 to 14.
    s.History().SetCapacity(0);
    s.WriteBuf("\r\n\r\n");
    EXPECT_EQ(s.History().Size(), 0u);
    EXPECT_EQ(s.History().Pushed(), 14u);
}

TEST(ScrollBack, ClearingTheScreenKeepsTheHistory)
{
    ScreenBuffer s;
    s.History().SetCapacity(10);
    // From row 2, 22 of the 23 line feeds reach row 24 and the last one scrolls, so only "first"
    // leaves.
    s.WriteBuf("first\r\n" + Lf(23) + "on screen");
    s.ClrScr();
    EXPECT_EQ(s.History().Size(), 1u);
    EXPECT_EQ(s.RowBytes(0, 5), "first");
    EXPECT_EQ(test::Visible(s), Lines{});
}

class HistorySelection : public testing::Test {
protected:
    // Leaves h1 to h4 at rows -3 to 0, s1 at row 1 and s2 at row 2.
    void SetUp() override
    {
        s.SetRows(3);
        s.History().SetCapacity(10);
        // h1..h4 leave; s1, s2 stay on the screen with the cursor on the empty third row.
        s.WriteBuf("h1\r\nh2 second\r\nh3\r\nh4 fourth\r\ns1 screen\r\ns2\r\n");
    }
    ScreenBuffer s;
};

TEST_F(HistorySelection, ASelectionRunsFromHistoryRowsIntoTheScreen)
{
    ASSERT_EQ(s.FirstRow(), -3);
    s.Select({4, -2}, {2, 2});
    // The selection runs as a stream, so its first row is taken from column 4 to the right edge.
    EXPECT_TRUE(s.CellSelected(80, -2));
    EXPECT_FALSE(s.CellSelected(3, -2));
    EXPECT_EQ(s.SelectedLines(), (Lines{"second", "h3", "h4 fourth", "s1 screen", "s2"}));
    // Beyond the oldest row the selection stops there.
    s.Select({1, -40}, {2, -3});
    EXPECT_EQ(s.SelectedLines(), (Lines{"h1"}));
}

TEST_F(HistorySelection, AShiftedSelectionStaysOnItsText)
{
    s.Select({1, 0}, {9, 0});
    ASSERT_EQ(s.SelectedLines(), Lines{"h4 fourth"});
    s.WriteBuf("more\r\n");
    // The new line feed moved the text from row 0 to row -1, and the selection is moved by the
    // same amount to stay on it.
    s.ShiftSelection(-1);
    EXPECT_EQ(s.SelectedLines(), Lines{"h4 fourth"});
}

TEST(TextSearch, MatchesOverHistoryAndScreenWithTheCaseOption)
{
    ScreenBuffer s;
    s.SetRows(2);
    s.History().SetCapacity(10);
    s.WriteBuf("Error one error\r\nfine\r\nERROR two\r\nlast error");
    // Expected lines are given relative to the oldest row, so the table does not depend on where
    // line numbers start.
    const int64_t first = s.LineOfRow(s.FirstRow());
    struct Case {
        const char* needle;
        bool matchCase;
        std::vector<TextMatch> expected;
    };
    // Columns count from 1: in "Error one error" the second match starts at 11. "fine" ends in e
    // and the next row starts with E, so the empty result for "ee" shows that a match does not run
    // on from one row into the next.
    const Case cases[] = {
        {"error", false, {{first, 1, 5}, {first, 11, 5}, {first + 2, 1, 5}, {first + 3, 6, 5}}},
        {"error", true, {{first, 11, 5}, {first + 3, 6, 5}}},
        {"ERROR", true, {{first + 2, 1, 5}}},
        {"ee", false, {}},
        {"", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.needle);
        EXPECT_EQ(FindText(s, c.needle, c.matchCase), c.expected);
    }
}

TEST(TextSearch, TheCurrentMatchStartsNewestWrapsAndKeepsItsPlace)
{
    ScreenBuffer s;
    s.SetRows(2);
    s.History().SetCapacity(10);
    s.WriteBuf("a1\r\na2\r\na3");
    TextFinder f;
    f.Search(s, "a", false);
    ASSERT_EQ(f.Matches().size(), 3u);
    // Matches are ordered from oldest to newest and the search starts on the last, so Next() wraps
    // to 0 and Previous() wraps back to 2.
    EXPECT_EQ(f.Current(), 2);
    f.Next();
    EXPECT_EQ(f.Current(), 0);
    f.Previous();
    EXPECT_EQ(f.Current(), 2);
    f.Previous();
    // A copy, so it can still be compared after the second search has renewed the matches.
    const TextMatch at = *f.CurrentMatch();
    EXPECT_EQ(s.RowBytes(static_cast<int>(s.RowOfLine(at.line)), 2), "a2");
    // New output scrolls a2 into the history; searching again keeps the user on it.
    s.WriteBuf("\r\na4\r\nxx");
    f.Search(s, "a", false);
    ASSERT_EQ(f.Matches().size(), 4u);
    // a2 went from row 1 to row -1, but its line number is unchanged, and by that the finder
    // recognises it.
    EXPECT_EQ(*f.CurrentMatch(), at);
    EXPECT_EQ(s.RowBytes(static_cast<int>(s.RowOfLine(f.CurrentMatch()->line)), 2), "a2");
    f.Search(s, "zz", false);
    EXPECT_EQ(f.Current(), -1);
    EXPECT_EQ(f.CurrentMatch(), nullptr);
}

} // namespace
} // namespace brisel
