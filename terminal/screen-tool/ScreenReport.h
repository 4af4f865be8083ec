#pragma once
// Text and JSON pictures of a screen: rows, cursor and colour runs.
#include <string>
#include <vector>

#include "screen/ScreenBuffer.h"

namespace brisel {

struct ColourRun {
    int row;
    int first;
    int last;
    TColor text;
    TColor back;
};

// Runs of equal colours over the visible cells, row by row.
std::vector<ColourRun> ColourRuns(const ScreenBuffer& screen);
std::string ScreenText(const ScreenBuffer& screen);
// Valid UTF-8 JSON. "lines" gives each row for reading (UTF-8 where the row's bytes are
// well-formed UTF-8, \u00XX for any other byte from 0x80 up); "lineBytes" gives each row's
// exact bytes as numbers.
std::string ScreenJson(const ScreenBuffer& screen);

} // namespace brisel
