/*
 * Turns decoded monitor rows into text. CellText and ColumnTitle give the text of one cell and one
 * heading, and the CSV and terminal writers walk the column enum through them, so header and rows
 * keep the same order. JSON is built field by field instead, because it keeps numbers as numbers
 * and marks absent values with null.
 */
#include "MonitorText.h"

#include <cstdio>

namespace tarvik {

namespace {

std::string milliseconds(double ms)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", ms);
    return text;
}

// Quotes only where the text would break the line's structure, and doubles quotes inside: a"b
// becomes "a""b". The error text "time-out, incomplete" needs it for its comma.
std::string csvField(const std::string& text)
{
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

std::string jsonString(const std::string& text)
{
    std::string out = "\"";
    for (char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\u%04x", c);
                out += escape;
            } else {
                out += c;
            }
        }
    }
    return out + '"';
}

// A negative number stands for a field the packet does not have.
std::string jsonNumber(int value) { return value < 0 ? "null" : std::to_string(value); }

} // namespace

std::string ColumnTitle(TMonitorColumn column)
{
    switch (column) {
    case TMonitorColumn::Time: return "Time (ms)";
    case TMonitorColumn::Direction: return "Dir";
    case TMonitorColumn::Protocol: return "Protocol";
    case TMonitorColumn::Id: return "ID";
    case TMonitorColumn::Instruction: return "Instruction";
    case TMonitorColumn::Error: return "Error";
    case TMonitorColumn::Address: return "Address";
    case TMonitorColumn::Length: return "Length";
    case TMonitorColumn::Params: return "Parameters";
    case TMonitorColumn::Checksum: return "Checksum";
    case TMonitorColumn::Reply: return "Reply (ms)";
    // Count is the number of columns, not a column. Having no default lets a compiler that checks
    // switches point out a new column that has no title here.
    case TMonitorColumn::Count: break;
    }
    return {};
}

// A value that is absent, such as a negative ID or an unset reply time, gives an empty cell rather
// than a number.
std::string CellText(const TMonitorRow& row, TMonitorColumn column)
{
    switch (column) {
    case TMonitorColumn::Time: return milliseconds(row.timeMs);
    case TMonitorColumn::Direction: return DirectionText(row.direction);
    case TMonitorColumn::Protocol: return row.protocol == 1 ? "1.0" : "2.0";
    case TMonitorColumn::Id: return row.id < 0 ? std::string() : std::to_string(row.id);
    case TMonitorColumn::Instruction: return row.instruction ? InstructionName(*row.instruction) : std::string();
    case TMonitorColumn::Error: return row.error;
    case TMonitorColumn::Address: return row.address < 0 ? std::string() : std::to_string(row.address);
    case TMonitorColumn::Length: return row.length < 0 ? std::string() : std::to_string(row.length);
    case TMonitorColumn::Params: return HexBytes(row.params);
    case TMonitorColumn::Checksum: return ChecksumText(row.checksum);
    case TMonitorColumn::Reply: return row.replyMs ? milliseconds(*row.replyMs) : std::string();
    case TMonitorColumn::Count: break;
    }
    return {};
}

void WriteCsvHeader(std::ostream& out)
{
    // The comma goes before each field but the first, so the line has none at its end. A column
    // added to the enum before Count joins the header and the rows by itself.
    for (int c = 0; c < static_cast<int>(TMonitorColumn::Count); ++c)
        out << (c ? "," : "") << csvField(ColumnTitle(static_cast<TMonitorColumn>(c)));
    out << "\r\n";
}

void WriteCsvRow(std::ostream& out, const TMonitorRow& row)
{
    for (int c = 0; c < static_cast<int>(TMonitorColumn::Count); ++c)
        out << (c ? "," : "") << csvField(CellText(row, static_cast<TMonitorColumn>(c)));
    out << "\r\n";
}

std::string JsonRow(const TMonitorRow& row)
{
    std::string s = "{\"time_ms\": " + milliseconds(row.timeMs);
    s += ", \"direction\": " + jsonString(DirectionText(row.direction));
    s += ", \"protocol\": " + std::to_string(row.protocol);
    s += ", \"id\": " + jsonNumber(row.id);
    s += ", \"instruction\": " + (row.instruction ? jsonString(InstructionName(*row.instruction)) : "null");
    // An empty error stays an empty string, unlike the other absent values, which become null.
    s += ", \"error\": " + jsonString(row.error);
    s += ", \"address\": " + jsonNumber(row.address);
    s += ", \"length\": " + jsonNumber(row.length);
    s += ", \"params\": " + jsonString(HexBytes(row.params));
    // ChecksumText gives an empty string for None, so null has to be chosen before it is asked.
    s += ", \"checksum\": " + (row.checksum == TChecksumState::None ? "null" : jsonString(ChecksumText(row.checksum)));
    s += ", \"reply_ms\": " + (row.replyMs ? milliseconds(*row.replyMs) : "null");
    return s + "}";
}

std::string TextRow(const TMonitorRow& row)
{
    std::string line;
    for (int c = 0; c < static_cast<int>(TMonitorColumn::Count); ++c)
        line += (c ? "\t" : "") + CellText(row, static_cast<TMonitorColumn>(c));
    return line;
}

// Walks the columns as TextRow does, so the tabs of header and rows match.
std::string TextHeader()
{
    std::string line;
    for (int c = 0; c < static_cast<int>(TMonitorColumn::Count); ++c)
        line += (c ? "\t" : "") + ColumnTitle(static_cast<TMonitorColumn>(c));
    return line;
}

} // namespace tarvik
