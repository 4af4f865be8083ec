/*
 * Simulates a board's serial console as a state machine: a boot window, a boot prompt that can
 * start uploads, and a monitor with test commands. Received bytes enter through feed(), which
 * passes them to the running upload or, one by one, to the line editor, whose finished lines run
 * as commands. Replies go to the outbox. Time comes in only as the `now` arguments, so the caller
 * must also call tick() when deadline() passes, or a boot window or silent upload would not end
 * without further input.
 */
#include "board-sim/Board.h"

#include "pty/Control.h"
#include "cli/CommandLine.h"

namespace virelo::sim {

namespace {

constexpr size_t kMaxLine = 4096;
// The largest N for `binary` and `flood`, 2^40 bytes.
constexpr uint64_t kMaxStream = uint64_t{1} << 40;

constexpr std::string_view kMonitorHelp =
    "help            this list\r\n"
    "colors          coloured text with cursor moves\r\n"
    "binary [N]      N bytes (default 256) counting 00..FF and wrapping\r\n"
    "flood N         N bytes of text (lines of 78 characters and CR LF) at full speed\r\n"
    "echo-off        stop echoing what is typed\r\n"
    "echo-on         echo again\r\n";

constexpr std::string_view kBootHelp =
    "load x|x1k|xg|y|yg|z|raw   receive one upload (raw: the bytes, then their\r\n"
    "                          8-bit sum; it waits 30 s for the first byte, then\r\n"
    "                          1 s of silence ends it)\r\n"
    "go                        back to the monitor\r\n";

// A screen test: colours, bold, backgrounds, and the cursor moved about.
std::string colorDemo()
{
    std::string s = "\x1b[2J\x1b[H\x1b[1mColour test\x1b[0m\r\n";
    for (int c = 0; c < 8; ++c)
        s += "\x1b[3" + std::to_string(c) + "m colour " + std::to_string(c);
    // The bold set here stays on through the next loop, because the colour codes do not reset it.
    s += "\x1b[0m\r\n\x1b[1m";
    for (int c = 0; c < 8; ++c)
        s += "\x1b[3" + std::to_string(c) + "m bright " + std::to_string(c);
    s += "\x1b[0m\r\n";
    for (int c = 0; c < 8; ++c)
        s += "\x1b[4" + std::to_string(c) + "m back " + std::to_string(c) + " ";
    s += "\x1b[0m\r\n";
    // Cursor moves: a line written, partly erased from its middle, then marks placed around.
    s += "\x1b[6;1Herased after here:XXXXXXXXXX\x1b[6;19H\x1b[K";
    s += "\x1b[7;10H\x1b[33mat row 7 column 10\x1b[0m";
    // The text before leaves the cursor at row 7, column 28, so this mark starts at row 5, column
    // 33. It is 15 characters long, which puts the next one at row 8, column 28.
    s += "\x1b[2A\x1b[5C\x1b[32m(up 2, right 5)\x1b[0m";
    s += "\x1b[3B\x1b[20D\x1b[36m(down 3, left 20)\x1b[0m";
    s += "\x1b[10;1H\x1b[0m";
    return s;
}

} // namespace

// Accepts a difference of up to 2 % of the board's speed; a board speed of 0 matches any line. At
// 115200 the margin is 2304, so 117504 still matches and 117505 does not.
bool lineSpeedMatches(uint32_t board, uint32_t line)
{
    if (board == 0)
        return true;
    const uint64_t diff = line > board ? line - board : board - line;
    return diff * 50 <= board;
}

Board::Board(BoardOptions options, Outbox& out)
    : options_(std::move(options)), out_(out) {}

Board::~Board() = default;

// Drops a running upload, pending output and the half-typed line, and turns echo back on. With
// `boot` the prompt waits until the window ends or the boot character arrives; without it the
// monitor starts at once.
void Board::reset(BoardClock::time_point now, bool boot)
{
    upload_.reset();
    out_.clear();
    line_.clear();
    afterCr_ = false;
    echo_ = true;
    out_.write(std::string(kBanner) + "\r\n");
    if (boot) {
        state_ = BoardState::BootWindow;
        windowEnd_ = now + options_.bootWindow;
    } else {
        state_ = BoardState::Monitor;
        prompt();
    }
}

// Returns how many bytes were taken. That is fewer than given only when an upload's queue is full,
// and the caller must then offer the rest again.
size_t Board::feed(std::span<const uint8_t> bytes, BoardClock::time_point now)
{
    size_t used = 0;
    while (used < bytes.size()) {
        if (state_ == BoardState::Upload) {
            const size_t n = upload_->feed(bytes.subspan(used), now);
            used += n;
            // Polled after each portion, so that when the upload ends here the loop hands the
            // remaining bytes to the boot prompt.
            if (auto result = upload_->poll(now))
                finishUpload(*result, now);
            else if (n == 0)
                break; // the upload's queue is full
            continue;
        }
        step(bytes[used++], now);
    }
    return used;
}

void Board::step(uint8_t byte, BoardClock::time_point now)
{
    switch (state_) {
    case BoardState::BootWindow:
        // The window may have run out before tick() was called. The tick moves on to the monitor,
        // so the second step() treats the byte as typed there and cannot come back to this case.
        if (now >= windowEnd_) {
            tick(now);
            step(byte, now);
        } else if (byte == options_.bootChar) {
            state_ = BoardState::BootPrompt;
            prompt();
        }
        return;
    case BoardState::BootPrompt:
        // A sender repeats the boot character until it sees the prompt: the extra ones are
        // not the start of a command.
        if (byte == options_.bootChar && line_.empty())
            return;
        lineByte(byte, now);
        return;
    case BoardState::Monitor:
        lineByte(byte, now);
        return;
    case BoardState::Upload:
        return; // feed() hands these to the upload
    }
}

void Board::lineByte(uint8_t byte, BoardClock::time_point now)
{
    const bool lf = byte == '\n';
    // CR already ended the line, so the LF of a CR LF pair must not run a second, empty command.
    // An LF on its own does end a line.
    if (lf && afterCr_) {
        afterCr_ = false;
        return;
    }
    afterCr_ = byte == '\r';
    if (byte == '\r' || lf) {
        if (echo_)
            out_.write("\r\n");
        const std::string line = std::move(line_);
        // A moved-from string has an unspecified value; this makes the next line start empty.
        line_.clear();
        if (state_ == BoardState::Monitor)
            runMonitorCommand(line);
        else
            runBootCommand(line, now);
        return;
    }
    if (echo_)
        out_.write(std::span(&byte, 1));
    if (byte == 0x08 || byte == 0x7F) {
        if (!line_.empty())
            line_.pop_back();
    } else if (line_.size() < kMaxLine) {
        line_.push_back(static_cast<char>(byte));
    }
}

void Board::runMonitorCommand(std::string_view line)
{
    const std::vector<std::string> words = splitWords(line);
    // Gives the fallback when no number was typed, and nothing for extra words, a bad number or
    // one above the limit.
    auto count = [&](uint64_t fallback) -> std::optional<uint64_t> {
        if (words.size() == 1)
            return fallback;
        const auto n = words.size() == 2 ? cli::ParseNumber(words[1]) : std::nullopt;
        // The cast turns a negative number into a huge one, which the limit then rejects.
        if (!n || static_cast<uint64_t>(*n) > kMaxStream)
            return std::nullopt;
        return static_cast<uint64_t>(*n);
    };
    const std::string verb = words.empty() ? std::string() : words[0];
    // An empty line gets a new prompt and no "?".
    if (words.empty()) {
    } else if (verb == "help" && words.size() == 1) {
        out_.write(kMonitorHelp);
    } else if (verb == "colors" && words.size() == 1) {
        out_.write(colorDemo());
    } else if ((verb == "binary" || (verb == "flood" && words.size() == 2)) && count(256)) {
        out_.stream(verb == "binary" ? Stream::Counting : Stream::Text, *count(256));
        out_.write("\r\n");
    } else if (verb == "echo-off" && words.size() == 1) {
        echo_ = false;
    } else if (verb == "echo-on" && words.size() == 1) {
        echo_ = true;
    } else {
        out_.write("?\r\n");
    }
    prompt();
}

void Board::runBootCommand(std::string_view line, BoardClock::time_point now)
{
    const std::vector<std::string> words = splitWords(line);
    if (words.size() == 1 && words[0] == "go") {
        // Set before prompt(), which picks its text by the state.
        state_ = BoardState::Monitor;
        out_.write(std::string(kBanner) + "\r\n");
        prompt();
        return;
    }
    if (words.size() == 2 && words[0] == "load" && isUploadProtocol(words[1])) {
        const UploadSettings settings{.rawSize = options_.rawSize,
                                      .rawStartWait = options_.rawStartWait,
                                      .rawSilence = options_.rawSilence,
                                      .folder = options_.uploadFolder};
        upload_ = startUpload(words[1], settings, out_, now);
        // No prompt here: finishUpload() prints it once the transfer has ended.
        state_ = BoardState::Upload;
        return;
    }
    if (words.size() == 1 && words[0] == "help")
        out_.write(kBootHelp);
    else if (!words.empty())
        out_.write("?\r\n");
    prompt();
}

// `result` is still read after the upload is destroyed, so it must not refer into it; both callers
// pass a local copy.
void Board::finishUpload(const UploadResult& result, BoardClock::time_point now)
{
    // What came right behind a good upload is the next command; after a failed one it is more
    // of the broken transfer.
    const std::vector<uint8_t> unread = result.ok ? upload_->takeUnread() : std::vector<uint8_t>{};
    upload_.reset();
    // The CR that ended the load command may still be remembered, and would swallow an LF typed
    // first after the upload.
    afterCr_ = false;
    state_ = BoardState::BootPrompt;
    out_.write("\r\n" + result.text() + "\r\n");
    prompt();
    // Comes last, so that these bytes meet the boot prompt state and their replies follow the
    // result text. They may start another upload.
    feed(unread, now);
}

void Board::tick(BoardClock::time_point now)
{
    if (state_ == BoardState::BootWindow && now >= windowEnd_) {
        state_ = BoardState::Monitor;
        prompt();
    } else if (state_ == BoardState::Upload) {
        if (auto result = upload_->poll(now))
            finishUpload(*result, now);
    }
}

// The time by which tick() should be called next, or nothing while the board only waits for input.
std::optional<BoardClock::time_point> Board::deadline() const
{
    if (state_ == BoardState::BootWindow)
        return windowEnd_;
    if (state_ == BoardState::Upload)
        return upload_->deadline();
    return std::nullopt;
}

void Board::prompt() { out_.write(state_ == BoardState::Monitor ? kPrompt : kBootPrompt); }

} // namespace virelo::sim
