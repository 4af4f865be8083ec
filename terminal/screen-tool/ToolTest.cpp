/*
 * Tests the screen tool from outside: each case runs the built program through the shell and
 * checks its exit status and output. Input travels through a temporary file, so control bytes,
 * nulls and broken UTF-8 reach the tool unchanged. The JSON cases parse the output strictly and
 * compare it with known readings, or with a ScreenBuffer fed the same bytes in this process. Error
 * and help texts are matched in the same captured output.
 */
#include "screen/ScreenBuffer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace {

// The status is the tool's exit code, or -1 if it could not be started or did not exit normally.
// The text holds standard output and standard error together.
struct ToolRun {
    int status;
    std::string out;
};

// Runs the tool with arguments and optional input through the shell; the input goes in a file,
// which is standard input, or in place of @INPUT@ in the arguments.
ToolRun Tool(std::string args, const std::string& input = {})
{
    // The process id keeps test programs running at the same time apart; calls within one process
    // reuse the path in turn.
    const auto dir = std::filesystem::temp_directory_path() / ("brisel-screen-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto script = dir / "script.bin";
    // The temporary stream closes at the end of this statement, so the file is fully written
    // before the tool opens it.
    std::ofstream(script, std::ios::binary) << input;
    // The 7 is the length of "@INPUT@"; only the first occurrence is replaced.
    if (const auto at = args.find("@INPUT@"); at != std::string::npos)
        args.replace(at, 7, "'" + script.string() + "'");
    const std::string cmd = std::string(BRISEL_SCREEN_TOOL) + " " + args + " < '" + script.string() + "' 2>&1";
    ToolRun r{-1, {}};
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p)
        return r;
    std::array<char, 4096> buf{};
    std::size_t n;
    // Reads until end of file before pclose(); otherwise a tool with much output could block on a
    // full pipe.
    while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0)
        r.out.append(buf.data(), n);
    const int st = ::pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    std::filesystem::remove_all(dir);
    return r;
}

TEST(BriselScreenTool, PrintsRowsCursorAndColourRunsAsJson)
{
    // The expected text shows how the parser treats "\033[?25l": the sequence ends at "?", "25l"
    // is printed and the caret stays on. The last row has four bytes in four cells, so the cursor
    // stands at x 5, although the first three read as one character.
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
  "lineBytes": [
    [65,66],
    [50,53,108],
    [230,151,165,128]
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

bool IsStrictUtf8(const QByteArray& bytes)
{
    // Stateless makes a sequence cut off at the end an error rather than something kept for a
    // following call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoder does its work only when its result is converted to a QString, so this variable
    // is needed for hasError() to mean anything.
    const QString text = decoder(bytes);
    return !decoder.hasError();
}

QByteArray RowBytes(const QJsonValue& row)
{
    QByteArray bytes;
    for (const QJsonValueConstRef b : row.toArray()) {
        EXPECT_TRUE(b.isDouble() && b.toInt() >= 0 && b.toInt() <= 255);
        bytes.append(static_cast<char>(b.toInt()));
    }
    return bytes;
}

// Uses EXPECT because ASSERT cannot return from a function with a result. After a parse error the
// object is empty and the callers' comparisons fail as well.
QJsonObject ParseJson(const std::string& out)
{
    const QByteArray bytes = QByteArray::fromStdString(out);
    EXPECT_TRUE(IsStrictUtf8(bytes)) << out;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString() << "\n"
                                                     << out;
    return doc.object();
}

TEST(BriselScreenTool, BytesThatAreNoUtf8StayValidJsonAndKeepTheirValue)
{
    // Each case pairs raw bytes with the reading expected in "lines". The bytes B1 and C2 B1 both
    // read as U+00B1, so only "lineBytes" tells them apart: 177 against 194,177.
    const struct {
        const char* name;
        std::string bytes;
        QString reading;
    } cases[] = {
        {"overlong lead C1", "\xC1\x80", QString::fromUtf16(u"\u00C1\u0080")},
        {"overlong three bytes", "\xE0\x80\x80", QString::fromUtf16(u"\u00E0\u0080\u0080")},
        {"surrogate", "\xED\xA0\x80", QString::fromUtf16(u"\u00ED\u00A0\u0080")},
        {"above U+10FFFF", "\xF4\x90\x80\x80", QString::fromUtf16(u"\u00F4\u0090\u0080\u0080")},
        {"lead F5", "\xF5\x80\x80\x80", QString::fromUtf16(u"\u00F5\u0080\u0080\u0080")},
        {"lone continuation", "\xB1", QString::fromUtf16(u"\u00B1")},
        {"the same character in UTF-8", "\xC2\xB1", QString::fromUtf16(u"\u00B1")},
        {"cut short", "a\xE6\x97", QString::fromUtf16(u"a\u00E6\u0097")},
        {"four bytes", "\xF0\x9F\x98\x80", QString::fromUtf16(u"\U0001F600")},
        {"quote, backslash, DEL", "\"\\\x7F", QString::fromUtf16(u"\"\\\u007F")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Ten columns hold even the longest case, so all its bytes stay in the first row.
        const ToolRun r = Tool("--columns 10 --rows 2 --json", c.bytes);
        ASSERT_EQ(r.status, 0) << r.out;
        const QJsonObject json = ParseJson(r.out);
        EXPECT_EQ(json["lines"].toArray()[0].toString(), c.reading);
        EXPECT_EQ(RowBytes(json["lineBytes"].toArray()[0]), QByteArray::fromStdString(c.bytes));
    }
}

TEST(BriselScreenTool, RandomScreensDecodeBackToTheirBytes)
{
    // The fixed seed repeats the same screens on each run with the same standard library, so a
    // failing round can be run again.
    std::mt19937 random(20261214);
    for (int round = 0; round < 24; ++round) {
        SCOPED_TRACE(round);
        const int columns = std::uniform_int_distribution<int>(2, 100)(random);
        const int rows = std::uniform_int_distribution<int>(2, 40)(random);
        std::string input(std::uniform_int_distribution<std::size_t>(0, 4000)(random), '\0');
        for (char& ch : input) {
            // Out of ten kinds, 0 to 3 give printable ASCII, 4 to 6 bytes from 0x80 up, and 7 to 9
            // any byte at all, including escape and null.
            const int kind = std::uniform_int_distribution<int>(0, 9)(random);
            const int low = kind < 4 ? 0x20 : kind < 7 ? 0x80
                                                       : 0x00;
            const int high = kind < 4 ? 0x7e : 0xff;
            ch = static_cast<char>(std::uniform_int_distribution<int>(low, high)(random));
        }
        const ToolRun r = Tool("--columns " + std::to_string(columns) + " --rows " + std::to_string(rows) + " --json", input);
        ASSERT_EQ(r.status, 0) << r.out;
        const QJsonObject json = ParseJson(r.out);

        // This buffer is the reference: it gets the same size and bytes as the tool, with the size
        // set before anything is written.
        brisel::ScreenBuffer screen(brisel::ScreenBuffer::kResetText, brisel::ScreenBuffer::kResetBack);
        screen.SetColumns(columns);
        screen.SetRows(rows);
        screen.WriteBuf(input);
        const auto lines = screen.ScreenLines();
        const QJsonArray lineBytes = json["lineBytes"].toArray();
        const QJsonArray readings = json["lines"].toArray();
        ASSERT_EQ(lineBytes.size(), static_cast<qsizetype>(lines.size()));
        ASSERT_EQ(readings.size(), static_cast<qsizetype>(lines.size()));
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const QByteArray row = QByteArray::fromStdString(lines[i]);
            EXPECT_EQ(RowBytes(lineBytes[static_cast<qsizetype>(i)]), row) << "row " << i + 1;
            // Rows that are not entirely UTF-8 mix characters and escaped bytes, so for them only
            // the exact bytes above are compared.
            if (IsStrictUtf8(row)) {
                EXPECT_EQ(readings[static_cast<qsizetype>(i)].toString(), QString::fromUtf8(row)) << "row " << i + 1;
            }
        }
    }
}

TEST(BriselScreenTool, StandardInputAndAFileGiveTheSameScreen)
{
    // More than one read block, ending mid-line.
    std::string input;
    // Adds lines until the input reaches 3 MiB (3,145,728 bytes), with the colour digit cycling
    // from 0 to 7.
    for (int i = 0; input.size() < (3u << 20); ++i)
        input += "\033[3" + std::to_string(i % 8) + "mline " + std::to_string(i) + "\r\n";
    input += "tail\xB1";
    const ToolRun fromStdin = Tool("--json", input);
    const ToolRun fromFile = Tool("--json @INPUT@", input);
    ASSERT_EQ(fromStdin.status, 0) << fromStdin.out;
    EXPECT_EQ(fromFile.out, fromStdin.out);
    // The final byte has no newline after it, so finding it escaped here shows that the end of the
    // input was processed too.
    EXPECT_NE(fromStdin.out.find("\"tail\\u00b1\""), std::string::npos) << fromStdin.out;
}

TEST(BriselScreenTool, PrintsRowsCursorAndColourRunsAsText)
{
    // With "-l lf" a bare newline also returns to column 1, so "cd" starts row 2 and leaves the
    // cursor at 3,2. Bold is switched on after the last character, so it shows in the colours line
    // but changes no run.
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
    // The list covers sizes out of range, values that do not parse, an unknown option, two file
    // names, a path that does not exist and a directory. Each must end with status 2 and a message
    // carrying the tool's name.
    for (const char* args : {"--columns 1", "--rows 513", "--columns x", "--line-break crcr",
                             "--text-color 12345", "--bogus", "a b", "/nonexistent/file", "/"}) {
        const ToolRun r = Tool(args);
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_NE(r.out.find("brisel-screen: "), std::string::npos) << args << ": " << r.out;
    }
}

TEST(BriselScreenTool, ExplainsItselfWithHelp)
{
    // Help counts as success, so the status is 0 here, unlike the rejected command lines above.
    const ToolRun r = Tool("--help");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("Usage: brisel-screen"), std::string::npos);
}

} // namespace
