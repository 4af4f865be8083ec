#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

struct ToolRun {
    int status;
    std::string out;
};

// Runs the tool with arguments and optional input through the shell; the input goes in a file.
ToolRun Tool(const std::string& args, const std::string& input = {})
{
    const auto dir = std::filesystem::temp_directory_path() /
                     ("brisel-screen-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto script = dir / "script.bin";
    std::ofstream(script, std::ios::binary) << input;
    const std::string cmd = std::string(BRISEL_SCREEN_TOOL) + " " + args + " < '" + script.string() + "' 2>&1";
    ToolRun r{-1, {}};
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p)
        return r;
    std::array<char, 4096> buf{};
    std::size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0)
        r.out.append(buf.data(), n);
    const int st = ::pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    std::filesystem::remove_all(dir);
    return r;
}

TEST(BriselScreenTool, PrintsRowsCursorAndColourRunsAsJson)
{
    const ToolRun r = Tool("--columns 6 --rows 3 --json", "\033[1;31mAB\033[m\r\n\033[?25l\r\n\xe6\x97\xa5\x80");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, R"({
  "columns": 6,
  "rows": 3,
  "cursor": {"x": 5, "y": 3},
  "caret": true,
  "bold": false,
  "textColor": "#c0c0c0",
  "backColor": "#000000",
  "lines": [
    "AB",
    "25l",
    "日\u0080"
  ],
  "runs": [
    {"row": 1, "from": 1, "to": 2, "text": "#ff0000", "back": "#000000"},
    {"row": 1, "from": 3, "to": 6, "text": "#c0c0c0", "back": "#000000"},
    {"row": 2, "from": 1, "to": 6, "text": "#c0c0c0", "back": "#000000"},
    {"row": 3, "from": 1, "to": 6, "text": "#c0c0c0", "back": "#000000"}
  ]
}
)");
}

TEST(BriselScreenTool, PrintsRowsCursorAndColourRunsAsText)
{
    const ToolRun r = Tool("-c 4 -r 2 -l lf --text-color ffffff", "ab\ncd\033[1m");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out,
              "  1|ab\n"
              "  2|cd\n"
              "cursor 3,2 caret on\n"
              "colours #ffffff on #000000 bold\n"
              "run 1:1-4 #ffffff on #000000\n"
              "run 2:1-4 #ffffff on #000000\n");
}

TEST(BriselScreenTool, RejectsBadCommandLines)
{
    for (const char* args : {"--columns 1", "--rows 513", "--columns x", "--line-break crcr",
                             "--text-color 12345", "--bogus", "a b", "/nonexistent/file"}) {
        const ToolRun r = Tool(args);
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_NE(r.out.find("brisel-screen: "), std::string::npos) << args << ": " << r.out;
    }
}

TEST(BriselScreenTool, ExplainsItselfWithHelp)
{
    const ToolRun r = Tool("--help");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("Usage: brisel-screen"), std::string::npos);
}

}  // namespace
