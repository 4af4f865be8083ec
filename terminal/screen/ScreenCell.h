#pragma once
// A cell of the screen and its colours, shared by the grid and its history.
#include <cstdint>

namespace brisel {

// 24-bit colour as 0xRRGGBB.
using TColor = uint32_t;
constexpr TColor Rgb(unsigned r, unsigned g, unsigned b) { return (r << 16) | (g << 8) | b; }

struct Cell {
    uint8_t ch = 32;
    TColor text = 0;
    TColor back = 0;
    bool operator==(const Cell&) const = default;
};

} // namespace brisel
