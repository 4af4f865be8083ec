#pragma once
// The terminal's character-cell screen without any widget: a fixed 512 x 512 grid, a cursor, the
// current colours and the byte interpreter (control characters and ESC [ sequences). A widget
// shows it by reading the cells and following the change notifications of ScreenListener.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "screen/ScreenCell.h"
#include "screen/ScrollBack.h"

namespace brisel {

enum class TLineBreak { CRLF = 0,
                        CR = 1,
                        LF = 2 };

// Parser state: after nothing special, after ESC, inside ESC [ ... (scrct 0, 1, 2).
enum class ScrState { Normal,
                      Escape,
                      Sequence };

// 1-based (column, row).
struct TPoint {
    int x = 1;
    int y = 1;
    bool operator==(const TPoint&) const = default;
};

// What a view must repaint. Rows and columns are 1-based; spans are inclusive.
class ScreenListener {
public:
    virtual ~ScreenListener() = default;
    // Cells a..b of one row changed (written text or an erase).
    virtual void spanChanged(int row, int first, int last) = 0;
    // Every visible cell of rows first..Rows changed.
    virtual void rowsChanged(int first) = 0;
    // The screen was cleared and the cursor homed.
    virtual void cleared() = 0;
    // The visible rows moved up by one; the bottom row is blank.
    virtual void scrolled() = 0;
    virtual void caretSwitched(bool on) = 0;
    // GotoXY placed the cursor (the caret follows at once).
    virtual void cursorPlaced() = 0;
    // Columns or Rows changed.
    virtual void sizeChanged() = 0;
    virtual void bell() = 0;
};

class ScreenBuffer {
public:
    static constexpr int kGridSize = 512;
    static constexpr int kParams = 10;
    static constexpr TColor kResetText = Rgb(192, 192, 192);
    static constexpr TColor kResetBack = Rgb(0, 0, 0);

    explicit ScreenBuffer(TColor text = kResetText, TColor back = kResetBack);

    // The listener must outlive the buffer or be replaced first; nullptr silences it.
    void setListener(ScreenListener* listener);

    // Interprets the bytes in order; the parser state carries over to the next call.
    void WriteBuf(const void* buffer, std::size_t count);
    void WriteBuf(std::string_view bytes) { WriteBuf(bytes.data(), bytes.size()); }
    void WriteChar(uint8_t b) { WriteBuf(&b, 1); }
    // Text already in the local 8-bit encoding; Writeln adds one CR (no LF).
    void Write(std::string_view text) { WriteBuf(text); }
    void Writeln(std::string_view text);

    void ClrScr();
    void ClrEol();
    void ClrEoP();
    void UpEoP() { ClrScr(); }
    void GotoXY(int x, int y);
    int WhereX() const { return cur_.x; }
    int WhereY() const { return cur_.y; }

    int Columns() const { return columns_; }
    int Rows() const { return rows_; }
    // Ignored unless 2..512; a cursor beyond the new size is pulled back.
    bool SetColumns(int columns);
    bool SetRows(int rows);

    TLineBreak LineBreak() const { return lineBreak_; }
    void SetLineBreak(TLineBreak mode) { lineBreak_ = mode; }
    TColor TextColor() const { return textColor_; }
    TColor BackColor() const { return backColor_; }
    void SetTextColor(TColor c) { textColor_ = c; }
    void SetBackColor(TColor c) { backColor_ = c; }
    bool Cursor() const { return cursorOn_; }
    void SetCursor(bool on);
    bool Bold() const { return bold_; }
    ScrState State() const { return state_; }

    // Any cell of the grid, visible or not; outside the grid gives a blank. Rows 0, -1, ...
    // are the history's, newest first.
    Cell CellAt(int column, int row) const;
    // The stored bytes of columns 1..count of a row (blanks where nothing was written).
    std::string RowBytes(int row, int count) const;

    // Rows that leave the top; it keeps none until given a capacity.
    ScrollBack& History() { return history_; }
    const ScrollBack& History() const { return history_; }
    // The first row CellAt and Select reach: 1 without history, 0 and below the history's.
    int FirstRow() const { return 1 - static_cast<int>(history_.Size()); }
    // Line numbers stay with the text while it scrolls into the history.
    int64_t LineOfRow(int row) const { return static_cast<int64_t>(history_.Pushed()) + row - 1; }
    int64_t RowOfLine(int64_t line) const { return line - static_cast<int64_t>(history_.Pushed()) + 1; }

    // Selection as a stream of cells in reading order.
    void Select(TPoint p1, TPoint p2);
    void DesSlect()
    {
        selS_ = {-1, -1};
        selE_ = {-1, -1};
    }
    bool Slected() const { return selS_.x >= 0; }
    bool CellSelected(int column, int row) const;
    // Moves both corners by `rows` (a view that keeps still while the text scrolls keeps its
    // selection on the text).
    void ShiftSelection(int rows);
    // 0-based corners as stored (column -1 when nothing is selected).
    TPoint SelStart() const { return selS_; }
    TPoint SelEnd() const { return selE_; }
    // The lines that copy2 and Copy put on the clipboard, as local 8-bit bytes with trailing
    // blanks and control characters removed.
    std::vector<std::string> SelectedLines() const;
    std::vector<std::string> ScreenLines() const;

private:
    struct Cells {
        // Left uninitialized on purpose: cells past a row's `used` are never read, and a fresh
        // screen then touches only the memory of the rows it writes.
        Cells() {} // NOLINT(modernize-use-equals-default): = default would zero 2 MiB
        std::array<uint8_t, kGridSize> ch;
        std::array<TColor, kGridSize> text;
        std::array<TColor, kGridSize> back;
    };
    struct Row {
        Cells* c = nullptr;
        // Columns [0, used) hold their own cells; every later column is a blank in the tail
        // colours. Blanking a whole row is then one assignment, which keeps scrolling cheap.
        int used = 0;
        TColor tailText = kResetText;
        TColor tailBack = kResetBack;
    };

    Row& row(int r) { return grid_[rowMap_[static_cast<std::size_t>(r - 1)]]; }
    const Row& row(int r) const { return grid_[rowMap_[static_cast<std::size_t>(r - 1)]]; }
    static void BlankRow(Row& row, TColor text, TColor back);
    static void Materialize(Row& row, int end);
    void Fill(int r, int first, int last);

    // Byte interpreter.
    void Step(uint8_t b);
    void Control(uint8_t b);
    void Sequence(uint8_t b);
    void Sgr();
    std::size_t PutRun(const uint8_t* p, std::size_t n);
    int Param(int i) const { return numeric_[static_cast<std::size_t>(i - 1)]; }

    void CarriageReturn();
    void LineFeed();
    void MoveTo(long long x, long long y);
    void FlushSpan();

    std::unique_ptr<Cells[]> cells_;
    std::array<Row, kGridSize> grid_;
    std::array<uint16_t, kGridSize> rowMap_{};
    ScreenListener* listener_;
    ScrollBack history_;

    int columns_ = 80;
    int rows_ = 24;
    TPoint cur_;
    TPoint saved_;
    TColor textColor_;
    TColor backColor_;
    bool bold_ = false;
    bool cursorOn_ = true;
    TLineBreak lineBreak_ = TLineBreak::CRLF;

    ScrState state_ = ScrState::Normal;
    std::array<int32_t, kParams> numeric_{};
    int numcnt_ = 1;

    // Written cells of the cursor row not yet reported (column 0 = none).
    int spanRow_ = 0;
    int spanLo_ = 0;
    int spanHi_ = 0;

    TPoint selS_{-1, -1};
    TPoint selE_{-1, -1};
};

} // namespace brisel
