#pragma once
// The window's size rules as plain functions: whole character cells, the font size the mouse
// wheel steps through, and where a window may stand on the desktop.
#include <QRect>
#include <QSize>
#include <cstdint>
#include <vector>

namespace brisel {

inline constexpr int kMinColumns = 60;
inline constexpr int kMaxColumns = 512;
inline constexpr int kMinRows = 10;
inline constexpr int kMaxRows = 512;
inline constexpr int kMinWheelFontSize = 7;
inline constexpr int kMaxWheelFontSize = 20;

struct TCellCount {
    int Columns = 0;
    int Rows = 0;
    bool operator==(const TCellCount&) const = default;
};

// The screen's columns and rows for the area the window leaves it: whole cells, halves rounded
// away from zero, within 60..512 columns and 10..512 rows.
TCellCount CellsForArea(QSize area, QSize cell);

// Ctrl with the wheel: one point up or down, never leaving 7..20 (a larger or smaller stored
// size is kept until the wheel turns toward the range).
int WheelFontSize(int current, bool up);

// Wheel steps come in bursts on some devices: a step within 5 ms of the previous one of the same
// direction is dropped. Every step moves that direction's timestamp.
class TWheelDebounce {
public:
    explicit TWheelDebounce(uint64_t nowMs = 0)
        : last_{nowMs, nowMs} {}
    bool Accept(bool up, uint64_t nowMs);

private:
    uint64_t last_[2];
};

// The toolbars of the dock wrap like words: given each shown bar's width in order, whether it starts
// a new row because the row so far has no room for it within `available` pixels (never the first).
std::vector<bool> ToolbarRowStarts(const std::vector<int>& widths, int available);

// `form` moved, not resized, so that it keeps `margin` pixels from every edge of `screen`; left
// before right and top before bottom, so a form larger than the screen keeps its right and
// bottom edges in view.
QRect KeepInsideRect(QRect form, const QRect& screen, int margin);

// `form` centred on `owner`, then kept inside `screen`.
QRect CentreAndKeepInside(const QRect& owner, QRect form, const QRect& screen, int margin);

} // namespace brisel
