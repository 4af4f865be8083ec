#pragma once
// The simulated board: a monitor that echoes and answers commands, and a boot loader that takes
// one upload at a time. Plain C++: bytes from the line go in through feed(), timers through
// tick(), everything it sends goes to its Outbox; the line loop (BoardLine) does the I/O.
#include "board-sim/Outbox.h"
#include "board-sim/Upload.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace virelo::sim {

using BoardClock = std::chrono::steady_clock;

struct BoardOptions {
    bool boot = false; // every reset opens the boot window
    uint8_t bootChar = '*';
    std::optional<uint64_t> rawSize; // expected size of a raw upload; else it ends on silence
    std::chrono::milliseconds bootWindow{3000};
    std::chrono::milliseconds rawStartWait{30000}; // for the first byte of a raw upload
    std::chrono::milliseconds rawSilence{1000};
    std::string uploadFolder; // where protocol uploads are received (and deleted again)
};

enum class BoardState {
    Monitor,    // "> " prompt: echo and monitor commands
    BootWindow, // after a reset in boot mode: waiting for the boot character
    BootPrompt, // "BOOT> " prompt: boot loader commands
    Upload,     // receiving one upload
};

inline constexpr std::string_view kBanner = "Virelo board simulator";
inline constexpr std::string_view kPrompt = "> ";
inline constexpr std::string_view kBootPrompt = "BOOT> ";

// Whether a line set to `line` bps carries the bytes of a board running at `board` bps (a UART
// copes with about 2 % difference); a board speed of 0 takes any line.
bool lineSpeedMatches(uint32_t board, uint32_t line);

class Board {
public:
    Board(BoardOptions options, Outbox& out);
    ~Board();
    Board(const Board&) = delete;
    Board& operator=(const Board&) = delete;

    // Power-on or reset: the banner, then the prompt, or the boot window when `boot`.
    void reset(BoardClock::time_point now, bool boot);
    void reset(BoardClock::time_point now) { reset(now, options_.boot); }

    // Bytes from the line; how many were taken (fewer only while an upload's queue is full:
    // offer the rest again later).
    size_t feed(std::span<const uint8_t> bytes, BoardClock::time_point now);
    // Runs what is due: the end of the boot window, the end of an upload.
    void tick(BoardClock::time_point now);
    // When tick() must run next without input, if ever.
    std::optional<BoardClock::time_point> deadline() const;

    BoardState state() const { return state_; }
    bool echo() const { return echo_; }

private:
    void step(uint8_t byte, BoardClock::time_point now);
    void lineByte(uint8_t byte, BoardClock::time_point now);
    void runMonitorCommand(std::string_view line);
    void runBootCommand(std::string_view line, BoardClock::time_point now);
    void finishUpload(const UploadResult& result, BoardClock::time_point now);
    void prompt();

    BoardOptions options_;
    Outbox& out_;
    BoardState state_ = BoardState::Monitor;
    bool echo_ = true;
    bool afterCr_ = false; // a LF right after a CR ends no second line
    std::string line_;
    BoardClock::time_point windowEnd_{};
    std::unique_ptr<Upload> upload_;
};

} // namespace virelo::sim
