/*
 * Turns a list of arguments into calls of the callbacks in a rule table. Parse looks each argument
 * up, hands flags and values to their option and the rest to the positional callback, and stops at
 * the first one refused. Callbacks run during the walk, so what earlier arguments set stays set
 * when a later one ends it with Help or Error.
 */
#include "CommandLine.h"

#include <charconv>
#include <cstdio>

namespace virelo::cli {

std::optional<int64_t> ParseNumber(std::string_view text)
{
    int base = 10;
    // A bare "0x" is too short for the prefix and stays decimal: from_chars reads the 0, stops at
    // the x, and the end check refuses it.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // from_chars accepts a minus sign for a signed type, so without the sign check "0x-1" would
    // give -1. The empty test comes first because text[0] needs a character. Overflow arrives
    // through ec.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || text[0] == '-' || text[0] == '+')
        return std::nullopt;
    return value;
}

TOption Flag(std::vector<std::string> names, std::function<void()> set)
{
    // Parse tells the two kinds apart by whether flag is set, so an empty function here would make
    // the option take a value.
    return {.names = std::move(names), .flag = std::move(set)};
}

TOption Value(std::vector<std::string> names, TTakeValue take, std::string badValue)
{
    return {.names = std::move(names), .value = std::move(take), .badValue = std::move(badValue)};
}

namespace {

// Exact match, first one wins. The pointer leads into rules.options and holds only while that
// vector is unchanged.
const TOption* Find(const TRules& rules, const std::string& name)
{
    for (const TOption& option : rules.options)
        for (const std::string& n : option.names)
            if (n == name)
                return &option;
    return nullptr;
}

} // namespace

TParse Parse(const std::vector<std::string>& args, const TRules& rules, std::string& error)
{
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "-h" || a == "--help")
            return TParse::Help;
        if (a == "--version")
            return TParse::Version;
        const TOption* option = Find(rules, a);
        if (!option) {
            // The length test lets a lone "-" through as an ordinary argument. With the prefix
            // "--", "-x" is one too.
            const bool looksLikeOption = a.size() > 1 && a.starts_with(rules.optionPrefix);
            if (looksLikeOption || !rules.positional) {
                error = rules.unknown(a);
                return TParse::Error;
            }
            if (!rules.positional(a, error)) {
                // A message from the callback takes precedence. Nothing here clears error, so the
                // caller must pass it in empty.
                if (error.empty())
                    error = rules.unknown(a);
                return TParse::Error;
            }
            continue;
        }
        if (option->flag) {
            option->flag();
            continue;
        }
        if (i + 1 >= args.size()) {
            error = option->badValue.empty() ? "option " + a + " needs a value" : a + " " + option->badValue;
            return TParse::Error;
        }
        // The next argument is the value whatever it looks like: "-s -1" gives -1 to the option,
        // and "--help" in that place is not a request for help.
        const std::string& v = args[++i];
        if (!option->value(v, error)) {
            if (error.empty())
                error = option->badValue.empty() ? "bad value for " + a + ": " + v : a + " " + option->badValue;
            return TParse::Error;
        }
    }
    return TParse::Run;
}

void PrintVersion(std::string_view tool)
{
    // The literals are joined at compile time, so VIRELO_VERSION has to be a string literal.
    const std::string text = std::string(tool) + " " VIRELO_VERSION "\n";
    std::fputs(text.c_str(), stdout);
}

int UsageError(std::string_view tool, std::string_view message, std::string_view after)
{
    const std::string text = std::string(tool) + ": " + std::string(message) + "\n" + std::string(after);
    std::fputs(text.c_str(), stderr);
    return kExitUsage;
}

} // namespace virelo::cli
