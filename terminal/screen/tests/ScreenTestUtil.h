#pragma once
// Helpers that turn a screen into comparable text.
#include <string>
#include <vector>

#include "screen/ScreenBuffer.h"

namespace brisel::test {

// Visible rows with trailing blanks removed; trailing empty rows dropped.
inline std::vector<std::string> Visible(const ScreenBuffer& s)
{
    std::vector<std::string> rows = s.ScreenLines();
    while (!rows.empty() && rows.back().empty())
        rows.pop_back();
    return rows;
}

// Every visible cell plus cursor, parser state and colours, for whole-state comparisons.
inline std::string Dump(const ScreenBuffer& s)
{
    std::string out;
    for (int r = 1; r <= s.Rows(); ++r)
        for (int c = 1; c <= s.Columns(); ++c) {
            const Cell cell = s.CellAt(c, r);
            const uint32_t raw[] = {cell.ch, cell.text, cell.back};
            out.append(reinterpret_cast<const char*>(raw), sizeof raw);
        }
    out += "@" + std::to_string(s.WhereX()) + "," + std::to_string(s.WhereY());
    out += " t" + std::to_string(s.TextColor()) + " b" + std::to_string(s.BackColor());
    out += s.Bold() ? " bold" : "";
    out += s.Cursor() ? " caret" : "";
    out += " state" + std::to_string(static_cast<int>(s.State()));
    return out;
}

} // namespace brisel::test
