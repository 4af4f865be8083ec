#pragma once
// Text forms of the typed settings values: integers as the Delphi-era reader took them,
// the "0x" + 8 digits hex form, and floats with the user's decimal separator.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace virelo {

// Decimal with an optional sign, or hex after "$", "0x" or "0X" (sign allowed before the
// prefix). Hex takes at most 32 bits and wraps into the signed range, so "$FFFFFFFF" is -1;
// decimal must fit a signed 32-bit integer. Anything else, blanks included, gives nullopt.
std::optional<std::int32_t> textToInt(std::string_view text);

// "0x" followed by exactly 8 upper-case hex digits of the 32-bit value.
std::string hexText(std::int32_t value);

// The decimal separator of the user's numeric locale (LC_ALL, LC_NUMERIC, LANG), whatever
// the process's own C locale is; "." when the locale is unknown.
std::string userDecimalSeparator();

// Shortest text that reads back to the same double, with `separator` as decimal separator.
std::string floatToText(double value, std::string_view separator);
// Reads what floatToText writes. A "." is accepted as well as `separator`, so a file written
// under another locale still reads. nullopt when the whole text is not one number.
std::optional<double> textToFloat(std::string_view text, std::string_view separator);

// ASCII case-insensitive equality, as section and key names compare.
bool sameName(std::string_view a, std::string_view b);
// Drops blanks (space, tab, CR, FF, VT) on both sides.
std::string_view trimBlanks(std::string_view text);

} // namespace virelo
