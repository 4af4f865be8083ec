// brisel-screen: feeds bytes to a terminal screen and prints what it shows.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "ScreenReport.h"
#include "cli/CommandLine.h"
#include "screen/ScreenBuffer.h"

namespace {

constexpr const char* kUsage = R"(Usage: brisel-screen [options] [FILE]
Feeds FILE (or standard input) to a terminal screen and prints the visible rows,
the cursor and the colour runs.

Options:
  -c, --columns N        screen width, 2..512 (default 80)
  -r, --rows N           screen height, 2..512 (default 24)
  -l, --line-break MODE  crlf, cr or lf (default crlf)
      --text-color RRGGBB  starting text colour (default c0c0c0)
      --back-color RRGGBB  starting background colour (default 000000)
  -j, --json             print JSON instead of text: "lines" holds each row for
                         reading (UTF-8 where the row is well-formed UTF-8, \u00XX
                         for any other byte from 0x80 up), "lineBytes" each row's
                         exact bytes as numbers
  -h, --help             show this help
  --version              show the version
)";

// The defaults also stand as text in kUsage, so a change here has to be made there too.
struct Options {
    int columns = 80;
    int rows = 24;
    brisel::TLineBreak mode = brisel::TLineBreak::CRLF;
    brisel::TColor text = brisel::ScreenBuffer::kResetText;
    brisel::TColor back = brisel::ScreenBuffer::kResetBack;
    bool json = false;
    std::string file;
};

// Returns a parser that writes through a reference, so the int must outlive the rules; main
// declares its Options first. The value is assigned only after the checks pass, so refused text
// leaves the default in place.
virelo::cli::TTakeValue Size(int& value)
{
    return [&value](const std::string& text, std::string&) {
        const auto n = virelo::cli::ParseNumber(text);
        // The range is checked before the cast to int, so no large number is narrowed. The limits
        // are also spelled out in kUsage and in main's error texts.
        if (!n || *n < 2 || *n > brisel::ScreenBuffer::kGridSize)
            return false;
        value = static_cast<int>(*n);
        return true;
    };
}

virelo::cli::TTakeValue Colour(brisel::TColor& value)
{
    // The text comes by value because a leading '#' is cut off it.
    return [&value](std::string s, std::string&) {
        if (!s.empty() && s[0] == '#')
            s.erase(0, 1);
        // std::stoul alone would take a sign, leading blanks or a 0x prefix and throw where it
        // finds no digits, so exactly six hex digits are required first. For example "#C0c0C0"
        // loses its '#', passes and gives 0xc0c0c0; "fff" is refused.
        if (s.size() != 6 || s.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
            return false;
        value = static_cast<brisel::TColor>(std::stoul(s, nullptr, 16));
        return true;
    };
}

virelo::cli::TTakeValue LineBreak(brisel::TLineBreak& value)
{
    // The match is exact, so "CRLF" in capitals is refused and the mode stays as it was.
    return [&value](const std::string& s, std::string&) {
        if (s == "crlf")
            value = brisel::TLineBreak::CRLF;
        else if (s == "cr")
            value = brisel::TLineBreak::CR;
        else if (s == "lf")
            value = brisel::TLineBreak::LF;
        else
            return false;
        return true;
    };
}

// The whole input, read in large blocks (a stream buffer's byte-wise reading is far slower).
bool ReadAll(std::FILE* in, std::string& bytes)
{
    std::vector<char> block(1 << 20);
    for (;;) {
        const std::size_t n = std::fread(block.data(), 1, block.size(), in);
        bytes.append(block.data(), n);
        // A short block means end of input or an error, and ferror tells which. Input of exactly 2
        // MiB fills two blocks, and a third read of 0 bytes ends the loop.
        if (n < block.size())
            return !std::ferror(in);
    }
}

int Fail(const std::string& message)
{
    return virelo::cli::UsageError("brisel-screen", message, "Try 'brisel-screen --help'.\n");
}

} // namespace

int main(int argc, char** argv)
{
    Options o;
    bool haveFile = false;
    using virelo::cli::Value;
    virelo::cli::TRules rules;
    rules.options = {
        virelo::cli::Flag({"-j", "--json"}, [&] { o.json = true; }),
        Value({"-c", "--columns"}, Size(o.columns), "needs a number from 2 to 512"),
        Value({"-r", "--rows"}, Size(o.rows), "needs a number from 2 to 512"),
        Value({"-l", "--line-break"}, LineBreak(o.mode), "needs crlf, cr or lf"),
        Value({"--text-color"}, Colour(o.text), "needs a colour as RRGGBB"),
        Value({"--back-color"}, Colour(o.back), "needs a colour as RRGGBB"),
    };
    // haveFile, not a non-empty o.file, marks the argument as given, so an empty name still counts
    // and a second one is refused.
    rules.positional = [&](const std::string& a, std::string& error) {
        if (haveFile) {
            error = "only one input file may be given";
            return false;
        }
        o.file = a;
        haveFile = true;
        return true;
    };
    std::string badArgument;
    switch (virelo::cli::Parse(std::vector<std::string>(argv + 1, argv + argc), rules, badArgument)) {
    case virelo::cli::TParse::Help: std::cout << kUsage; return 0;
    case virelo::cli::TParse::Version: virelo::cli::PrintVersion("brisel-screen"); return 0;
    case virelo::cli::TParse::Error: return Fail(badArgument);
    case virelo::cli::TParse::Run: break;
    }

    std::string bytes;
    // A lone "-" means standard input, as does giving no file.
    const bool fromFile = haveFile && o.file != "-";
    const std::string source = fromFile ? o.file : std::string("standard input");
    std::FILE* in = fromFile ? std::fopen(o.file.c_str(), "rb") : stdin;
    if (!in)
        return Fail("cannot read " + source + ": " + std::strerror(errno));
    const bool read = ReadAll(in, bytes);
    // Saved at once, because fclose may overwrite errno before the message is built.
    const int error = errno;
    if (fromFile)
        std::fclose(in);
    if (!read)
        return Fail("cannot read " + source + ": " + std::strerror(error));

    // Size and line break are set before the bytes go in, so that the whole input is laid out with
    // them.
    brisel::ScreenBuffer screen(o.text, o.back);
    screen.SetColumns(o.columns);
    screen.SetRows(o.rows);
    screen.SetLineBreak(o.mode);
    screen.WriteBuf(bytes);
    std::cout << (o.json ? brisel::ScreenJson(screen) : brisel::ScreenText(screen));
    return 0;
}
