/*
 * Reads and writes the history row count, keeping it within 0 to kMaxHistoryRows both ways.
 */
#include "HistorySetting.h"

#include <algorithm>

#include "settings/IniGT.h"

namespace brisel {

namespace {
constexpr const char* kSection = "Extras";
constexpr const char* kKey = "HistoryRows";
} // namespace

int ReadHistoryRows(const virelo::TIniGT& ini)
{
    const int rows = ini.ReadInt(kSection, kKey, kDefaultHistoryRows);
    // A stored -5 gives the default and 2000000 gives 1000000, while 0 is kept as it is.
    return rows < 0 ? kDefaultHistoryRows : std::min(rows, kMaxHistoryRows);
}

QString WriteHistoryRows(virelo::TIniGT& ini, int rows)
{
    try {
        ini.WriteInt(kSection, kKey, std::clamp(rows, 0, kMaxHistoryRows));
    } catch (const virelo::EIniGTWriteError& e) {
        return QString::fromLocal8Bit(e.what());
    }
    return {};
}

} // namespace brisel
