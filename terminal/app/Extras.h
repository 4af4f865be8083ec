#pragma once
// The terminal's settings beyond the classic ones: their own section of BRISEL.INI, so a file
// shared with older copies keeps every classic key as it was.
#include <QString>
#include <QStringList>

#include "settings/IniGT.h"

namespace brisel {

// What a line end becomes on the way out.
enum class TSendLineEnd { CR = 0,
                          LF = 1,
                          CRLF = 2,
                          AsIs = 3 };

// Choices offered for Enter, and for pasted text (which may also go as it is).
const QStringList& EnterLineEndTexts();
const QStringList& PasteLineEndTexts();

inline constexpr int kDefaultHistoryRows = 10000;
inline constexpr int kMaxHistoryRows = 1000000;

struct TExtras {
    TSendLineEnd EnterSends = TSendLineEnd::CR;
    // The clipboard went unchanged before this choice existed.
    TSendLineEnd PasteLineEnds = TSendLineEnd::AsIs;
    // A text log with the local time in front of each line instead of the raw bytes.
    bool LogTimestamps = false;
    // A log goes on at the end of an existing file instead of replacing it.
    bool LogAppend = false;
    // Home, End, PgUp, PgDn, Insert and F1-F12 send VT220 sequences from the screen.
    bool Vt220Keys = true;
    // Rows the screen keeps after they scroll off its top (0 keeps none).
    int HistoryRows = kDefaultHistoryRows;

    bool operator==(const TExtras&) const = default;
};

inline constexpr const char* kExtrasSection = "Extras";

// Unknown or damaged values take their defaults.
TExtras ReadExtras(const virelo::TIniGT& ini);
// Throws virelo::EIniGTWriteError when the file cannot be written.
void WriteExtras(virelo::TIniGT& ini, const TExtras& extras);

} // namespace brisel
