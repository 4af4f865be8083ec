/*
 * Moves the cursor, erases, scrolls and reads text back for a selection. Rows are reached through
 * rowMap_, so a scroll reorders indexes, while the row that leaves is copied into history_. Reads
 * take row 0 and below from that history, which lets a selection run across both as one stream.
 * Written cells wait in one pending span, which FlushSpan hands to the listener before MoveTo or
 * LineFeed leaves the row or the size changes.
 */
#include "screen/ScreenBuffer.h"

#include <algorithm>
#include <cstring>

namespace brisel {
namespace {

class SilentListener final : public ScreenListener {
public:
    void spanChanged(int, int, int) override {}
    void rowsChanged(int) override {}
    void cleared() override {}
    void scrolled() override {}
    void caretSwitched(bool) override {}
    void cursorPlaced() override {}
    void sizeChanged() override {}
    void bell() override {}
};

SilentListener silent;

std::string TrimTail(std::string s)
{
    // The cast matters where char is signed: byte 0xE4 would be negative there, pass the <= 32
    // test and be cut off like a blank.
    while (!s.empty() && static_cast<uint8_t>(s.back()) <= 32)
        s.pop_back();
    return s;
}

int ClampInt(long long v, int lo, int hi)
{
    return static_cast<int>(std::clamp<long long>(v, lo, hi));
}

} // namespace

ScreenBuffer::ScreenBuffer(TColor text, TColor back)
    : cells_(new Cells[kGridSize]), listener_(&silent), textColor_(text), backColor_(back)
{
    for (std::size_t i = 0; i < grid_.size(); ++i)
        grid_[i].c = &cells_[i];
    for (std::size_t i = 0; i < rowMap_.size(); ++i)
        rowMap_[i] = static_cast<uint16_t>(i);
    numeric_.fill(-1);
    ClrScr();
}

void ScreenBuffer::setListener(ScreenListener* listener)
{
    listener_ = listener ? listener : &silent;
}

void ScreenBuffer::BlankRow(Row& r, TColor text, TColor back)
{
    r.used = 0;
    r.tailText = text;
    r.tailBack = back;
}

void ScreenBuffer::Materialize(Row& r, int end)
{
    if (end <= r.used)
        return;
    const auto from = static_cast<std::size_t>(r.used);
    const auto n = static_cast<std::size_t>(end - r.used);
    std::memset(r.c->ch.data() + from, 32, n);
    std::fill_n(r.c->text.data() + from, n, r.tailText);
    std::fill_n(r.c->back.data() + from, n, r.tailBack);
    r.used = end;
}

void ScreenBuffer::Fill(int r, int first, int last)
{
    if (first > last)
        return;
    Row& rw = row(r);
    // Must come first: if used is 10 and columns 21..80 are erased, columns 11..20 need the old
    // tail colours written before used grows to 80, or uninitialized cells would be read.
    Materialize(rw, last);
    const auto from = static_cast<std::size_t>(first - 1);
    const auto n = static_cast<std::size_t>(last - first + 1);
    std::memset(rw.c->ch.data() + from, 32, n);
    std::fill_n(rw.c->text.data() + from, n, textColor_);
    std::fill_n(rw.c->back.data() + from, n, backColor_);
}

void ScreenBuffer::Writeln(std::string_view text)
{
    WriteBuf(text);
    WriteChar(13);
}

void ScreenBuffer::ClrScr()
{
    spanRow_ = 0; // the whole screen is repainted anyway
    // Blanks the 512 grid rows, not just the visible ones, so a later SetRows to a larger size
    // uncovers no old text.
    for (Row& r : grid_)
        BlankRow(r, textColor_, backColor_);
    cur_ = {1, 1};
    listener_->cleared();
}

void ScreenBuffer::ClrEol()
{
    Fill(cur_.y, cur_.x, columns_);
    listener_->spanChanged(cur_.y, cur_.x, columns_);
}

void ScreenBuffer::ClrEoP()
{
    ClrEol();
    for (int r = cur_.y + 1; r <= rows_; ++r)
        Fill(r, 1, columns_);
    if (cur_.y < rows_)
        listener_->rowsChanged(cur_.y + 1);
}

void ScreenBuffer::GotoXY(int x, int y)
{
    MoveTo(x, y);
    listener_->cursorPlaced();
}

void ScreenBuffer::MoveTo(long long x, long long y)
{
    // Clamped while still 64-bit, so a target too large for int ends at the edge: with 24 rows, y
    // = 3000000000 gives 24.
    const int ny = ClampInt(y, 1, rows_);
    if (ny != cur_.y)
        FlushSpan();
    cur_ = {ClampInt(x, 1, columns_), ny};
}

bool ScreenBuffer::SetColumns(int columns)
{
    if (columns < 2 || columns > kGridSize)
        return false;
    FlushSpan();
    columns_ = columns;
    cur_.x = std::min(cur_.x, columns_);
    listener_->sizeChanged();
    return true;
}

bool ScreenBuffer::SetRows(int rows)
{
    if (rows < 2 || rows > kGridSize)
        return false;
    FlushSpan();
    rows_ = rows;
    cur_.y = std::min(cur_.y, rows_);
    listener_->sizeChanged();
    return true;
}

void ScreenBuffer::SetCursor(bool on)
{
    cursorOn_ = on;
    listener_->caretSwitched(on);
}

void ScreenBuffer::CarriageReturn()
{
    FlushSpan();
    cur_.x = 1;
}

void ScreenBuffer::LineFeed()
{
    // Must precede the scroll: the span names its row by screen position, and once the map shifts
    // that number belongs to other text.
    FlushSpan();
    if (++cur_.y <= rows_)
        return;
    // Scroll the visible rows through the row map instead of moving cells; the rows below
    // Rows keep what they hold.
    cur_.y = rows_;
    const uint16_t top = rowMap_[0];
    const Row& leaving = grid_[top];
    // Push copies the row and has to run before BlankRow sets used to 0, or the history would get
    // an empty row.
    history_.Push({leaving.c->ch.data(), leaving.c->text.data(), leaving.c->back.data(), leaving.used,
                   leaving.tailText, leaving.tailBack});
    // With 24 rows, map entries 1..23 slide to 0..22 and the old top index goes into entry 23, so
    // its cells are reused for the new bottom row.
    std::memmove(rowMap_.data(), rowMap_.data() + 1, static_cast<std::size_t>(rows_ - 1) * sizeof(uint16_t));
    rowMap_[static_cast<std::size_t>(rows_ - 1)] = top;
    BlankRow(grid_[top], textColor_, backColor_);
    listener_->scrolled();
}

void ScreenBuffer::FlushSpan()
{
    if (spanRow_ == 0)
        return;
    const int r = spanRow_;
    // Reset before the call, so a listener that calls back into the buffer can't have the same
    // span reported twice.
    spanRow_ = 0;
    listener_->spanChanged(r, spanLo_, spanHi_);
}

Cell ScreenBuffer::CellAt(int column, int r) const
{
    // Row 0 is depth 1, the newest; with three rows kept, FirstRow() is -2, which maps to depth 3.
    if (r < 1 && r >= FirstRow() && column >= 1 && column <= kGridSize)
        return history_.CellAt(static_cast<std::size_t>(1 - r), column);
    if (column < 1 || column > kGridSize || r < 1 || r > kGridSize)
        return {32, textColor_, backColor_};
    const Row& rw = row(r);
    const auto c = static_cast<std::size_t>(column - 1);
    if (column > rw.used)
        return {32, rw.tailText, rw.tailBack};
    return {rw.c->ch[c], rw.c->text[c], rw.c->back[c]};
}

std::string ScreenBuffer::RowBytes(int r, int count) const
{
    count = std::clamp(count, 0, kGridSize);
    if (r < 1 && r >= FirstRow())
        return history_.RowBytes(static_cast<std::size_t>(1 - r), count);
    std::string out(static_cast<std::size_t>(count), ' ');
    if (r < 1 || r > kGridSize)
        return out;
    const Row& rw = row(r);
    std::memcpy(out.data(), rw.c->ch.data(), static_cast<std::size_t>(std::min(count, rw.used)));
    return out;
}

void ScreenBuffer::Select(TPoint p1, TPoint p2)
{
    auto grid = [this](TPoint p) {
        return TPoint{std::clamp(p.x, 1, kGridSize), std::clamp(p.y, FirstRow(), kGridSize)};
    };
    p1 = grid(p1);
    p2 = grid(p2);
    const bool inOrder = p1.y < p2.y || (p1.y == p2.y && p2.x >= p1.x);
    const TPoint s = inOrder ? p1 : p2;
    const TPoint e = inOrder ? p2 : p1;
    // Stored 0-based: corners (10, 3) and (5, 2) become {4, 1} and {9, 2}. History rows get a
    // negative y, so only x can tell whether something is selected.
    selS_ = {s.x - 1, s.y - 1};
    selE_ = {e.x - 1, e.y - 1};
}

void ScreenBuffer::ShiftSelection(int rows)
{
    if (!Slected())
        return;
    selS_.y += rows;
    selE_.y += rows;
}

bool ScreenBuffer::CellSelected(int column, int r) const
{
    if (!Slected())
        return false;
    // Cells are numbered in reading order. At 80 columns, corners {4, 1} and {9, 2} give 84..169,
    // so column 80 of row 2 (159) and column 1 of row 3 (160) are inside, while column 4 of row 2
    // (83) is not.
    const long long idx = static_cast<long long>(r - 1) * columns_ + column - 1;
    const long long s = static_cast<long long>(selS_.y) * columns_ + selS_.x;
    const long long e = static_cast<long long>(selE_.y) * columns_ + selE_.x;
    return idx >= s && idx <= e;
}

std::vector<std::string> ScreenBuffer::SelectedLines() const
{
    std::vector<std::string> lines;
    if (!Slected())
        return lines;
    const long long s = static_cast<long long>(selS_.y) * columns_ + selS_.x;
    // The corners were stored under another Columns perhaps; never walk past the grid.
    const long long e = std::min(static_cast<long long>(selE_.y) * columns_ + selE_.x,
                                 static_cast<long long>(kGridSize) * columns_ - 1);
    std::string buf;
    for (long long idx = s; idx <= e; ++idx) {
        // Floor division: history rows have negative indexes.
        const long long q = idx >= 0 ? idx / columns_ : -((-idx + columns_ - 1) / columns_);
        // At 80 columns, idx -1 gives q = -1, column 80 and row 0, the end of the newest history
        // row; plain division would give q = 0 and column 0.
        const int column = static_cast<int>(idx - q * columns_) + 1;
        const int r = static_cast<int>(q) + 1;
        buf.push_back(static_cast<char>(CellAt(column, r).ch));
        if (column == columns_) {
            lines.push_back(TrimTail(std::move(buf)));
            buf.clear();
        }
    }
    if (!buf.empty())
        lines.push_back(TrimTail(std::move(buf)));
    return lines;
}

std::vector<std::string> ScreenBuffer::ScreenLines() const
{
    std::vector<std::string> lines;
    // Blank rows stay in the result as empty strings, so it has rows_ entries.
    for (int r = 1; r <= rows_; ++r)
        lines.push_back(TrimTail(RowBytes(r, columns_)));
    return lines;
}

} // namespace brisel
