/*
 * Converts setting values to and from text and compares names without regard to the process
 * locale. The number readers succeed only when the whole text is consumed; they trim nothing
 * themselves, so text that may carry blanks has to go through trimBlanks first. The float
 * functions get the decimal separator as an argument, for which userDecimalSeparator supplies the
 * user's own.
 */
#include "settings/IniText.h"

#include <charconv>
#include <clocale>
#include <cstdio>
#include <langinfo.h>
#include <locale.h>

namespace virelo {

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

// Bytes outside A to Z pass unchanged, so non-ASCII letters match only when their bytes are equal.
char foldAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

std::string_view trimBlanks(std::string_view text)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

bool sameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (foldAscii(a[i]) != foldAscii(b[i]))
            return false;
    }
    return true;
}

std::optional<std::int32_t> textToInt(std::string_view text)
{
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    int base = 10;
    if (text.starts_with('$')) {
        base = 16;
        text.remove_prefix(1);
    } else if (text.starts_with("0x") || text.starts_with("0X")) {
        base = 16;
        text.remove_prefix(2);
    }
    // from_chars would take its own sign; the one sign allowed has been consumed above.
    if (text.empty() || text.front() == '-' || text.front() == '+')
        return std::nullopt;
    // 64 bits leave room to see that a value is too large: 4294967296 parses here and is then
    // refused by the range checks below.
    std::uint64_t magnitude = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    if (base == 16) {
        if (magnitude > 0xFFFFFFFFu)
            return std::nullopt;
        auto bits = static_cast<std::uint32_t>(magnitude);
        // Unsigned subtraction wraps by definition: "-$1" becomes 0 - 1 = 0xFFFFFFFF, which is -1.
        if (negative)
            bits = 0u - bits;
        return static_cast<std::int32_t>(bits);
    }
    // The negative side reaches one further: "-2147483648" is accepted, "2147483648" is not.
    const std::uint64_t limit = negative ? 2147483648u : 2147483647u;
    if (magnitude > limit)
        return std::nullopt;
    // Negated in 64 bits, because 2147483648 does not fit a positive 32-bit integer.
    const auto value = static_cast<std::int64_t>(magnitude);
    return static_cast<std::int32_t>(negative ? -value : value);
}

std::string hexText(std::int32_t value)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%08X", static_cast<unsigned>(static_cast<std::uint32_t>(value)));
    return buffer;
}

std::string userDecimalSeparator()
{
    // An empty locale name means "from the environment", independent of setlocale().
    locale_t locale = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(nullptr));
    if (locale == static_cast<locale_t>(nullptr))
        return ".";
    // Copied into a string before freelocale, since the pointer belongs to the locale object.
    std::string separator = nl_langinfo_l(RADIXCHAR, locale);
    freelocale(locale);
    return separator.empty() ? "." : separator;
}

std::string floatToText(double value, std::string_view separator)
{
    char buffer[64];
    // to_chars writes a "." in every locale. 1.5 with separator "," becomes "1,5"; 1e+30 has no
    // point and stays as it is.
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, error == std::errc() ? end : buffer);
    if (const auto dot = text.find('.'); dot != std::string::npos)
        text.replace(dot, 1, separator);
    return text;
}

std::optional<double> textToFloat(std::string_view text, std::string_view separator)
{
    // Only the first separator is replaced: "1,5" becomes "1.5", while "1,2,3" becomes "1.2,3" and
    // fails the check that everything was read.
    std::string normal(text);
    if (!separator.empty() && separator != ".") {
        if (const auto at = normal.find(separator); at != std::string::npos)
            normal.replace(at, separator.size(), ".");
    }
    std::string_view digits = normal;
    // from_chars takes a minus sign but no plus sign.
    if (digits.starts_with('+')) {
        digits.remove_prefix(1);
        // Without this check "+-5" would be read as -5.
        if (digits.starts_with('-'))
            return std::nullopt;
    }
    if (digits.empty() || digits.front() == '+')
        return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return value;
}

} // namespace virelo
