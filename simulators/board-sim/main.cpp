// board-sim: a simulated board with a serial monitor and a boot loader behind a pty registered
// as a COM port.
#include "board-sim/Board.h"
#include "cli/CommandLine.h"
#include "pty/Control.h"
#include "pty/PtyLine.h"

#include "serial/PortMap.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

using namespace virelo::sim;
namespace fs = std::filesystem;

// The limits quoted in this text are typed by hand and live in code elsewhere: 210 in main(), 50
// ms in kSettleTime, 524288 in kRawLimit, and the raw upload's 30 s and 1 s in the defaults of
// UploadSettings. A change there needs the same change here.
constexpr const char* kHelp = R"(usage: board-sim [options]

Simulates a small board on a serial line: a pty entered in the ports folder as a COM port.
It prints a banner line "Virelo board simulator" and the prompt "> " at start and after each
reset, echoes every byte it receives and runs a command on CR or LF (CR LF counts once):
  help            lists the commands
  colors          coloured text with cursor moves (ESC [ ... m, H, K, J, A-D)
  binary [N]      N bytes (default 256) counting 0x00..0xFF and wrapping, then CR LF
  flood N         N bytes of text (lines of 78 printable characters and CR LF) as fast
                  as the pty takes them, then CR LF
  echo-off / echo-on
Anything else gets a "?" line and the prompt. Output waits while no program has the port open
and for 50 ms after one opens it (while it sets the line up), so the first banner reaches it.

Boot loader mode (--boot, or the controls reset/boot): for 3 s after the reset (the banner) it
watches for the boot character; on it, it prints "BOOT> " (repeated boot characters at the
start of a line are ignored) and accepts:
  load x|x1k|xg|y|yg|z|raw   receive one upload: XMODEM (checksum or CRC, as the sender
                             chooses), XMODEM-1K, XMODEM-G, YMODEM, YMODEM-G, ZMODEM, or raw:
                             the file's bytes followed by their sum modulo 256; it waits 30 s
                             for the first byte (time to pick the file), then 1 s of silence
                             (or the --raw-size) ends the upload
  go                         back to the monitor (banner and prompt)
After an upload it prints "OK <bytes> <crc32>" (the CRC-32 of zlib as 8 lower-case hex
digits; X/XMODEM-1K/G count the padded last block) or "NG <reason>", then "BOOT> ".

  --com N          register as COM<N> (default: the first free number from 210)
  --baud B         the board's line speed: bytes sent at another speed (more than 2 % off)
                   are lost, and what it sends arrives as garbage (default: any speed)
  --boot           every reset, the first start included, opens the boot window
  --boot-char C    the boot character (default '*'); one character or 0x.. hex
  --raw-size N     the size of a raw upload (then N + 1 bytes end it; default: 1 s of
                   silence after the first byte ends it); at most 524288
  --help           show this text
  --version        show the version

Standard output: "COM<n> <pty path>", then "ready". From then on board-sim reads run-time
controls on standard input, one per line, each answered with "ok" or "error: <reason>":
  unplug           closes the pty and removes the COM entry (a pulled USB adapter)
  replug           a new pty entered under the same COM name
  reset            resets the board (the banner again; the boot window with --boot)
  boot             resets the board into the boot window
The end of standard input does not stop board-sim; SIGINT, SIGTERM or SIGHUP do.
Ports folder: $VIRELO_PORTS_DIR, else ~/.config/Virelo/ports.
)";

int usageError(const std::string& text)
{
    return virelo::cli::UsageError("board-sim", text, "(see board-sim --help)\n");
}

// The pty served: reads go to the board, the board's output goes out as the pty takes it.
class BoardLine {
public:
    // Keeps references only, so the board, the outbox and the line must outlive this object.
    BoardLine(Board& board, Outbox& out, PtyLine& line, uint32_t baud)
        : board_(board), out_(out), line_(line), baud_(baud)
    {
    }

    // Runs inside run(), between poll() and the reading of the pty, on the loop's own thread. That
    // is why it may clear pending_ and unsent_ without a lock.
    std::string control(ControlWords words)
    {
        // Also guards words[0] below: an empty list must not get past this test.
        if (words.size() != 1)
            return errorAnswer(words.size() > 1 ? words[0] + " takes no arguments" : "empty control");
        const std::string& verb = words[0];
        if (verb == "reset" || verb == "boot") {
            unsent_.clear(); // a reset cuts what the board was sending
            // With --boot a plain "reset" opens the boot window too; without it only "boot" does.
            board_.reset(BoardClock::now(), verb == "boot" || bootDefault_);
            return "ok";
        }
        if (verb == "unplug") {
            if (!line_.unplug())
                return errorAnswer("the port is unplugged already");
            // Input the board had not taken yet goes with the old pty. Output still in out_ is
            // dropped by send(), which run() also calls while the line is unplugged.
            pending_.clear();
            unsent_.clear();
            return "ok";
        }
        if (verb == "replug") {
            std::string error;
            return line_.replug(&error) ? "ok" : errorAnswer(error);
        }
        return errorAnswer("unknown control \"" + verb + "\"");
    }

    // Each pass works out what to wait for, polls, then handles controls, line events, input,
    // timers and output in that order. It returns once a stop is requested or poll() fails for a
    // reason other than a signal.
    void run(int stopFd, ControlInput& controls)
    {
        std::vector<uint8_t> buffer(64 * 1024);
        while (!stopRequested()) {
            short masterEvents = 0;
            const bool settling = BoardClock::now() < settleUntil_;
            // No new input is read while the board still has some to take. The rest stays in the
            // pty, so pending_ cannot grow without bound when an upload is slow.
            if (pending_.empty())
                masterEvents |= POLLIN;
            // During the settling time POLLOUT is not asked for. A pty with room would otherwise
            // end every poll() at once and the loop would spin for those 50 ms.
            if ((!out_.empty() || !unsent_.empty()) && !settling)
                masterEvents |= POLLOUT;
            int timeout = -1;
            if (const auto due = board_.deadline()) {
                // Rounded up, because 0.4 ms left would otherwise become a timeout of 0 and the
                // loop would spin until the deadline. The clamp turns an overdue deadline into 0,
                // since poll() takes a negative timeout as "wait forever", and a distant one into
                // a minute, after which it is worked out again.
                const auto left = std::chrono::ceil<std::chrono::milliseconds>(*due - BoardClock::now()).count();
                timeout = static_cast<int>(std::clamp<long long>(left, 0, 60000));
            }
            // -1 means no limit, so a plain minimum would be wrong: -1 with 10 gives 10, and 300
            // with 10 gives 10.
            auto shorten = [&](int ms) { timeout = timeout < 0 ? ms : std::min(timeout, ms); };
            if (!pending_.empty())
                shorten(10); // an upload's queue was full: offer the rest again soon
            if (const auto idle = line_.idleLimit())
                shorten(static_cast<int>(idle->count()));
            if (settling)
                shorten(static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(settleUntil_ - BoardClock::now()).count()));
            const PtyLine::PollFds lineFds = line_.pollFds(masterEvents);
            // The order matters below: entry 1 is the controls and entries 2 to 4 go back to
            // afterPoll(). Entry 0 is never looked at; it only ends the wait, and the loop
            // condition then sees the stop.
            pollfd fds[5] = {{stopFd, POLLIN, 0}, {controls.fd(), POLLIN, 0}, lineFds[0], lineFds[1], lineFds[2]};
            if (poll(fds, 5, timeout) < 0 && errno != EINTR)
                break;
            if (fds[1].revents)
                controls.readAvailable([&](ControlWords words) { return control(words); });
            const PtyLine::Events events = line_.afterPoll({fds[2], fds[3], fds[4]});
            if (events.opened) {
                // A program has just opened the port: what waited for it goes out once the
                // program has set the line up (which may flush the input).
                settleUntil_ = BoardClock::now() + kSettleTime;
            }
            // The time is checked again because the opening may have been noticed only in this
            // pass, after POLLOUT was asked for. Without it the banner would go out before the
            // program has set the line up.
            const bool writable = events.writable && BoardClock::now() >= settleUntil_;
            if (events.readable) {
                const ssize_t n = ::read(line_.master(), buffer.data(), buffer.size());
                // Bytes sent at the wrong speed are still read, so that they leave the pty, but
                // are then dropped.
                if (n > 0 && understood())
                    pending_.insert(pending_.end(), buffer.begin(), buffer.begin() + n);
            }
            const BoardClock::time_point now = BoardClock::now();
            if (!pending_.empty()) {
                // The board may take fewer bytes than offered. What is left keeps its order in
                // pending_ and is offered again within about 10 ms.
                const size_t used = board_.feed(pending_, now);
                pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(used));
            }
            // Runs on every pass, with or without input, because a wait may have ended just for
            // the board's deadline.
            board_.tick(now);
            if (writable || !line_.plugged())
                send();
        }
    }

    // Affects only later "reset" controls. The first reset in main() goes straight to the board
    // and does not pass through control().
    void setBootDefault(bool boot) { bootDefault_ = boot; }

private:
    // Whether the program on the other side talks at the board's speed.
    bool understood() const { return lineSpeedMatches(baud_, line_.pty().lineSpeed()); }

    // Sends while the pty takes it, up to a limit per turn of the loop, so that input,
    // controls and timers have their turn during a long stream; what the pty does not take now
    // waits in unsent_.
    void send()
    {
        if (!line_.plugged()) {
            out_.clear(); // said to nobody
            unsent_.clear();
            return;
        }
        // The limit is tested between writes, so a turn may exceed it by part of a chunk. With
        // full 64 KiB writes it ends after 16 of them.
        for (size_t sent = 0; sent < kSendPerTurn;) {
            if (unsent_.empty()) {
                unsent_.resize(kChunk);
                // take() fills the whole chunk first, then the vector shrinks to the number of
                // bytes it really gave.
                unsent_.resize(out_.take(unsent_));
                // Garbling happens once, as the bytes leave the outbox: 0x41 becomes 0xE4. Done at
                // each write instead, a second attempt at leftover bytes would turn them back into
                // the original text.
                if (!understood())
                    for (uint8_t& b : unsent_)
                        b ^= 0xA5;
                if (unsent_.empty())
                    return;
            }
            const ssize_t n = ::write(line_.master(), unsent_.data(), unsent_.size());
            // Nothing is lost here: the bytes stay in unsent_ for a later turn.
            if (n <= 0)
                return;
            unsent_.erase(unsent_.begin(), unsent_.begin() + n);
            sent += static_cast<size_t>(n);
        }
    }

    static constexpr size_t kChunk = 64 * 1024;
    static constexpr size_t kSendPerTurn = 1024 * 1024;

    Board& board_;
    Outbox& out_;
    PtyLine& line_;
    uint32_t baud_;
    // Starts at the clock's epoch, so the line does not count as settling before a program first
    // opens it.
    BoardClock::time_point settleUntil_{};
    static constexpr std::chrono::milliseconds kSettleTime{50};
    bool bootDefault_ = false;
    // Read from the pty but not yet taken by the board.
    std::vector<uint8_t> pending_;
    // Already out of the outbox, and garbled if need be, but not yet written. out_ may be empty
    // while this is not, so run() tests both.
    std::vector<uint8_t> unsent_;
};

} // namespace

int main(int argc, char** argv)
{
    BoardOptions options;
    std::optional<int> com;
    // Stays 0 without --baud, which stands for any speed.
    uint32_t baud = 0;
    using virelo::cli::ParseNumber;
    using virelo::cli::Value;
    virelo::cli::TRules rules;
    rules.options = {
        Value({"--com"}, comOption(com), "needs a number from 1 to 255"),
        Value(
            {"--baud"}, [&](const std::string& v, std::string&) {
                const auto n = ParseNumber(v);
                baud = static_cast<uint32_t>(n.value_or(0));
                return n && *n >= 50 && *n <= 20000000;
            },
            "needs a line speed from 50 to 20000000"),
        virelo::cli::Flag({"--boot"}, [&] { options.boot = true; }),
        Value(
            {"--boot-char"}, [&](const std::string& v, std::string&) {
                // A single character is taken as itself, even a digit: "7" gives 0x37, while
                // "0x07" gives 7.
                const auto n = v.size() > 1 ? ParseNumber(v) : std::nullopt;
                if (v.size() == 1)
                    options.bootChar = static_cast<uint8_t>(v[0]);
                else if (n && *n <= 0xFF)
                    options.bootChar = static_cast<uint8_t>(*n);
                else
                    return false;
                return true;
            },
            "needs one character or a byte as 0x.."),
        Value(
            {"--raw-size"}, [&](const std::string& v, std::string&) {
                const auto n = ParseNumber(v);
                // The test for less than 1 comes before the cast, which would turn a negative
                // number into a huge one.
                if (!n || *n < 1 || static_cast<uint64_t>(*n) > kRawLimit)
                    return false;
                options.rawSize = static_cast<uint64_t>(*n);
                return true;
            },
            "needs a size from 1 to " + std::to_string(kRawLimit)),
    };
    rules.unknown = [](const std::string& a) { return "unknown option \"" + a + "\""; };
    std::string error;
    switch (virelo::cli::Parse(std::vector<std::string>(argv + 1, argv + argc), rules, error)) {
    case virelo::cli::TParse::Help: std::fputs(kHelp, stdout); return 0;
    case virelo::cli::TParse::Version: virelo::cli::PrintVersion("board-sim"); return 0;
    case virelo::cli::TParse::Error: return usageError(error);
    case virelo::cli::TParse::Run: break;
    }

    com = chooseComNumber(com, 210, &error);
    if (!com)
        return usageError(error);
    // A writable array, because mkdtemp() puts the real name in place of the X's. From here on
    // every return has to remove the folder.
    char folder[] = "/tmp/board-sim-XXXXXX";
    if (!mkdtemp(folder)) {
        std::fprintf(stderr, "board-sim: cannot create a folder for uploads\n");
        return 1;
    }
    options.uploadFolder = folder;
    PtyLine line;
    if (!line.open(&error) || !line.registerComPort(*com, &error)) {
        std::fprintf(stderr, "board-sim: %s\n", error.c_str());
        std::error_code ec;
        fs::remove_all(folder, ec);
        return 1;
    }
    const int stopFd = installStopSignals();
    {
        // These objects live in a block of their own, so they are destroyed before the line is
        // closed and the folder removed. An upload still running may wake the line or use its
        // files until the board is gone. The outbox is declared before the board for the same
        // reason.
        Outbox out([&line] { line.wake(); });
        Board board(options, out);
        BoardLine served(board, out, line, baud);
        served.setBootDefault(options.boot);
        // Both lines are printed before the first reset, so whoever started the program can learn
        // the port's name from them before the banner is queued.
        std::printf("%s %s\n", virelo::comName(*com).c_str(), line.pty().devicePath().c_str());
        printLine("ready");
        board.reset(BoardClock::now());
        ControlInput controls(STDIN_FILENO);
        served.run(stopFd, controls);
    }
    line.close();
    std::error_code ec;
    fs::remove_all(folder, ec);
    return 0;
}
