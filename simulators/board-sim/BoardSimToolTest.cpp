// board-sim as a separate process, reached through its COM name like a board on an adapter.
#include "serial/PortMap.h"
#include "serial/SerialPort.h"
#include "SimProcess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using virelo::sim::test::SimProcess;

class BoardSimTool : public testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/board-sim-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        setenv("VIRELO_PORTS_DIR", dir.c_str(), 1);
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    // Starts board-sim and opens its port at 115200 bps.
    void startAndOpen(std::vector<std::string> args)
    {
        ASSERT_TRUE(board.start(BOARD_SIM_PATH, std::move(args)));
        const std::string first = board.line();
        ASSERT_EQ(first.rfind("COM", 0), 0u) << first;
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
        char buffer[65536];
        while (!received.ends_with(end)) {
            const long n = port.read(buffer, sizeof buffer, 20000);
            if (n <= 0)
                break;
            received.append(buffer, static_cast<size_t>(n));
        }
        std::string text;
        text.swap(received);
        return text;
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
    EXPECT_EQ(readUntil("\r\n> "), "binary 16\r\n" + std::string("\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f", 16) + "\r\n> ");
    type("what\n");
    EXPECT_EQ(readUntil("> "), "what\r\n?\r\n> ");

    // A flood bigger than any pty buffer arrives whole and in order.
    constexpr size_t kFlood = 80 * 40000;  // whole lines
    type("flood " + std::to_string(kFlood) + "\r");
    const std::string flood = readUntil("\r\n> ");
    const std::string head = "flood " + std::to_string(kFlood) + "\r\n";
    ASSERT_EQ(flood.size(), head.size() + kFlood + 4);
    EXPECT_EQ(flood.substr(head.size(), 80), std::string(" !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklm\r\n"));
    EXPECT_EQ(flood.substr(head.size() + kFlood - 2, 2), "\r\n");

    EXPECT_EQ(board.control("reset"), "ok");
    EXPECT_EQ(readUntil("> "), "Virelo board simulator\r\n> ");
    board.closeInput();  // the end of its input leaves it running
    type("x\r");
    EXPECT_EQ(readUntil("> "), "x\r\n?\r\n> ");
    EXPECT_EQ(board.stop(), 0);
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "COM211")));
}

TEST_F(BoardSimTool, UnplugAndReplugLikeAUsbAdapter)
{
    startAndOpen({});
    EXPECT_EQ(com, "COM210");  // the first free number
    readUntil("> ");
    EXPECT_EQ(board.control("unplug"), "ok");
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / com)));
    char byte;
    EXPECT_LT(port.read(&byte, 1, 5000), 0);  // the open port lost its line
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
    for (const char* bad : {"jump", "reset now", "boot 1"})
        EXPECT_EQ(board.control(bad).rfind("error: ", 0), 0u) << bad;
}

TEST_F(BoardSimTool, RefusesBadCommandLinesWithAReason)
{
    const std::vector<std::vector<std::string>> rows = {
        {"--com", "0"}, {"--com"}, {"--baud", "x"}, {"--boot-char", "ab"}, {"--raw-size", "0"},
        {"--raw-size", "524289"}, {"--bogus"},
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

} // namespace
