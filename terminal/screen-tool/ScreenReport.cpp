/*
 * Turns a ScreenBuffer into a plain text or JSON report without changing it. Both reports take the
 * rows from ScreenLines() and the colours from the run list, which joins neighbouring cells of
 * equal colours. The text report copies row bytes as they are, while the JSON one gives each row
 * twice, once escaped for reading and once as numbers. Row and column numbers start at 1
 * throughout.
 */
#include "ScreenReport.h"

#include <cstdio>

namespace brisel {
namespace {

std::string Hex(TColor c)
{
    char buf[8];
    // The mask limits the value to six digits, so "#", the digits and the null fill the 8 bytes
    // exactly.
    std::snprintf(buf, sizeof buf, "#%06x", static_cast<unsigned>(c & 0xffffff));
    return buf;
}

// Length of a well-formed UTF-8 sequence at s[i] (shortest form, no surrogates, at most
// U+10FFFF), 0 when the bytes there are not one.
std::size_t Utf8Length(const std::string& s, std::size_t i)
{
    // There is no bounds check here: the caller must pass i below s.size(), and later bytes are
    // read only after the length test below.
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
    const unsigned char b = byte(0);
    if (b < 0x80)
        return 1;
    // The lead byte decides the length and the range its first continuation may take.
    std::size_t n = 0;
    unsigned char low = 0x80, high = 0xbf;
    if (b >= 0xc2 && b <= 0xdf)
        n = 2;
    else if (b >= 0xe0 && b <= 0xef) {
        // After E0 a second byte below A0 would be an overlong form, and after ED one above 9F a
        // surrogate. So E0 80 80 and ED A0 80 are both refused.
        n = 3;
        low = b == 0xe0 ? 0xa0 : 0x80;
        high = b == 0xed ? 0x9f : 0xbf;
    } else if (b >= 0xf0 && b <= 0xf4) {
        // After F0 a second byte below 90 would be overlong, and after F4 one above 8F would pass
        // U+10FFFF, as F4 90 80 80 does.
        n = 4;
        low = b == 0xf0 ? 0x90 : 0x80;
        high = b == 0xf4 ? 0x8f : 0xbf;
    }
    // The order matters: the size is tested before byte(1) is read, so a sequence cut off at the
    // end of the string gives 0.
    if (n == 0 || i + n > s.size() || byte(1) < low || byte(1) > high)
        return 0;
    for (std::size_t k = 2; k < n; ++k)
        if ((byte(k) & 0xc0) != 0x80)
            return 0;
    return n;
}

// Screen bytes as a JSON string for reading: well-formed UTF-8 as it stands, any other byte as
// \u00XX (its Latin-1 reading), so the text is always valid UTF-8 JSON. Not the bytes: those
// are in ByteArray.
std::string JsonString(const std::string& s)
{
    std::string out = "\"";
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        const std::size_t n = Utf8Length(s, i);
        // Quote and backslash are tested first because they are also valid one-byte UTF-8 and
        // would otherwise be copied unescaped.
        if (b == '"' || b == '\\') {
            out += '\\';
            out += static_cast<char>(b);
            ++i;
        } else if (b >= 0x20 && n > 0) {
            out.append(s, i, n);
            i += n;
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(b));
            out += buf;
            ++i;
        }
    }
    return out + "\"";
}

// The exact bytes of a row as a JSON array of numbers.
std::string ByteArray(const std::string& s)
{
    std::string out = "[";
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (i)
            out += ',';
        // Without the cast a byte such as 0x80 would print as -128 where char is signed, instead
        // of 128.
        out += std::to_string(static_cast<unsigned char>(s[i]));
    }
    return out + "]";
}

} // namespace

std::vector<ColourRun> ColourRuns(const ScreenBuffer& screen)
{
    std::vector<ColourRun> runs;
    for (int r = 1; r <= screen.Rows(); ++r) {
        for (int c = 1; c <= screen.Columns(); ++c) {
            const Cell cell = screen.CellAt(c, r);
            // Comparing the row ends a run at the right edge even if the next row begins in the
            // same colours. With 6 columns and two red cells at the start, row 1 gives runs 1-2
            // and 3-6, both ends inclusive.
            if (!runs.empty() && runs.back().row == r && runs.back().text == cell.text && runs.back().back == cell.back)
                runs.back().last = c;
            else
                runs.push_back({r, c, c, cell.text, cell.back});
        }
    }
    return runs;
}

std::string ScreenText(const ScreenBuffer& screen)
{
    std::string out;
    // Large enough for each format used here, even with the longest int values.
    char buf[64];
    const auto lines = screen.ScreenLines();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::snprintf(buf, sizeof buf, "%3zu|", i + 1);
        out += buf + lines[i] + "\n";
    }
    std::snprintf(buf, sizeof buf, "cursor %d,%d caret %s\n", screen.WhereX(), screen.WhereY(),
                  screen.Cursor() ? "on" : "off");
    out += buf;
    out += "colours " + Hex(screen.TextColor()) + " on " + Hex(screen.BackColor()) + (screen.Bold() ? " bold\n" : "\n");
    for (const ColourRun& run : ColourRuns(screen)) {
        std::snprintf(buf, sizeof buf, "run %d:%d-%d ", run.row, run.first, run.last);
        out += buf + Hex(run.text) + " on " + Hex(run.back) + "\n";
    }
    return out;
}

std::string ScreenJson(const ScreenBuffer& screen)
{
    std::string out = "{\n";
    out += "  \"columns\": " + std::to_string(screen.Columns()) + ",\n";
    out += "  \"rows\": " + std::to_string(screen.Rows()) + ",\n";
    out += "  \"cursor\": {\"x\": " + std::to_string(screen.WhereX()) + ", \"y\": " + std::to_string(screen.WhereY()) + "},\n";
    out += std::string("  \"caret\": ") + (screen.Cursor() ? "true" : "false") + ",\n";
    out += std::string("  \"bold\": ") + (screen.Bold() ? "true" : "false") + ",\n";
    out += "  \"textColor\": \"" + Hex(screen.TextColor()) + "\",\n";
    out += "  \"backColor\": \"" + Hex(screen.BackColor()) + "\",\n";
    out += "  \"lines\": [";
    const auto lines = screen.ScreenLines();
    for (std::size_t i = 0; i < lines.size(); ++i)
        out += (i ? ",\n    " : "\n    ") + JsonString(lines[i]);
    // Both arrays walk the same list of lines, so an index means the same row in "lines" and
    // "lineBytes".
    out += "\n  ],\n  \"lineBytes\": [";
    for (std::size_t i = 0; i < lines.size(); ++i)
        out += (i ? ",\n    " : "\n    ") + ByteArray(lines[i]);
    out += "\n  ],\n  \"runs\": [";
    const auto runs = ColourRuns(screen);
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const ColourRun& r = runs[i];
        // The separator goes before each element except the first, since JSON allows no trailing
        // comma.
        out += (i ? ",\n    " : "\n    ");
        out += "{\"row\": " + std::to_string(r.row) + ", \"from\": " + std::to_string(r.first) + ", \"to\": " + std::to_string(r.last) + ", \"text\": \"" + Hex(r.text) + "\", \"back\": \"" + Hex(r.back) + "\"}";
    }
    out += "\n  ]\n}\n";
    return out;
}

} // namespace brisel
