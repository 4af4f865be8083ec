// board-sim as a separate process, reached through its COM name like a board on an adapter.
#include "serial/PortMap.h"
#include "serial/SerialPort.h"
#include "pty/SimProcess.h"
#include "transfer/XfXYModem.h"
#include "transfer/XfZModem.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <random>
#include <regex>
#include <sys/socket.h>
#include <thread>
#include <utility>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using virelo::sim::SimProcess;

// Reads the board's port on a thread of its own: everything goes into a transcript, and once
// the load command's echo has passed, also to the sender (an engine or an lrzsz program).
class PortReader {
public:
    using Sink = std::function<void(const uint8_t*, size_t)>;

    // `start` is text the caller has already read from the port. It opens the transcript, so
    // nothing received before the thread began is lost.
    explicit PortReader(virelo::SerialPort& port, std::string start)
        : port_(port), transcript_(std::move(start))
    {
        thread_ = std::thread([this] { run(); });
    }
    // The thread sees the cleared flag after its current read, which waits 20 ms at most when the
    // line is silent. Then the join returns.
    ~PortReader()
    {
        running_ = false;
        thread_.join();
    }
    // Bytes after the first `marker` from now on go to `sink` as well.
    void forwardAfter(const std::string& marker, Sink sink)
    {
        std::lock_guard lock(mutex_);
        marker_ = marker;
        // Searches for the marker and the result begin here, past the output of earlier uploads.
        // The upload test types "load x" in several rows, and without this the old echo and the
        // old result would match again.
        from_ = transcript_.size();
        sink_ = std::move(sink);
        forwarding_ = false;
        deliverLocked(transcript_.size());
    }
    void stopForwarding()
    {
        // Delivery holds the same mutex, so once this returns the sink is neither running nor
        // called again. Only then may the caller destroy what the sink refers to. A sink must not
        // call back into the reader, as the mutex is not recursive.
        std::lock_guard lock(mutex_);
        sink_ = nullptr;
    }
    // The upload's result line once "<result>\r\nBOOT> " has come (empty after 60 s).
    std::string result()
    {
        // Group 1 is the result line without its CR LF: "\r\nOK 1000 0badcafe\r\nBOOT> " gives "OK
        // 1000 0badcafe". Asking for the prompt as well means the line is complete and the board
        // is ready for the next command.
        static const std::regex line("\r\n((OK|NG) [^\r]*)\r\nBOOT> ");
        std::unique_lock lock(mutex_);
        std::smatch match;
        auto found = [&] {
            // `match` points into this local copy, so the text must be copied out with str()
            // before the lambda returns.
            const std::string since = transcript_.substr(from_);
            return std::regex_search(since, match, line) ? match[1].str() : std::string();
        };
        std::string text;
        // The wait releases the mutex, so run() can append, and it searches again after each
        // notification. On a timeout `text` stays empty and the caller's comparison fails.
        changed_.wait_for(lock, std::chrono::seconds(60), [&] { return !(text = found()).empty(); });
        return text;
    }

private:
    void run()
    {
        uint8_t buffer[65536];
        while (running_) {
            // The port is read without the mutex, so a silent line does not hold up forwardAfter()
            // or result(). The short timeout is what lets the loop notice `running_`.
            const long n = port_.read(buffer, sizeof buffer, 20);
            if (n <= 0)
                continue;
            std::lock_guard lock(mutex_);
            const size_t before = transcript_.size();
            transcript_.append(reinterpret_cast<const char*>(buffer), static_cast<size_t>(n));
            deliverLocked(before);
            changed_.notify_all();
        }
    }
    // The caller holds `mutex_`. Until the marker is found, the search starts at `from_` again and
    // not at the new bytes, so a marker split over two reads is still seen. An 8-character marker
    // found at 100 makes delivery start at 108; later calls pass on just the bytes from `newFrom`.
    void deliverLocked(size_t newFrom)
    {
        if (!sink_)
            return;
        if (!forwarding_) {
            const size_t at = transcript_.find(marker_, from_);
            if (at == std::string::npos)
                return;
            forwarding_ = true;
            newFrom = at + marker_.size();
        }
        if (newFrom < transcript_.size())
            sink_(reinterpret_cast<const uint8_t*>(transcript_.data()) + newFrom, transcript_.size() - newFrom);
    }

    virelo::SerialPort& port_;
    std::atomic<bool> running_{true};
    std::mutex mutex_;
    std::condition_variable changed_;
    std::string transcript_;
    std::string marker_;
    // Index into the transcript where the current upload begins, used by the marker search and by
    // result().
    size_t from_ = 0;
    bool forwarding_ = false;
    Sink sink_;
    std::thread thread_;
};

// One of our engines sending through the port.
class EngineSender : public brisel::TXfLink {
public:
    // Picks the engine by the first letter; a name that starts with neither x nor y gets ZMODEM.
    // Execute() comes last because the engine needs its link, mode and timeout by then, and it
    // sends through this object's Write().
    EngineSender(virelo::SerialPort& port, const std::string& protocol, const std::string& file)
        : port_(port)
    {
        if (protocol.starts_with("x")) {
            auto x = std::make_unique<brisel::TXfXModem>();
            x->FileName = file;
            x->Protocol = protocol == "x1k" ? brisel::TXfXProtocol::XModem1K
                : protocol == "xg"          ? brisel::TXfXProtocol::XModemG
                                            : brisel::TXfXProtocol::XModem;
            engine_ = std::move(x);
        } else if (protocol.starts_with("y")) {
            auto y = std::make_unique<brisel::TXfYModem>();
            y->Files = {file};
            y->Protocol = protocol == "yg" ? brisel::TXfYProtocol::YModemG : brisel::TXfYProtocol::YModem;
            engine_ = std::move(y);
        } else {
            auto z = std::make_unique<brisel::TXfZModem>();
            z->Files = {file};
            engine_ = std::move(z);
        }
        engine_->Comm = this;
        engine_->Mode = brisel::TXfTransferMode::tmUpload;
        engine_->Timeout = 5000;
        engine_->Execute();
    }
    // DataReceived() may take only part of the bytes, so the rest is offered again after waiting
    // for room. The rest is dropped only when there is no room and the engine is no longer active;
    // otherwise an ended engine would keep the reader thread in this loop.
    void take(const uint8_t* data, size_t size)
    {
        while (size > 0) {
            const size_t n = engine_->DataReceived(data, size);
            data += n;
            size -= n;
            if (size > 0 && !engine_->WaitForRoom(100) && !engine_->IsActive())
                return;
        }
    }
    int32_t finish()
    {
        engine_->WaitForEnd(60000);
        return engine_->ExitCode();
    }

    void Write(const uint8_t* data, size_t size) override { port_.write(data, size); }
    // The engine gets its input through take(). Purging the port here would take bytes out of
    // PortReader's transcript, where the result line is looked for.
    void PurgeInput() override {}
    void PurgeOutput() override {}
    // A negative count becomes 0, as a cast of -1 to size_t would report a huge queue.
    size_t OutputQueued() override { return static_cast<size_t>(std::max(port_.outputQueued(), 0)); }

private:
    virelo::SerialPort& port_;
    std::unique_ptr<brisel::TXfProtocol> engine_;
};

// An lrzsz program sending through the port; it talks over a socket pair, relayed here.
class LrzszSender {
public:
    LrzszSender(virelo::SerialPort& port, const std::string& command)
        : port_(port)
    {
        // Both ends close on exec, but the copies made by adddup2 do not carry the flag. The
        // program therefore keeps its end only as stdin and stdout and does not inherit ours.
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair_) != 0)
            throw std::runtime_error("socketpair");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pair_[1], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, pair_[1], STDOUT_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        const char* argv[] = {"sh", "-c", command.c_str(), nullptr};
        // posix_spawnp returns an error number and not -1. After a failure `pid_` is -1, which
        // tells the destructor there is no process to kill.
        if (posix_spawnp(&pid_, "sh", &actions, nullptr, const_cast<char**>(argv), environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        // Our copy of the program's end must go, or the relay's read would not see the end of the
        // stream when the program exits.
        close(pair_[1]);
        relay_ = std::thread([this] {
            char buffer[65536];
            ssize_t n;
            while ((n = ::read(pair_[0], buffer, sizeof buffer)) > 0)
                port_.write(buffer, static_cast<size_t>(n));
        });
    }
    // A program that finish() has not collected is killed and reaped. The shutdown then wakes the
    // relay from its read, and the descriptor is closed only after the join, so the thread cannot
    // read from a number that has been given to another file.
    ~LrzszSender()
    {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        shutdown(pair_[0], SHUT_RDWR);
        relay_.join();
        close(pair_[0]);
    }
    // The program may have exited already. MSG_NOSIGNAL turns the SIGPIPE that would end the test
    // process into an error, which is ignored here; the exit status and the board's result decide
    // the test.
    void take(const uint8_t* data, size_t size) { [[maybe_unused]] const ssize_t n = ::send(pair_[0], data, size, MSG_NOSIGNAL); }
    // Blocks until the program ends and returns its exit status, or -1 if a signal ended it.
    // Clearing `pid_` keeps the destructor from killing a process number that may be in use again.
    int finish()
    {
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    virelo::SerialPort& port_;
    int pair_[2] = {-1, -1};
    pid_t pid_ = -1;
    std::thread relay_;
};

// Eight lower-case digits with leading zeros, so 0x1a2b becomes "00001a2b", as in the board's
// result line. The ninth byte of the buffer is the terminator.
std::string crcText(const std::vector<uint8_t>& data)
{
    char text[9];
    std::snprintf(text, sizeof text, "%08lx", crc32(0, data.data(), static_cast<uInt>(data.size())));
    return text;
}

// The same seed gives the same bytes in every run, since the standard fixes the sequence of
// mt19937, so a failure can be repeated.
std::vector<uint8_t> randomBytes(size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<uint8_t> data(size);
    for (uint8_t& b : data)
        b = static_cast<uint8_t>(random());
    return data;
}


// Each test gets its own folder for port links and its own board process. The variable that names
// the folder is set in SetUp(), before a test starts a board or resolves a port name.
class BoardSimTool : public testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name over the X characters, so this has to be an array and not
        // a pointer to a literal.
        char pattern[] = "/tmp/board-sim-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        setenv("VIRELO_PORTS_DIR", dir.c_str(), 1);
    }
    void TearDown() override
    {
        // With the error code, a failed removal does not throw. The fixture's members are
        // destroyed only after TearDown(), so a board that is still running may be using the
        // folder now.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    // Starts board-sim and opens its port at 115200 bps.
    void startAndOpen(std::vector<std::string> args)
    {
        ASSERT_TRUE(board.start(BOARD_SIM_PATH, std::move(args)));
        const std::string first = board.line();
        ASSERT_EQ(first.rfind("COM", 0), 0u) << first;
        // The port name is the part before the first space: a line that starts with "COM211 "
        // gives "COM211".
        com = first.substr(0, first.find(' '));
        ASSERT_TRUE(board.ready());
        open();
    }
    void open()
    {
        virelo::LineSettings settings;
        settings.baudRate = 115200;
        ASSERT_TRUE(port.open(virelo::resolvePortName(com), settings)) << port.lastError();
    }
    void type(const std::string& text) { ASSERT_EQ(port.write(text.data(), text.size()), static_cast<long>(text.size())); }
    // Everything received until `end` has arrived (or the line fails or stays silent for 20 s).
    std::string readUntil(const std::string& end)
    {
        // Bytes behind `end` stay in `received` for the next call: with "a> b" and the end "> "
        // the caller gets "a> " and "b" is kept. On a failure or timeout all that came is returned
        // and the store is emptied, so the failed comparison shows it.
        char buffer[65536];
        size_t found;
        while ((found = received.find(end)) == std::string::npos) {
            const long n = port.read(buffer, sizeof buffer, 20000);
            if (n <= 0)
                return std::exchange(received, std::string());
            received.append(buffer, static_cast<size_t>(n));
        }
        std::string text = received.substr(0, found + end.size());
        received.erase(0, found + end.size());
        return text;
    }

    // Starts board-sim in boot mode and brings it to its "BOOT> " prompt.
    void startAtBootPrompt(std::vector<std::string> args)
    {
        args.push_back("--boot");
        startAndOpen(std::move(args));
        ASSERT_EQ(readUntil("\r\n"), "Virelo board simulator\r\n");
        type("*");
        // The boot character is not echoed, so the prompt is the whole answer.
        ASSERT_EQ(readUntil("BOOT> "), "BOOT> ");
    }
    fs::path writeFile(const std::string& name, const std::vector<uint8_t>& data)
    {
        fs::path path = dir / name;
        // The temporary stream is closed at the end of this statement, so the file is complete on
        // disk before a sender opens it.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
        return path;
    }

    fs::path dir;
    SimProcess board;
    std::string com;
    virelo::SerialPort port;
    std::string received;
};


TEST_F(BoardSimTool, GreetsTheFirstProgramThatOpensThePortAndAnswersIt)
{
    startAndOpen({"--com", "211"});
    EXPECT_EQ(com, "COM211");
    EXPECT_EQ(readUntil("> "), "Virelo board simulator\r\n> ");
    type("binary 16\r");
    // The explicit length 16 is needed because the bytes begin with a zero, which would end a
    // plain literal at once.
    EXPECT_EQ(readUntil("\r\n> "), "binary 16\r\n" + std::string("\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f", 16) + "\r\n> ");
    type("what\n");
    EXPECT_EQ(readUntil("> "), "what\r\n?\r\n> ");

    // A flood bigger than any pty buffer arrives whole and in order.
    constexpr size_t kFlood = 80 * 40000; // whole lines
    type("flood " + std::to_string(kFlood) + "\r");
    const std::string flood = readUntil("\r\n> ");
    const std::string head = "flood " + std::to_string(kFlood) + "\r\n";
    // The 4 is the closing "\r\n> ". With the 15-byte echo that makes 15 + 3200000 + 4 bytes, so
    // lost bytes, or a prompt found too early, show up here.
    ASSERT_EQ(flood.size(), head.size() + kFlood + 4);
    EXPECT_EQ(flood.substr(head.size(), 80), std::string(" !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklm\r\n"));
    EXPECT_EQ(flood.substr(head.size() + kFlood - 2, 2), "\r\n");

    EXPECT_EQ(board.control("reset"), "ok");
    EXPECT_EQ(readUntil("> "), "Virelo board simulator\r\n> ");
    board.closeInput(); // the end of its input leaves it running
    type("x\r");
    EXPECT_EQ(readUntil("> "), "x\r\n?\r\n> ");
    EXPECT_EQ(board.stop(), 0);
    // symlink_status looks at the link itself. A plain exists() follows it and would also say
    // false for a dangling link that was left behind.
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "COM211")));
}

TEST_F(BoardSimTool, AResetCutsAFloodShort)
{
    startAndOpen({});
    readUntil("> ");
    type("flood 1000000000\r");
    char buffer[65536];
    // Taking 200000 bytes first makes sure the flood is under way when the reset comes.
    for (size_t got = 0; got < 200000;) {
        const long n = port.read(buffer, sizeof buffer, 20000);
        ASSERT_GT(n, 0);
        got += static_cast<size_t>(n);
    }
    EXPECT_EQ(board.control("reset"), "ok");
    // Flood bytes already on their way may still arrive before the banner, so only the end of the
    // text is fixed.
    ASSERT_TRUE(readUntil("Virelo board simulator\r\n> ").ends_with("Virelo board simulator\r\n> "));
    type("x\r");
    EXPECT_EQ(readUntil("> "), "x\r\n?\r\n> "); // nothing of the flood after the banner
}

TEST_F(BoardSimTool, UnplugAndReplugLikeAUsbAdapter)
{
    startAndOpen({});
    EXPECT_EQ(com, "COM210"); // the first free number
    readUntil("> ");
    EXPECT_EQ(board.control("unplug"), "ok");
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / com)));
    char byte;
    // A read that merely timed out with 0 would not pass; the lost line has to be reported as a
    // negative count.
    EXPECT_LT(port.read(&byte, 1, 5000), 0); // the open port lost its line
    port.close();
    EXPECT_EQ(board.control("unplug"), "error: the port is unplugged already");
    EXPECT_EQ(board.control("replug"), "ok");
    EXPECT_TRUE(fs::is_symlink(dir / com));
    EXPECT_EQ(board.control("replug"), "error: the port is plugged in");
    open();
    EXPECT_EQ(board.control("reset"), "ok");
    EXPECT_EQ(readUntil("> "), "Virelo board simulator\r\n> ");
    type("help\r");
    EXPECT_NE(readUntil("\r\n> ").find("echo-off"), std::string::npos);
    // "reset now" and "boot 1" are known controls with an argument too many. Only the "error: "
    // prefix is compared, not the reason.
    for (const char* bad : {"jump", "reset now", "boot 1"})
        EXPECT_EQ(board.control(bad).rfind("error: ", 0), 0u) << bad;
}

TEST_F(BoardSimTool, RefusesBadCommandLinesWithAReason)
{
    // Covers values out of range, a missing value, text for a number, two characters for one, and
    // an unknown option. Each row runs in a process of its own and has to exit with 2.
    const std::vector<std::vector<std::string>> rows = {
        {"--com", "0"},
        {"--com"},
        {"--baud", "x"},
        {"--boot-char", "ab"},
        {"--raw-size", "0"},
        {"--raw-size", "524289"},
        {"--bogus"},
    };
    for (const auto& args : rows) {
        SimProcess child;
        ASSERT_TRUE(child.start(BOARD_SIM_PATH, args));
        EXPECT_EQ(child.wait(), 2) << args[0];
    }
    SimProcess help;
    ASSERT_TRUE(help.start(BOARD_SIM_PATH, {"--help"}));
    EXPECT_EQ(help.line(), "usage: board-sim [options]\n");
    EXPECT_EQ(help.wait(), 0);
}

// Every protocol of the boot loader, sent by our engines and, where lrzsz has the protocol,
// by lrzsz; the board reports the size and CRC-32 of what it received.
TEST_F(BoardSimTool, BootLoaderReceivesAnUploadInEveryProtocol)
{
    startAtBootPrompt({});
    // X protocols keep the padding of the last block: whole 1024-byte blocks compare exactly.
    const std::vector<uint8_t> blocks = randomBytes(10240, 1);
    // 10001 is 9 * 1024 + 785, so the last block is only partly filled and the receiver has to cut
    // the padding to get the size and CRC right.
    const std::vector<uint8_t> odd = randomBytes(10001, 2);
    const fs::path blocksFile = writeFile("blocks.bin", blocks);
    const fs::path oddFile = writeFile("odd.bin", odd);
    struct Row {
        const char* protocol;
        const char* lrzsz; // nullptr: sent by our engine
        bool whole;        // the blocks file, else the odd-sized one
        bool late = false; // the sender misses the board's first start character, as a
                           // terminal that purges its line when its transfer starts
    };
    const Row rows[] = {
        {"x", nullptr, true},
        {"x1k", nullptr, true},
        {"xg", nullptr, true},
        {"y", nullptr, false},
        {"yg", nullptr, false},
        {"z", nullptr, false},
        {"x", "sx", true},
        {"x1k", "sx -k", true},
        {"y", "sb", false},
        {"z", "sz", false},
        {"x", nullptr, true, true},
        {"y", nullptr, false, true},
        {"x1k", "sx -k", true, true},
    };
    // Hands over what readUntil() had left. From here on the reader's thread alone may read the
    // port; a readUntil() beside it would take bytes away from the transcript.
    PortReader reader(port, std::exchange(received, std::string()));
    for (const Row& row : rows) {
        const std::string name = std::string(row.protocol) + (row.lrzsz ? " by lrzsz" : " by our engine") + (row.late ? ", late" : "");
        const std::vector<uint8_t>& data = row.whole ? blocks : odd;
        const fs::path& file = row.whole ? blocksFile : oddFile;
        const std::string command = std::string("load ") + row.protocol + "\r";
        std::string result;
        bool dropNext = row.late;
        // For a late row this drops the first non-empty piece and clears the flag, so later pieces
        // pass. The upload then succeeds only if the board repeats its start character.
        const auto lose = [&](size_t n) { return n > 0 && std::exchange(dropNext, false); };
        if (row.lrzsz) {
            LrzszSender sender(port, std::string(row.lrzsz) + " '" + file.string() + "'");
            // The board echoes the typed CR as CR LF, so the marker is the command plus "\n".
            // Forwarding is set up before the command is typed; otherwise the echo could already
            // lie before `from_` and would not be found.
            reader.forwardAfter(command + "\n", [&](const uint8_t* d, size_t n) {
                if (!lose(n))
                    sender.take(d, n);
            });
            type(command);
            result = reader.result();
            reader.stopForwarding();
            EXPECT_EQ(sender.finish(), 0) << name;
        } else {
            std::unique_ptr<EngineSender> sender;
            // The reader's thread uses `sender` while this thread sets it, hence the mutex. The
            // command is typed only once the engine exists, so the board's first start character
            // finds a sender.
            std::mutex senderMutex;
            reader.forwardAfter(command + "\n", [&](const uint8_t* d, size_t n) {
                std::lock_guard lock(senderMutex);
                if (sender && !lose(n))
                    sender->take(d, n);
            });
            {
                std::lock_guard lock(senderMutex);
                sender = std::make_unique<EngineSender>(port, row.protocol, file.string());
            }
            type(command);
            result = reader.result();
            // Must come before the block ends, because the sink refers to `sender` and its mutex
            // while the reader lives on for the next row.
            reader.stopForwarding();
            EXPECT_EQ(sender->finish(), 0) << name;
        }
        EXPECT_EQ(result, "OK " + std::to_string(data.size()) + " " + crcText(data)) << name;
    }
    EXPECT_EQ(board.stop(), 0); // cleanly, nothing leaked
}

TEST_F(BoardSimTool, BootLoaderChecksTheRawFormatsSumByte)
{
    startAtBootPrompt({"--raw-size", "1000"});
    const std::vector<uint8_t> data = randomBytes(1000, 3);
    uint8_t sum = 0;
    // The sum is kept modulo 256: 200 + 100 gives 44. The sum byte is not counted in --raw-size,
    // so 1001 bytes are sent for a size of 1000.
    for (uint8_t b : data)
        sum = static_cast<uint8_t>(sum + b);
    std::string good(data.begin(), data.end());
    good.push_back(static_cast<char>(sum));
    std::string bad = good;
    bad.back() = static_cast<char>(sum + 1);

    type("load raw\r");
    // Waiting for the echo makes sure the board has taken the command before the data follows. The
    // data itself is not echoed, so the next answer starts with the result.
    ASSERT_EQ(readUntil("load raw\r\n"), "load raw\r\n");
    type(good);
    EXPECT_EQ(readUntil("BOOT> "), "\r\nOK 1000 " + crcText(data) + "\r\nBOOT> ");
    type("load raw\n");
    readUntil("load raw\r\n");
    type(bad);
    EXPECT_EQ(readUntil("BOOT> "), "\r\nNG sum\r\nBOOT> ");
    type("go\r");
    EXPECT_EQ(readUntil("> "), "go\r\nVirelo board simulator\r\n> ");
    // The control "boot" opens the window again; without the boot character it ends in the monitor.
    EXPECT_EQ(board.control("boot"), "ok");
    // Nothing is typed, so the monitor prompt can come only once the window has closed; the 20 s
    // limit of readUntil() has to outlast it.
    EXPECT_EQ(readUntil("\r\n> "), "Virelo board simulator\r\n> ");
}

} // namespace
