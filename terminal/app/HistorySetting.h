#pragma once
// How many rows the screen's history keeps, stored in BRISEL.INI's own [Extras] section so that
// a file shared with older copies keeps working.
#include <QString>

namespace virelo {
class TIniGT;
}

namespace brisel {

inline constexpr int kDefaultHistoryRows = 10000;
inline constexpr int kMaxHistoryRows = 1000000;

// The stored count; a missing or unreadable value gives the default, a larger one the most.
int ReadHistoryRows(const virelo::TIniGT& ini);
// An empty text when written, else why not.
QString WriteHistoryRows(virelo::TIniGT& ini, int rows);

} // namespace brisel
