/*
 * Loads and stores TExtras in its own settings section. Reading checks the range of the numbers
 * before they reach the struct, and writing uses the same keys, so a key renamed on one side must
 * be renamed on the other.
 */
#include "Extras.h"

#include <algorithm>

namespace brisel {

// The texts stand in the order of TSendLineEnd's values, so an index is also the enum value.
const QStringList& EnterLineEndTexts()
{
    static const QStringList list{"CR", "LF", "CR LF"};
    return list;
}

const QStringList& PasteLineEndTexts()
{
    static const QStringList list{"CR", "LF", "CR LF", "As is"};
    return list;
}

namespace {

// The range is checked before the cast. For Enter, a stored 3 (AsIs) gives the fallback.
TSendLineEnd LineEndOf(int value, TSendLineEnd fallback, bool asIsAllowed)
{
    if (value < 0 || value > static_cast<int>(TSendLineEnd::AsIs))
        return fallback;
    if (value == static_cast<int>(TSendLineEnd::AsIs) && !asIsAllowed)
        return fallback;
    return static_cast<TSendLineEnd>(value);
}

// Only 0 and 1 count as stored choices; a 2 gives the fallback, not true.
bool BoolOf(const virelo::TIniGT& ini, const char* key, bool fallback)
{
    const int value = ini.ReadInt(kExtrasSection, key, fallback ? 1 : 0);
    return value == 0 || value == 1 ? value == 1 : fallback;
}

} // namespace

TExtras ReadExtras(const virelo::TIniGT& ini)
{
    TExtras e;
    e.EnterSends = LineEndOf(ini.ReadInt(kExtrasSection, "SEND-ENTER", 0), e.EnterSends, false);
    e.PasteLineEnds = LineEndOf(ini.ReadInt(kExtrasSection, "SEND-PASTE", 3), e.PasteLineEnds, true);
    e.LogTimestamps = BoolOf(ini, "LOG-TIMESTAMPS", e.LogTimestamps);
    e.LogAppend = BoolOf(ini, "LOG-APPEND", e.LogAppend);
    e.Vt220Keys = BoolOf(ini, "KEYS-VT220", e.Vt220Keys);
    // A negative count is no count; a larger one than the most is the most.
    const int rows = ini.ReadInt(kExtrasSection, "HISTORY-ROWS", e.HistoryRows);
    // So -5 gives 10000, 2000000 gives 1000000, and 0 stays 0.
    e.HistoryRows = rows < 0 ? e.HistoryRows : std::min(rows, kMaxHistoryRows);
    return e;
}

void WriteExtras(virelo::TIniGT& ini, const TExtras& e)
{
    ini.WriteInt(kExtrasSection, "SEND-ENTER", static_cast<int>(e.EnterSends));
    ini.WriteInt(kExtrasSection, "SEND-PASTE", static_cast<int>(e.PasteLineEnds));
    ini.WriteBool(kExtrasSection, "LOG-TIMESTAMPS", e.LogTimestamps);
    ini.WriteBool(kExtrasSection, "LOG-APPEND", e.LogAppend);
    ini.WriteBool(kExtrasSection, "KEYS-VT220", e.Vt220Keys);
    ini.WriteInt(kExtrasSection, "HISTORY-ROWS", e.HistoryRows);
}

} // namespace brisel
