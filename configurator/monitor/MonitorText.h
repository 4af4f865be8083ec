#pragma once
// The monitor's columns as text: the window's cells, the CSV file and the JSON lines of
// tarvik-scan all come from here, so that they say the same.
#include "PacketDecode.h"

#include <ostream>
#include <string>
#include <vector>

namespace tarvik {

enum class TMonitorColumn : int {
    Time,
    Direction,
    Protocol,
    Id,
    Instruction,
    Error,
    Address,
    Length,
    Params,
    Checksum,
    Reply,
    Count
};

std::string ColumnTitle(TMonitorColumn column);
std::string CellText(const TMonitorRow& row, TMonitorColumn column);

// RFC 4180: a header line, then one line per row, CR LF.
void WriteCsvHeader(std::ostream& out);
void WriteCsvRow(std::ostream& out, const TMonitorRow& row);
// One JSON object, no line end.
std::string JsonRow(const TMonitorRow& row);
// One line of text for a terminal, the columns separated by tabs, and its header.
std::string TextRow(const TMonitorRow& row);
std::string TextHeader();

} // namespace tarvik
