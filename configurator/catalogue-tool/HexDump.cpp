/*
 * Cuts the text into tokens at white space and commas, drops address labels and appends the bytes
 * of each remaining token, stopping at the first one that isn't whole hex bytes.
 */
#include "HexDump.h"

#include <cctype>

namespace tarvik {

static int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// bytes is appended to and never cleared, also on failure, so a caller that wants just this dump
// passes an empty vector.
bool ParseHexDump(std::string_view text, std::vector<uint8_t>& bytes, std::string& error)
{
    size_t i = 0;
    int line = 1;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\n')
            ++line;
        if (std::isspace(static_cast<unsigned char>(c)) || c == ',') {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end])) && text[end] != ',')
            ++end;
        std::string_view token = text.substr(i, end - i);
        i = end;
        // Separators were skipped above, so the token has at least one character and back() is
        // valid.
        if (token.back() == ':')
            continue;
        std::string_view digits = token;
        // A lone "0x" keeps its prefix and then fails on the x; stripped, it would pass as an
        // empty token.
        if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))
            digits.remove_prefix(2);
        // An odd number of digits, as in "123", doesn't divide into bytes and is rejected.
        bool valid = digits.size() % 2 == 0;
        for (char d : digits)
            valid = valid && hexDigit(d) >= 0;
        if (!valid) {
            error = "line " + std::to_string(line) + ": \"" + std::string(token) + "\" is not a sequence of hex bytes";
            return false;
        }
        for (size_t k = 0; k < digits.size(); k += 2)
            bytes.push_back(static_cast<uint8_t>(hexDigit(digits[k]) << 4 | hexDigit(digits[k + 1])));
    }
    return true;
}

} // namespace tarvik
