/*
 * Drives the parser with tables of command lines and compares the result and the exact message.
 * Most cases go through a small sample tool that has a flag, a checked number, an option with
 * messages of its own and room for one file. The last test builds bare rules to vary the prefix
 * and the unknown message.
 */
#include "cli/CommandLine.h"

#include <gtest/gtest.h>

using namespace virelo::cli;

TEST(CommandLine, NumbersAreDecimalOrHexadecimalAndNothingElse)
{
    // "010" is ten, as a leading zero does not mean octal. The last entry does not fit in 64 bits
    // and must be refused rather than wrapped or clamped.
    const struct {
        const char* text;
        std::optional<int64_t> value;
    } cases[] = {
        {"0", 0},
        {"57600", 57600},
        {"0x1F", 31},
        {"0XfF", 255},
        {"010", 10},
        {"", std::nullopt},
        {"0x", std::nullopt},
        {"-1", std::nullopt},
        {"+1", std::nullopt},
        {" 1", std::nullopt},
        {"1 ", std::nullopt},
        {"12ab", std::nullopt},
        {"0x-1", std::nullopt},
        {"99999999999999999999", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseNumber(c.text), c.value) << '"' << c.text << '"';
}

namespace {

// The callbacks capture this, so a Tool has to stay where it was built; a copy's rules would still
// write into the original.
struct Tool {
    bool verbose = false;
    int64_t speed = 0;
    std::vector<std::string> files;
    TRules rules;

    Tool()
    {
        rules.options = {
            Flag({"-v", "--verbose"}, [this] { verbose = true; }),
            Value({"-s", "--speed"}, [this](const std::string& v, std::string&) {
                const auto n = ParseNumber(v);
                speed = n.value_or(0);
                // Zero parses but is refused here, and speed has been overwritten by then, with 0
                // for text that is no number.
                return n && *n > 0;
            }),
            Value(
                {"--ids"}, [](const std::string& v, std::string& error) {
                    // Two ways to refuse: "none" sets its own message, while "bad" leaves error
                    // empty so that Parse falls back to "needs a list".
                    if (v == "none")
                        error = "no IDs in \"" + v + "\"";
                    return v != "none" && v != "bad";
                },
                "needs a list"),
        };
        rules.positional = [this](const std::string& a, std::string& error) {
            if (files.size() == 1) {
                error = "only one file";
                return false;
            }
            files.push_back(a);
            return true;
        };
    }
};

} // namespace

TEST(CommandLine, ArgumentsAreTakenInOrderUntilHelpOrTheFirstFault)
{
    // Order decides: "--speed fast" before "--help" is an error, after it the bad value is never
    // looked at. In the last case "-" is taken as the one file, so "b" is the argument refused.
    const struct {
        std::vector<std::string> args;
        TParse result;
        std::string error;
    } cases[] = {
        {{}, TParse::Run, ""},
        {{"-v", "--speed", "0x10", "a"}, TParse::Run, ""},
        {{"--speed", "fast", "--help"}, TParse::Error, "bad value for --speed: fast"},
        {{"a", "--help", "--speed", "fast"}, TParse::Help, ""},
        {{"-h"}, TParse::Help, ""},
        {{"a", "--version", "--speed", "fast"}, TParse::Version, ""},
        {{"--speed"}, TParse::Error, "option --speed needs a value"},
        {{"-s", "-1"}, TParse::Error, "bad value for -s: -1"},
        {{"--ids"}, TParse::Error, "--ids needs a list"},
        {{"--ids", "bad"}, TParse::Error, "--ids needs a list"},
        {{"--ids", "none"}, TParse::Error, "no IDs in \"none\""},
        {{"--colour", "red"}, TParse::Error, "unknown option --colour"},
        {{"-x"}, TParse::Error, "unknown option -x"},
        {{"-", "b"}, TParse::Error, "only one file"},
    };
    for (const auto& c : cases) {
        // A new tool for each case, since files and speed would otherwise carry over and the
        // one-file limit would hit the next case.
        Tool tool;
        std::string error;
        EXPECT_EQ(Parse(c.args, tool.rules, error), c.result) << c.args.size();
        EXPECT_EQ(error, c.error);
    }
    Tool tool;
    std::string error;
    // Options may follow the file, and the values must have reached the tool, which the table
    // above does not check.
    ASSERT_EQ(Parse({"a", "--speed", "9600", "-v"}, tool.rules, error), TParse::Run);
    EXPECT_TRUE(tool.verbose);
    EXPECT_EQ(tool.speed, 9600);
    EXPECT_EQ(tool.files, std::vector<std::string>{"a"});
}

TEST(CommandLine, ThePrefixAndTheUnknownMessageAreTheTools)
{
    TRules rules;
    std::vector<std::string> taken;
    rules.optionPrefix = "--";
    rules.positional = [&](const std::string& a, std::string&) {
        taken.push_back(a);
        return true;
    };
    std::string error;
    // Under the prefix "--" a single dash starts no option, so both arguments go to the positional
    // callback.
    EXPECT_EQ(Parse({"-x", "-"}, rules, error), TParse::Run);
    EXPECT_EQ(taken, (std::vector<std::string>{"-x", "-"}));
    EXPECT_EQ(Parse({"--x"}, rules, error), TParse::Error);
    EXPECT_EQ(error, "unknown option --x");

    // Without a positional callback even a plain word is unknown, and it gets the replaced
    // message.
    TRules strict;
    strict.unknown = [](const std::string& a) { return "unknown argument " + a; };
    error.clear();
    EXPECT_EQ(Parse({"file"}, strict, error), TParse::Error);
    EXPECT_EQ(error, "unknown argument file");
}
