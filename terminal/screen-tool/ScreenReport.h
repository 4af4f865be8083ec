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
std::string ScreenJson(const ScreenBuffer& screen);

}  // namespace brisel
