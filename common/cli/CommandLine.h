#pragma once
// The command line of the tools and simulators: one loop over the arguments, options looked up
// in a table, one number syntax and one way to report a bad command line.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace virelo::cli {

inline constexpr int kExitUsage = 2;

// Decimal or 0x.. hexadecimal, no sign, nothing else.
std::optional<int64_t> ParseNumber(std::string_view text);

// Takes an option's value: false for a bad one, with `error` set when the option has a message
// of its own for this value.
using TTakeValue = std::function<bool(const std::string& value, std::string& error)>;

struct TOption {
    std::vector<std::string> names; // e.g. {"-c", "--columns"}
    std::function<void()> flag;     // set for an option without a value
    TTakeValue value;               // set for an option with one
    // What follows the option's name as typed in the message for a missing or bad value
    // ("needs a number"); empty: "option NAME needs a value" and "bad value for NAME: VALUE".
    std::string badValue;
};

TOption Flag(std::vector<std::string> names, std::function<void()> set);
TOption Value(std::vector<std::string> names, TTakeValue take, std::string badValue = {});

struct TRules {
    std::vector<TOption> options;
    // Takes an argument that is no option; without it such an argument is unknown.
    std::function<bool(const std::string& argument, std::string& error)> positional;
    // What starts an option ("-" alone is an argument).
    std::string optionPrefix = "-";
    // The message for an unknown argument.
    std::function<std::string(const std::string& argument)> unknown = [](const std::string& argument) {
        return "unknown option " + argument;
    };
};

enum class TParse { Run,
                    Help,
                    Version,
                    Error };

// Walks the arguments in order: -h or --help stops at once with Help, --version with Version;
// the first bad argument stops with Error and its message in `error`.
TParse Parse(const std::vector<std::string>& args, const TRules& rules, std::string& error);

// "tool 1.2.3" and a newline on standard output: the project's version, the same for every tool.
void PrintVersion(std::string_view tool);

// "tool: message", a newline and `after` (usage or a pointer to --help) on standard error;
// returns kExitUsage.
int UsageError(std::string_view tool, std::string_view message, std::string_view after);

} // namespace virelo::cli
