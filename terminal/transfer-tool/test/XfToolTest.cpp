// brisel-xfer: its command line, and one real run per direction against lrzsz.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <sys/wait.h>

#include "XfLrzszPeer.h"
#include "transfer/test/XfTestSupport.h"
#include "transfer-tool/XfToolOptions.h"

namespace brisel::test {
namespace {

// Feeds each argument list straight to ParseToolOptions, so no process is started and no port is
// opened.
TEST(ToolOptions, BadCommandLinesAreRefusedWithAReason)
{
    struct TCase {
        std::vector<std::string> args;
        const char* error; // nullptr: accepted
    };
    // Several refused rows have more than one fault, and the text pins down which is reported.
    // "push" without a port is refused for its command, and "send --colour red" for the unknown
    // option although protocol, port and file are absent too.
    const TCase cases[] = {
        {{"send", "--protocol", "zmodem", "--port", "/dev/x", "a"}, nullptr},
        {{"receive", "--protocol", "xmodem1k", "--port", "COM3", "out.bin", "--timeout", "50"}, nullptr},
        {{}, "missing command (send or receive)"},
        {{"push", "--protocol", "zmodem"}, "the command must be send or receive, not push"},
        {{"send", "--port", "/dev/x", "a"}, "missing --protocol"},
        {{"send", "--protocol", "kermit", "--port", "/dev/x", "a"}, "unknown protocol kermit"},
        {{"send", "--protocol", "zmodem", "a"}, "missing --port"},
        {{"send", "--protocol", "zmodem", "--port", "/dev/x"}, "nothing to send"},
        {{"send", "--protocol", "xmodem", "--port", "/dev/x", "a", "b"}, "XMODEM moves exactly one FILE"},
        {{"receive", "--protocol", "ymodem", "--port", "/dev/x", "a"}, "receive takes no FILE for ymodem (use --dir)"},
        {{"send", "--protocol", "zmodem", "--port", "/dev/x", "--baud", "fast", "a"}, "bad value for --baud: fast"},
        {{"send", "--protocol", "zmodem", "--port", "/dev/x", "--max-errors", "0", "a"}, "bad value for --max-errors: 0"},
        {{"send", "--protocol", "zmodem", "--port"}, "option --port needs a value"},
        {{"send", "--colour", "red"}, "unknown option --colour"},
    };
    for (const auto& c : cases) {
        std::string error;
        auto options = ParseToolOptions(c.args, error);
        if (c.error) {
            // A refusal needs both an empty result and the exact reason, so rewording a message in
            // the parser means changing its row here.
            EXPECT_FALSE(options.has_value()) << c.error;
            EXPECT_EQ(error, c.error);
        } else {
            EXPECT_TRUE(options.has_value()) << error;
        }
    }
}

// The status is the tool's exit code, or -1 when it did not exit normally, for instance when a
// signal ended it.
struct TRun {
    int status;
    std::string output;
};

TRun RunTool(const std::string& args)
{
    // The shell splits the string at spaces, so arguments must hold no spaces or shell characters.
    // popen reads standard output only; 2>&1 brings the error messages into the same text.
    std::string command = std::string(BRISEL_XFER_PATH) + " " + args + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    std::string output;
    std::array<char, 4096> chunk;
    // Reads until the tool closes its output. This has to come before pclose, or a tool with much
    // to print could not finish writing.
    for (size_t n; (n = fread(chunk.data(), 1, chunk.size(), pipe)) > 0;)
        output.append(chunk.data(), n);
    // pclose waits for the tool and returns a wait status, not the exit code, hence the macros.
    int status = pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

TEST(Tool, UsageErrorsExitWithTwo)
{
    auto help = RunTool("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.output.find("usage: brisel-xfer"), std::string::npos);
    auto bad = RunTool("send --protocol zmodem");
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.output.find("missing --port"), std::string::npos);
    // This command line is complete, so the failure comes from the port: 1, as against 2 for a
    // usage error.
    auto noPort = RunTool("send --protocol zmodem --port /nonexistent/tty a");
    EXPECT_EQ(noPort.status, 1);
}

TEST(Tool, SendsAndReceivesWithLrzszAndPrintsTheEvents)
{
    TTempDir dir;
    // Separate folders keep the received copies apart from the source t.bin.
    std::filesystem::create_directories(dir.path() / "peer");
    std::filesystem::create_directories(dir.path() / "in");
    auto data = RandomBytes(70000, 77);
    WriteFile(dir / "t.bin", data);
    {
        TLrzszPeer peer("rz -y", dir / "peer");
        auto run = RunTool("send --protocol zmodem --timeout 3000 --port " + peer.SlavePath() + " " + (dir / "t.bin"));
        EXPECT_EQ(run.status, 0) << run.output;
        // rfind with position 0 matches only at the very start, so nothing may be printed before
        // "start".
        EXPECT_EQ(run.output.rfind("start\nfile " + (dir / "t.bin") + " 70000\nprogress 1024\n", 0), 0u) << run.output;
        EXPECT_NE(run.output.find("progress 70000\nend 0\n"), std::string::npos) << run.output;
        // The peer may still be finishing its file when the tool exits, so the wait comes before
        // the comparison.
        ASSERT_TRUE(peer.Wait(10000));
        EXPECT_EQ(ReadFile(dir.path() / "peer" / "t.bin"), data);
    }
    {
        // sb sends back the copy that rz stored in the block above, so the order of these blocks
        // matters.
        TLrzszPeer peer("sb t.bin", dir / "peer");
        auto run = RunTool("receive --protocol ymodem --timeout 3000 --port " + peer.SlavePath() + " --dir " + (dir / "in"));
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_NE(run.output.find("file " + (dir / "in") + "/t.bin 70000\npacket 1 128\n"), std::string::npos)
            << run.output;
        ASSERT_TRUE(peer.Wait(10000));
        EXPECT_EQ(ReadFile(dir.path() / "in" / "t.bin"), data);
    }
    {
        // The peer gives up: the tool exits with the transfer's code as a positive number.
        WriteFile(dir.path() / "peer" / "cans", std::vector<uint8_t>(5, 0x18));
        // The sleep holds the peer's end open for a second after the five CAN bytes.
        const std::string script = "cat cans; sleep 1\n"; // socat's own quoting rules out sh -c '...'
        WriteFile(dir.path() / "peer" / "cans.sh", std::vector<uint8_t>(script.begin(), script.end()));
        TLrzszPeer peer("sh cans.sh", dir / "peer");
        auto run = RunTool("receive --protocol zmodem --timeout 3000 --port " + peer.SlavePath() + " --dir " + (dir / "in"));
        // An exit status holds 0 to 255, so -4 itself would show up as 252; the printed event
        // keeps the sign.
        EXPECT_EQ(run.status, 4) << run.output;
        EXPECT_NE(run.output.find("end -4\n"), std::string::npos) << run.output;
    }
}

} // namespace
} // namespace brisel::test
