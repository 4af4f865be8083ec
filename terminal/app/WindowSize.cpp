/*
 * Calculates window geometry and wheel steps: terminal cells from a pixel area, font sizes,
 * toolbar wrapping and the place of a form on the screen. Only TWheelDebounce keeps state between
 * calls.
 */
#include "WindowSize.h"

#include <algorithm>
#include <cmath>

namespace brisel {

TCellCount CellsForArea(QSize area, QSize cell)
{
    // At least 1, so an empty cell cannot cause a division by zero. As a double it keeps the
    // fraction: 644 / 8 = 80.5 rounds to 81 columns before the limits apply.
    const double w = std::max(1, cell.width());
    const double h = std::max(1, cell.height());
    // std::lround rounds halves away from zero.
    const long columns = std::lround(area.width() / w);
    const long rows = std::lround(area.height() / h);
    return {static_cast<int>(std::clamp<long>(columns, kMinColumns, kMaxColumns)),
            static_cast<int>(std::clamp<long>(rows, kMinRows, kMaxRows))};
}

int WheelFontSize(int current, bool up)
{
    // A size already beyond the limit is left alone when stepping further out; a step back brings
    // it into the range.
    if (up)
        return current >= kMaxWheelFontSize ? current : std::clamp(current + 1, kMinWheelFontSize, kMaxWheelFontSize);
    return current <= kMinWheelFontSize ? current : std::clamp(current - 1, kMinWheelFontSize, kMaxWheelFontSize);
}

bool TWheelDebounce::Accept(bool up, uint64_t nowMs)
{
    uint64_t& last = last_[up ? 1 : 0];
    // Timed per direction. After an event at 100, those at 104 and 108 are dropped, since last
    // moves on even then, and 114 passes. Testing nowMs >= last first avoids unsigned wraparound.
    const bool burst = nowMs >= last && nowMs - last <= 5;
    last = nowMs;
    return !burst;
}

std::vector<bool> ToolbarRowStarts(const std::vector<int>& widths, int available)
{
    std::vector<bool> starts(widths.size(), false);
    int row = 0;
    for (std::size_t i = 0; i < widths.size(); ++i) {
        // Widths 40, 40, 40 in 100 mark the third item. With row at 0 an item too wide for the
        // space stays where it is.
        if (row > 0 && row + widths[i] > available) {
            starts[i] = true;
            row = 0;
        }
        row += widths[i];
    }
    return starts;
}

QRect KeepInsideRect(QRect form, const QRect& screen, int margin)
{
    if (form.left() < screen.left() + margin)
        form.moveLeft(screen.left() + margin);
    // Right is checked after left and bottom after top, so a form too large for the screen ends up
    // aligned to the right and bottom.
    if (form.right() > screen.right() - margin)
        form.moveRight(screen.right() - margin);
    if (form.top() < screen.top() + margin)
        form.moveTop(screen.top() + margin);
    if (form.bottom() > screen.bottom() - margin)
        form.moveBottom(screen.bottom() - margin);
    return form;
}

QRect CentreAndKeepInside(const QRect& owner, QRect form, const QRect& screen, int margin)
{
    form.moveTopLeft({owner.left() + (owner.width() - form.width()) / 2, owner.top() + (owner.height() - form.height()) / 2});
    return KeepInsideRect(form, screen, margin);
}

} // namespace brisel
