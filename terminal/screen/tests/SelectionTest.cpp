/*
 * Checks which cells a selection covers and what text it copies. Select() takes two corners
 * counted from 1, in either order, and the cells between them form a stream: the rest of the first
 * row, whole rows, then the start of the last. The fixture fills rows 1 to 6 at both ends so that
 * a partial row shows in the copied text.
 */
#include <gtest/gtest.h>

#include "screen/ScreenBuffer.h"

namespace brisel {
namespace {

using Lines = std::vector<std::string>;

// Row r holds its number at column 1 and letters from column 60 on, so partial rows show.
class ScreenSelection : public testing::Test {
protected:
    void SetUp() override
    {
        for (int r = 1; r <= 6; ++r) {
            s.GotoXY(1, r);
            s.WriteBuf(std::to_string(r) + std::string(4, '.'));
            s.GotoXY(60, r);
            // 21 letters fill columns 60 to 80 exactly; row 3 gets 'c'.
            s.WriteBuf(std::string(21, static_cast<char>('a' + r - 1)));
        }
    }
    ScreenBuffer s;
};

TEST_F(ScreenSelection, StreamAcrossRowsCopiesTheRowEndAndTheRowStart)
{
    s.Select({70, 3}, {5, 4});
    // Columns 70 to 80 of row 3 make 11 letters.
    EXPECT_EQ(s.SelectedLines(), (Lines{std::string(11, 'c'), "4...."}));
}

TEST_F(ScreenSelection, CornersInReverseOrderSelectTheSameCells)
{
    s.Select({5, 4}, {70, 3});
    // SelStart() and SelEnd() count from 0 and are in order: {70, 3} becomes {69, 2}.
    EXPECT_EQ(s.SelStart(), (TPoint{69, 2}));
    EXPECT_EQ(s.SelEnd(), (TPoint{4, 3}));
    EXPECT_EQ(s.SelectedLines(), (Lines{std::string(11, 'c'), "4...."}));
    s.Select({9, 2}, {3, 2});
    EXPECT_EQ(s.SelStart(), (TPoint{2, 1}));
}

TEST_F(ScreenSelection, EndingAtTheLastColumnAddsNoEmptyLine)
{
    s.Select({1, 1}, {80, 2});
    EXPECT_EQ(s.SelectedLines(), (Lines{"1...." + std::string(54, ' ') + std::string(21, 'a'), "2...." + std::string(54, ' ') + std::string(21, 'b')}));
}

TEST_F(ScreenSelection, BlankCellsCopyOneEmptyLinePerRow)
{
    s.Select({10, 7}, {50, 9});
    EXPECT_EQ(s.SelectedLines(), (Lines{"", "", ""}));
}

TEST_F(ScreenSelection, CellSelectedFollowsTheStream)
{
    s.Select({70, 3}, {5, 4});
    EXPECT_FALSE(s.CellSelected(69, 3));
    EXPECT_TRUE(s.CellSelected(70, 3));
    EXPECT_TRUE(s.CellSelected(80, 3));
    EXPECT_TRUE(s.CellSelected(1, 4));
    EXPECT_TRUE(s.CellSelected(5, 4));
    EXPECT_FALSE(s.CellSelected(6, 4));
    s.DesSlect();
    EXPECT_FALSE(s.Slected());
    EXPECT_FALSE(s.CellSelected(70, 3));
    EXPECT_TRUE(s.SelectedLines().empty());
}

TEST_F(ScreenSelection, WritingKeepsTheSelection)
{
    s.Select({1, 1}, {3, 1});
    s.WriteBuf("\033[HXYZ");
    EXPECT_TRUE(s.Slected());
    // The selection holds positions, not text, so it copies what was written over them.
    EXPECT_EQ(s.SelectedLines(), (Lines{"XYZ"}));
}

TEST_F(ScreenSelection, ShrunkColumnsNeverWalkPastTheGrid)
{
    s.Select({1, 1}, {512, 512});
    ASSERT_TRUE(s.SetColumns(2));
    const Lines lines = s.SelectedLines();
    // The selection still ends at row 512, but each row is read only to the current width of 2.
    EXPECT_EQ(lines.size(), 512u);
    EXPECT_EQ(lines.front(), "1.");
}

TEST_F(ScreenSelection, ScreenCopyHasOneTrimmedLinePerVisibleRow)
{
    const Lines lines = s.ScreenLines();
    ASSERT_EQ(lines.size(), 24u);
    EXPECT_EQ(lines[0], "1...." + std::string(54, ' ') + std::string(21, 'a'));
    EXPECT_EQ(lines[6], "");
}

} // namespace
} // namespace brisel
