// brisel-screen: feeds bytes to a terminal screen and prints what it shows.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "ScreenReport.h"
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
)";

struct Options {
    int columns = 80;
    int rows = 24;
    brisel::TLineBreak mode = brisel::TLineBreak::CRLF;
    brisel::TColor text = brisel::ScreenBuffer::kResetText;
    brisel::TColor back = brisel::ScreenBuffer::kResetBack;
    bool json = false;
    std::string file;
};

std::optional<int> ParseSize(const std::string& s)
{
    if (s.empty() || s.size() > 3 || s.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const int v = std::stoi(s);
    if (v < 2 || v > brisel::ScreenBuffer::kGridSize)
        return std::nullopt;
    return v;
}

std::optional<brisel::TColor> ParseColour(std::string s)
{
    if (!s.empty() && s[0] == '#')
        s.erase(0, 1);
    if (s.size() != 6 || s.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return std::nullopt;
    return static_cast<brisel::TColor>(std::stoul(s, nullptr, 16));
}

// The whole input, read in large blocks (a stream buffer's byte-wise reading is far slower).
bool ReadAll(std::FILE* in, std::string& bytes)
{
    std::vector<char> block(1 << 20);
    for (;;) {
        const std::size_t n = std::fread(block.data(), 1, block.size(), in);
        bytes.append(block.data(), n);
        if (n < block.size())
            return !std::ferror(in);
    }
}

int Fail(const std::string& message)
{
    std::cerr << "brisel-screen: " << message << "\nTry 'brisel-screen --help'.\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    Options o;
    bool haveFile = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= argc)
                return std::nullopt;
            return std::string(argv[++i]);
        };
        if (a == "-h" || a == "--help") {
            std::cout << kUsage;
            return 0;
        }
        if (a == "-j" || a == "--json") {
            o.json = true;
        } else if (a == "-c" || a == "--columns" || a == "-r" || a == "--rows") {
            const auto v = value();
            const auto n = v ? ParseSize(*v) : std::nullopt;
            if (!n)
                return Fail(a + " needs a number from 2 to 512");
            (a == "-c" || a == "--columns" ? o.columns : o.rows) = *n;
        } else if (a == "-l" || a == "--line-break") {
            const auto v = value();
            if (v && *v == "crlf")
                o.mode = brisel::TLineBreak::CRLF;
            else if (v && *v == "cr")
                o.mode = brisel::TLineBreak::CR;
            else if (v && *v == "lf")
                o.mode = brisel::TLineBreak::LF;
            else
                return Fail(a + " needs crlf, cr or lf");
        } else if (a == "--text-color" || a == "--back-color") {
            const auto v = value();
            const auto c = v ? ParseColour(*v) : std::nullopt;
            if (!c)
                return Fail(a + " needs a colour as RRGGBB");
            (a == "--text-color" ? o.text : o.back) = *c;
        } else if (a.size() > 1 && a[0] == '-') {
            return Fail("unknown option " + a);
        } else if (haveFile) {
            return Fail("only one input file may be given");
        } else {
            o.file = a;
            haveFile = true;
        }
    }

    std::string bytes;
    const bool fromFile = haveFile && o.file != "-";
    const std::string source = fromFile ? o.file : std::string("standard input");
    std::FILE* in = fromFile ? std::fopen(o.file.c_str(), "rb") : stdin;
    if (!in)
        return Fail("cannot read " + source + ": " + std::strerror(errno));
    const bool read = ReadAll(in, bytes);
    const int error = errno;
    if (fromFile)
        std::fclose(in);
    if (!read)
        return Fail("cannot read " + source + ": " + std::strerror(error));

    brisel::ScreenBuffer screen(o.text, o.back);
    screen.SetColumns(o.columns);
    screen.SetRows(o.rows);
    screen.SetLineBreak(o.mode);
    screen.WriteBuf(bytes);
    std::cout << (o.json ? brisel::ScreenJson(screen) : brisel::ScreenText(screen));
    return 0;
}
