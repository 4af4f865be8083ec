// The board's monitor and boot loader, driven byte by byte with a hand-moved clock.
#include "board-sim/Board.h"

#include "transfer/XfCrc.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>
#include <unistd.h>
#include <string>
#include <vector>

namespace {

using namespace virelo::sim;
using namespace std::chrono_literals;

// Runs a Board in the test's own process. Time passes for it only when a test changes `now` or
// hands tick() a later time, so timeouts are checked to the millisecond without waiting.
class BoardFixture : public testing::Test {
protected:
    // May be called again within a test: the old board is replaced, but `out` is shared and lives
    // on.
    void start(const BoardOptions& options = {})
    {
        board = std::make_unique<Board>(options, out);
        board->reset(now);
    }
    // Everything the board has sent since the last look.
    std::string sent()
    {
        std::string text;
        uint8_t buffer[4096];
        for (size_t n; (n = out.take(buffer)) > 0;)
            text.append(reinterpret_cast<const char*>(buffer), n);
        return text;
    }
    // Expects the whole text to be taken in one call, which holds as long as no upload queue is
    // full. The result also contains output that was still waiting from before.
    std::string type(std::string_view text)
    {
        const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
        EXPECT_EQ(board->feed(std::span(bytes, text.size()), now), text.size());
        return sent();
    }

    // Declared before `board`, which keeps a reference to it, so it is destroyed after the board.
    Outbox out;
    std::unique_ptr<Board> board;
    BoardClock::time_point now = BoardClock::now();
};

TEST_F(BoardFixture, GreetsEchoesAndAnswersTheMonitorCommands)
{
    start();
    EXPECT_EQ(sent(), "Virelo board simulator\r\n> ");
    struct Row {
        const char* typed;
        std::string answer;
    };
    std::string counting;
    // The bytes wrap after 255: number 256 is 0 again and the last one, 299, is 43.
    for (int i = 0; i < 300; ++i)
        counting.push_back(static_cast<char>(i & 0xFF));
    // The rows share one board and depend on their order. "echo-off" is itself still echoed, the
    // lines after it are not, and "echo-on" therefore answers with the bare prompt.
    const Row rows[] = {
        {"nonsense\r", "nonsense\r\n?\r\n> "},
        {"\r", "\r\n> "},
        {"binary 3\r", "binary 3\r\n" + std::string("\x00\x01\x02", 3) + "\r\n> "},
        {"binary 300\n", "binary 300\r\n" + counting + "\r\n> "},
        {"binary\r\n", "binary\r\n" + counting.substr(0, 256) + "\r\n> "}, // CR LF ends one line
        {"flood 5\r", "flood 5\r\n !\"#$\r\n> "},
        {"flood\r", "flood\r\n?\r\n> "},
        {"binary x\r", "binary x\r\n?\r\n> "},
        {"helq\x7fp\r", "helq\x7fp\r\n"}, // a deleted character is not part of the command
        {"echo-off\r", "echo-off\r\n> "},
        {"nonsense\r", "?\r\n> "},
        {"echo-on\r", "> "},
        {"x\r", "x\r\n?\r\n> "},
    };
    for (const Row& row : rows) {
        const std::string answer = type(row.typed);
        // The delete character removes the q, so the board runs "help". Its text is long, so only
        // the echo and one command name in it are checked.
        if (std::string_view(row.typed).starts_with("helq"))
            EXPECT_TRUE(answer.starts_with(row.answer) && answer.find("colors") != std::string::npos) << answer;
        else
            EXPECT_EQ(answer, row.answer) << row.typed;
    }
    const std::string colors = type("colors\r");
    EXPECT_NE(colors.find("\x1b[31m"), std::string::npos);
    EXPECT_NE(colors.find("\x1b[H"), std::string::npos);
    EXPECT_NE(colors.find("\x1b[K"), std::string::npos);
    // The attributes are reset before the prompt, so the colors do not run on into what is typed
    // next.
    EXPECT_TRUE(colors.ends_with("\x1b[0m> ")) << colors;
}

TEST_F(BoardFixture, FloodTextIsLinesOfPrintableCharacters)
{
    start();
    sent();
    const std::string flood = type("flood 100000\r");
    // 100000 is 1250 lines of 80, so the text ends with a whole line. Cutting off the echo makes
    // index 0 the start of a line, which the modulo checks below rely on.
    const std::string text = flood.substr(std::string("flood 100000\r\n").size(), 100000);
    ASSERT_EQ(flood.size(), std::string("flood 100000\r\n").size() + 100000 + 4);
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (i % 80 == 78)
            ASSERT_EQ(c, '\r') << i;
        else if (i % 80 == 79)
            ASSERT_EQ(c, '\n') << i;
        else
            ASSERT_TRUE(c >= 0x20 && c < 0x7F) << i;
    }
}

TEST_F(BoardFixture, ResetCutsALongStreamAndGreetsAgain)
{
    start();
    sent();
    // The stream is made only as it is taken.
    const std::string_view command = "binary 1000000000\rabc";
    // Fed directly and not through type(), which would drain the whole stream of a billion bytes.
    // "abc" stays behind as an unfinished command line.
    board->feed(std::span(reinterpret_cast<const uint8_t*>(command.data()), command.size()), now);
    EXPECT_GT(out.queued(), 1000000000u);
    board->reset(now);
    EXPECT_EQ(sent(), "Virelo board simulator\r\n> ");
    EXPECT_EQ(type("\r"), "\r\n> "); // "abc" was forgotten
}

TEST_F(BoardFixture, BootWindowOpensOnTheBootCharacterOnly)
{
    BoardOptions options;
    options.boot = true;
    start(options);
    EXPECT_EQ(sent(), "Virelo board simulator\r\n");
    EXPECT_EQ(board->deadline(), now + 3s);
    EXPECT_EQ(type("help\r"), ""); // not the boot character: ignored in the window
    // The first character opens the prompt and the other two are swallowed. Once a line has begun,
    // as in "x*" below, the same character is ordinary text.
    EXPECT_EQ(type("***"), "BOOT> ");
    EXPECT_EQ(type("*"), ""); // repeated boot characters are no command
    EXPECT_EQ(type("x*\r"), "x*\r\n?\r\nBOOT> ");
    EXPECT_TRUE(type("help\r").find("load x|x1k|xg|y|yg|z|raw") != std::string::npos);
    EXPECT_EQ(type("load q\r"), "load q\r\n?\r\nBOOT> ");
    EXPECT_EQ(type("go\r"), "go\r\nVirelo board simulator\r\n> ");
    EXPECT_EQ(board->state(), BoardState::Monitor);

    // Without the boot character the window closes into the monitor.
    board->reset(now);
    sent();
    // One millisecond before the deadline nothing may happen; at the deadline itself the window
    // closes.
    board->tick(now + 2999ms);
    EXPECT_EQ(sent(), "");
    board->tick(now + 3s);
    EXPECT_EQ(sent(), "> ");
    // Moves the clock up to the last tick, so the next bytes do not arrive earlier than the time
    // the board has already seen.
    now += 3s;
    EXPECT_EQ(type("*\r"), "*\r\n?\r\n> ");
}

TEST_F(BoardFixture, RawUploadChecksItsSumAndSize)
{
    std::vector<uint8_t> data(1000);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i * 7 + 3);
    // The sum covers the 1000 data bytes only; withSum() appends it as byte 1001.
    const uint8_t sum = brisel::Checksum8(data.data(), data.size());
    char crc[9];
    std::snprintf(crc, sizeof crc, "%08x", crc32Of(data));
    auto withSum = [&](uint8_t s) {
        std::string bytes(data.begin(), data.end());
        return bytes + static_cast<char>(s);
    };
    struct Row {
        const char* name;
        std::optional<uint64_t> rawSize;
        std::string upload;
        std::chrono::milliseconds startsAfter; // the sender picks its file first
        std::string result;
    };
    // Without a size the upload ends after 1 s of silence. With one, the board expects the size
    // plus the sum byte: 1000 means 1001 bytes, so 600 are short, and 999 means 1000, so 1001 are
    // too long.
    const Row rows[] = {
        {"good, ended by silence", std::nullopt, withSum(sum), 0ms, std::string("OK 1000 ") + crc},
        {"good, known size", 1000, withSum(sum), 0ms, std::string("OK 1000 ") + crc},
        {"good, begun after 29 s", std::nullopt, withSum(sum), 29s, std::string("OK 1000 ") + crc},
        {"bad sum", std::nullopt, withSum(static_cast<uint8_t>(sum + 1)), 0ms, "NG sum"},
        {"short", 1000, withSum(sum).substr(0, 600), 0ms, "NG short: 600 of 1001 bytes"},
        {"long", 999, withSum(sum), 0ms, "NG too long"},
    };
    for (const Row& row : rows) {
        BoardOptions options;
        options.boot = true;
        options.rawSize = row.rawSize;
        start(options);
        type("*");
        EXPECT_EQ(type("load raw\r"), "load raw\r\n");
        EXPECT_EQ(board->state(), BoardState::Upload);
        // The 29 s lie within the 30 s wait for the first byte, so the tick that follows must not
        // end the upload.
        now += row.startsAfter;
        board->tick(now);
        EXPECT_EQ(sent(), "") << row.name;
        std::string answer = type(row.upload);
        // A board that has given its result already needs no timer. Otherwise the result must come
        // after exactly 1 s of silence, and not at 999 ms.
        if (answer.empty()) {
            board->tick(now + 999ms);
            EXPECT_EQ(sent(), "") << row.name;
            board->tick(now + 1s);
            answer = sent();
        }
        EXPECT_EQ(answer, "\r\n" + row.result + "\r\nBOOT> ") << row.name;
        EXPECT_EQ(board->state(), BoardState::BootPrompt) << row.name;
    }

    // Nothing at all: the boot loader gives up 30 s after the command.
    start(BoardOptions{.boot = true});
    type("*load raw\r");
    EXPECT_EQ(board->deadline(), now + 30s);
    board->tick(now + 29999ms);
    EXPECT_EQ(sent(), "");
    board->tick(now + 30s);
    EXPECT_EQ(sent(), "\r\nNG no data\r\nBOOT> ");
    EXPECT_NE(type("help\r").find("waits 30 s for the first byte"), std::string::npos);
}

// A terminal may send its next command right behind the end of its upload: the engine reads it
// with the end and hands it back, and the boot loader runs it.
TEST_F(BoardFixture, ACommandRightBehindAnUploadIsRun)
{
    // The process number keeps test runs at the same time out of each other's folder.
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("board-test-" + std::to_string(::getpid()));
    BoardOptions options;
    options.boot = true;
    options.uploadFolder = folder.string();
    start(options);
    type("*");
    // Everything the board sends, until `end` below (its engine answers from a thread of its own).
    std::string got = type("load x\r");
    EXPECT_TRUE(got.starts_with("load x\r\n")) << got;
    // Polls for up to 1000 * 10 ms of real time, because the engine's thread needs it. `now` stays
    // the same, so the board's own timers do not run down meanwhile. Output collects in `got`, so
    // text that came early is still found.
    auto until = [&](std::string_view end) {
        for (int i = 0; i < 1000 && got.find(end) == std::string::npos; ++i) {
            std::this_thread::sleep_for(10ms);
            board->tick(now);
            got += sent();
        }
        return got.find(end) != std::string::npos;
    };
    ASSERT_TRUE(until("\x15")); // NAK: checksum blocks
    // An XMODEM block: start byte, block number 1 and its complement 0xfe, then 128 data bytes and
    // their sum. The sum skips the 3 header bytes: 128 * 65 is 8320, which leaves 0x80 modulo 256.
    std::string block = {'\x01', '\x01', '\xfe'};
    block.append(128, 'A');
    block.push_back(static_cast<char>(brisel::Checksum8(reinterpret_cast<const uint8_t*>(block.data()) + 3, 128)));
    // The receiver answers a first EOT with NAK and takes the repeated one.
    got += type(block + "\x04\x04go\r");
    // This banner can only come from "go", so it shows that the bytes behind the upload reached
    // the boot loader.
    ASSERT_TRUE(until("Virelo board simulator\r\n> ")) << got;
    EXPECT_NE(got.find("\r\nOK 128 "), std::string::npos) << got;
    EXPECT_EQ(board->state(), BoardState::Monitor);
    std::filesystem::remove_all(folder);
}

TEST_F(BoardFixture, RawUploadOfTheLargestFileIsTakenOneMoreIsRefused)
{
    for (const uint64_t size : {kRawLimit, kRawLimit + 1}) {
        BoardOptions options;
        options.boot = true;
        start(options);
        type("*load raw\r");
        // Drops the banner, prompt and echo, so the answer below starts with the result.
        sent();
        const std::vector<uint8_t> data(size + 1, 0); // zeros: the sum is 0 as well
        // Even the upload that is one byte too large is taken from the line completely; the
        // refusal comes in the answer.
        EXPECT_EQ(board->feed(data, now), data.size());
        board->tick(now + 1s);
        const std::string answer = sent();
        EXPECT_EQ(answer.substr(0, 4), size == kRawLimit ? "\r\nOK" : "\r\nNG") << answer;
    }
}

TEST(BoardOutbox, StreamsComeOutTheSameWhateverTheChunksAndKeepTheirPlaceAmongText)
{
    for (const Stream kind : {Stream::Counting, Stream::Text}) {
        Outbox out;
        out.write("a");
        out.stream(kind, 100000);
        out.write("b");
        std::string got;
        uint8_t buffer[4096];
        size_t chunk = 1;
        // Asks for 1, 8, 15, 22 and so on, so the pieces end at changing places within the 80-byte
        // lines and the 256-byte count.
        for (size_t n; (n = out.take(std::span(buffer, chunk))) > 0; chunk = chunk % 4093 + 7)
            got.append(reinterpret_cast<const char*>(buffer), n);
        ASSERT_EQ(got.size(), 100002u);
        EXPECT_EQ(got.front(), 'a');
        EXPECT_EQ(got.back(), 'b');
        // The "a" in front shifts the stream by one, so byte i of it is at i + 1.
        for (uint64_t i = 0; i < 100000; ++i)
            ASSERT_EQ(static_cast<uint8_t>(got[i + 1]), streamByte(kind, i)) << i;
    }
}

TEST(BoardLineSpeed, OnlyALineCloseToTheBoardsSpeedIsUnderstood)
{
    struct Row {
        uint32_t board, line;
        bool understood;
    };
    // 2 % of 115200 is 2304, so 117504 and 112896 are the last speeds that still pass, and one
    // further is refused on either side. Speed 0 matches everything only as the board's speed, not
    // as the line's.
    const Row rows[] = {
        {0, 9600, true},
        {115200, 115200, true},
        {115200, 117504, true}, // 2 % off
        {115200, 117505, false},
        {115200, 112896, true},
        {115200, 112895, false},
        {115200, 9600, false},
        {115200, 0, false},
        {9600, 115200, false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(lineSpeedMatches(row.board, row.line), row.understood) << row.board << " " << row.line;
}

} // namespace
