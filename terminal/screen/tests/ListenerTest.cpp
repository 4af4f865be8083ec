/*
 * Checks which repaint notices a ScreenBuffer gives its listener, and in what order. A Recorder
 * turns each callback into a short string, and the tests compare the whole log, so a surplus or
 * misplaced notice fails as well as a lost one. Written text is gathered into one span per row,
 * reported when the cursor leaves the row or the call ends.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen/ScreenBuffer.h"

namespace brisel {
namespace {

class Recorder : public ScreenListener {
public:
    void spanChanged(int row, int first, int last) override
    {
        log.push_back("span " + std::to_string(row) + ":" + std::to_string(first) + "-" + std::to_string(last));
    }
    void rowsChanged(int first) override { log.push_back("rows " + std::to_string(first)); }
    void cleared() override { log.push_back("cleared"); }
    void scrolled() override { log.push_back("scrolled"); }
    void caretSwitched(bool on) override { log.push_back(on ? "caret on" : "caret off"); }
    void cursorPlaced() override { log.push_back("placed"); }
    void sizeChanged() override { log.push_back("size"); }
    void bell() override { log.push_back("bell"); }
    std::vector<std::string> log;
};

struct ListenerCase {
    const char* name;
    std::string bytes;
    std::vector<std::string> log;
};

// Spans give the row, then the first and last changed column. In the backspace case "abc" covers
// 1-3, X goes to column 2, and five to the right of column 3 puts Y at 8, which makes one span
// 1-8. A carriage return ends the span even though the row stays the same.
const std::vector<ListenerCase> kCases = {
    {"TextReportsItsSpanAtTheEndOfTheCall", "abc", {"span 1:1-3"}},
    {"EachRowIsReportedWhenTheCursorLeavesIt", "ab\r\ncd", {"span 1:1-2", "span 2:1-2"}},
    {"BackspaceWidensTheSpanOfTheSameRow", "abc\b\bX\033[5CY", {"span 1:1-8"}},
    {"CarriageReturnRestartsTheSpan", "abc\rX", {"span 1:1-3", "span 1:1-1"}},
    {"CursorSequenceToAnotherRowFlushes", "ab\033[5;1Hc", {"span 1:1-2", "span 5:1-1"}},
    {"EraseLineReportsItsSpan", "\033[3;7H\033[K", {"span 3:7-80"}},
    {"EraseDisplayReportsAClear", "\033[2J", {"cleared"}},
    {"LineFeedOnBottomRowScrolls", "\033[24;1Hz\n", {"span 24:1-1", "scrolled"}},
    {"CaretSequences", "\033[>5h\033[5l", {"caret off", "caret on"}},
    {"Bell", "\a", {"bell"}},
};

class ScreenListenerTest : public testing::TestWithParam<ListenerCase> {};

TEST_P(ScreenListenerTest, ReportsTheChanges)
{
    ScreenBuffer s;
    Recorder rec;
    s.setListener(&rec);
    s.WriteBuf(GetParam().bytes);
    EXPECT_EQ(rec.log, GetParam().log);
}

INSTANTIATE_TEST_SUITE_P(Changes, ScreenListenerTest, testing::ValuesIn(kCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(ScreenListener, DirectCallsReportTheirRepaints)
{
    ScreenBuffer s;
    Recorder rec;
    s.setListener(&rec);
    s.GotoXY(3, 20);
    // Erasing from {3, 20} reports the rest of row 20 as a span and the rows from 21 on as one
    // notice.
    s.ClrEoP();
    s.SetColumns(100);
    // A refused size reports nothing, so the log ends with the one "size" of the call before.
    s.SetColumns(1);
    EXPECT_EQ(rec.log, (std::vector<std::string>{"placed", "span 20:3-80", "rows 21", "size"}));
}

} // namespace
} // namespace brisel
