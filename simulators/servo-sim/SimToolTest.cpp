// servo-sim as a separate process, reached through its COM name like a real adapter.
#include "norvan/norvan.h"
#include "telvar/telvar.h"

#include "link/SystemWrite.h"
#include "serial/PortMap.h"
#include "pty/SimProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The simulator may answer late on a loaded machine; only exchanges expected to time out pay this.
constexpr int kOffsetMs = 250;

using Child = virelo::sim::SimProcess;

class SimTool : public testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/servo-sim-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        setenv("VIRELO_PORTS_DIR", dir.c_str(), 1);
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    void start(Child& child, std::vector<std::string> args) { ASSERT_TRUE(child.start(SERVO_SIM_PATH, std::move(args))); }

    fs::path dir;
};

TEST_F(SimTool, ServesAMixedBusUnderItsComNameUntilStopped)
{
    Child child;
    start(child, {"--com", "201", "--device", "XM430-W350:2:1:57600", "--device", "AX-12:1:5:1000000"});
    const std::string first = child.line();
    ASSERT_EQ(first.rfind("COM201 /dev/pts/", 0), 0u) << first;
    ASSERT_TRUE(child.ready());
    EXPECT_TRUE(fs::is_symlink(dir / "COM201"));
    // The end of its input leaves it serving.
    child.closeInput();

    uint16_t err = 0;
    const uint64_t v1 = NRV_OpenPort("COM201", 1000000);
    ASSERT_NE(v1, 0u);
    NRV_SetTimeOutOffset(v1, kOffsetMs);
    EXPECT_TRUE(NRV_Ping(v1, 5, &err));
    EXPECT_FALSE(NRV_Ping(v1, 1, &err));
    NRV_ClosePort(v1);

    const uint64_t v2 = TLV_OpenPort("com201", 57600);
    ASSERT_NE(v2, 0u);
    TLV_SetTimeOutOffset(v2, kOffsetMs);
    uint16_t model = 0;
    EXPECT_TRUE(TLV_ReadWordData(v2, 1, 0, &model, &err));
    EXPECT_EQ(model, 1020);
    TLV_ClosePort(v2);

    kill(child.pid, SIGTERM);
    EXPECT_EQ(child.wait(), 0);
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "COM201")));
}

// The faults a configurator must survive, switched on while the bus is served.
TEST_F(SimTool, RunTimeControlsChangeWhatTheLibrariesSee)
{
    Child child;
    start(child, {"--com", "202", "--device", "AX-12:1:3:1000000", "--device", "XM430-W350:2:1:57600"});
    ASSERT_TRUE(child.ready());
    uint16_t err = 0;
    const uint64_t v1 = NRV_OpenPort("COM202", 1000000);
    ASSERT_NE(v1, 0u);
    NRV_SetTimeOutOffset(v1, kOffsetMs);

    EXPECT_EQ(child.control("silence 1:3"), "ok");
    EXPECT_FALSE(NRV_Ping(v1, 3, &err));
    EXPECT_EQ(child.control("revive 1:3"), "ok");
    EXPECT_TRUE(NRV_Ping(v1, 3, &err));

    // Table bytes both ways: set shows in a read, a write shows in get.
    uint8_t value = 0;
    EXPECT_EQ(child.control("set 1:3 0x19 1"), "ok");
    EXPECT_TRUE(NRV_ReadByteData(v1, 3, 25, &value, &err));
    EXPECT_EQ(value, 1);
    EXPECT_TRUE(NRV_WriteWordData(v1, 3, 30, 700, &err));
    EXPECT_EQ(child.control("get 1:3 30"), "ok " + std::to_string(700 & 0xFF));
    EXPECT_EQ(child.control("get 1:3 31"), "ok " + std::to_string(700 >> 8));

    // A refused write: range bit, nothing written, and only the next write.
    EXPECT_EQ(child.control("refuse 1:3"), "ok");
    EXPECT_FALSE(NRV_WriteByteData(v1, 3, 25, 0, &err));
    EXPECT_EQ(err & 0xFF, 0x08);
    EXPECT_EQ(child.control("get 1:3 25"), "ok 1");
    EXPECT_TRUE(NRV_WriteByteData(v1, 3, 25, 0, &err));
    EXPECT_EQ(child.control("get 1:3 25"), "ok 0");

    // Garbage once, then a clean answer again.
    EXPECT_EQ(child.control("garbage 1:3"), "ok");
    EXPECT_FALSE(NRV_ReadByteData(v1, 3, 3, &value, &err));
    EXPECT_NE(err & 0xFF00, 0);
    EXPECT_TRUE(NRV_ReadByteData(v1, 3, 3, &value, &err));
    EXPECT_EQ(value, 3);
    NRV_ClosePort(v1);

    const uint64_t v2 = TLV_OpenPort("COM202", 57600);
    ASSERT_NE(v2, 0u);
    TLV_SetTimeOutOffset(v2, kOffsetMs);
    EXPECT_EQ(child.control("refuse 2:1"), "ok");
    EXPECT_FALSE(TLV_WriteByteData(v2, 1, 65, 1, &err));
    EXPECT_EQ(err & 0x7F, 0x04); // data-range error
    EXPECT_EQ(child.control("get 2:1 65"), "ok 0");
    EXPECT_TRUE(TLV_WriteByteData(v2, 1, 65, 1, &err));
    EXPECT_EQ(child.control("get 2:1 65"), "ok 1");
    TLV_ClosePort(v2);
}

TEST_F(SimTool, UnplugRemovesThePortAndReplugBringsItBack)
{
    Child child;
    start(child, {"--com", "203", "--device", "AX-12:1:3:1000000"});
    ASSERT_TRUE(child.ready());
    uint16_t err = 0;
    const uint64_t held = NRV_OpenPort("COM203", 1000000);
    ASSERT_NE(held, 0u);
    NRV_SetTimeOutOffset(held, kOffsetMs);
    EXPECT_TRUE(NRV_Ping(held, 3, &err));

    EXPECT_EQ(child.control("unplug"), "ok");
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "COM203")));
    EXPECT_FALSE(NRV_Ping(held, 3, &err)); // the open port lost its line
    EXPECT_EQ(NRV_OpenPort("COM203", 1000000), 0u);
    EXPECT_EQ(child.control("unplug"), "error: the port is unplugged already");
    NRV_ClosePort(held);

    EXPECT_EQ(child.control("replug"), "ok");
    EXPECT_TRUE(fs::is_symlink(dir / "COM203"));
    const uint64_t again = NRV_OpenPort("COM203", 1000000);
    ASSERT_NE(again, 0u);
    NRV_SetTimeOutOffset(again, kOffsetMs);
    EXPECT_TRUE(NRV_Ping(again, 3, &err)); // the devices survived
    EXPECT_EQ(child.control("replug"), "error: the port is plugged in");
    NRV_ClosePort(again);

    kill(child.pid, SIGTERM);
    EXPECT_EQ(child.wait(), 0);
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "COM203")));
}

TEST_F(SimTool, BadControlsAreAnsweredWithAReasonAndChangeNothing)
{
    Child child;
    start(child, {"--com", "204", "--device", "AX-12:1:3:1000000"});
    ASSERT_TRUE(child.ready());
    const std::vector<std::string> rows = {
        "jump 1:3",
        "silence",
        "silence 3:1",
        "silence 1:9",
        "silence 1:x",
        "revive 1:3 1:4",
        "set 1:3 25",
        "set 1:3 25 256",
        "set 1:3 25 -1",
        "set 1:3 50 1",
        "set 1:3 abc 1",
        "get 1:3 0x",
        "get 1:3 99999",
        "unplug now",
    };
    for (const std::string& row : rows)
        EXPECT_EQ(child.control(row).rfind("error: ", 0), 0u) << row;
    EXPECT_EQ(child.control("  get\t1:3 0x03  "), "ok 3");
}

// Waits for a restarting device: true once it answers a ping (false after 10 s).
template <class Ping>
bool answersAgain(Ping ping)
{
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!ping())
        if (std::chrono::steady_clock::now() > giveUp)
            return false;
    return true;
}

// What the maintenance commands of a configurator meet: each is answered, then the device
// restarts, a factory reset at the catalogue's factory ID and speed.
TEST_F(SimTool, MaintenanceInstructionsBehaveLikeADevice)
{
    Child child;
    start(child, {"--com", "205", "--device", "AX-12:1:5:57143", "--device", "XM430-W350:2:3:1000000"});
    ASSERT_TRUE(child.ready());
    uint16_t err = 0;
    uint8_t reply[21];
    int32_t length = 0;
    const std::vector<uint8_t> block(virelo::bus::kSystemWriteBlock.begin(), virelo::bus::kSystemWriteBlock.end());

    const uint64_t v1 = NRV_OpenPort("COM205", 57143);
    ASSERT_NE(v1, 0u);
    NRV_SetTimeOutOffset(v1, kOffsetMs);
    // System write: the block is taken; a refusal carries the range bit; one byte off is no
    // system write at all.
    ASSERT_TRUE(NRV_TxPacket(v1, 5, 13, block.data(), 9, &err));
    ASSERT_TRUE(NRV_RxPacket(v1, reply, sizeof reply, &length, 500, &err));
    EXPECT_EQ(reply[2], 5);
    EXPECT_EQ(reply[4] & 0x58, 0);
    ASSERT_TRUE(answersAgain([&] { return NRV_Ping(v1, 5, &err); }));
    EXPECT_EQ(child.control("refuse 1:5"), "ok");
    ASSERT_TRUE(NRV_TxPacket(v1, 5, 13, block.data(), 9, &err));
    // A status with an error bit arrives, and the call says the device refused.
    EXPECT_FALSE(NRV_RxPacket(v1, reply, sizeof reply, &length, 500, &err));
    EXPECT_EQ(err, 0x08);
    EXPECT_EQ(reply[4], 0x08);
    std::vector<uint8_t> wrong = block;
    wrong[0] ^= 0xFF;
    ASSERT_TRUE(NRV_TxPacket(v1, 5, 13, wrong.data(), 9, &err));
    EXPECT_FALSE(NRV_RxPacket(v1, reply, sizeof reply, &length, 500, &err));
    EXPECT_EQ(err, 0x40);
    // Factory reset: back at ID 1 and 1000000 bps, as the catalogue says an AX-12 ships.
    EXPECT_TRUE(NRV_Reset(v1, 5, &err));
    ASSERT_EQ(NRV_SetBaudrate(v1, 1000000), 1);
    ASSERT_TRUE(answersAgain([&] { return NRV_Ping(v1, 1, &err); }));
    EXPECT_EQ(child.control("get 1:1 3"), "ok 1");
    EXPECT_EQ(child.control("get 1:5 3"), "error: no device 1:5");
    NRV_ClosePort(v1);

    const uint64_t v2 = TLV_OpenPort("COM205", 1000000);
    ASSERT_NE(v2, 0u);
    TLV_SetTimeOutOffset(v2, kOffsetMs);
    // Reboot: answered by the device itself; volatile items come back at their power-on values.
    EXPECT_TRUE(TLV_WriteByteData(v2, 3, 65, 1, &err));
    ASSERT_TRUE(TLV_TxPacket(v2, 3, 8, nullptr, 0, &err));
    ASSERT_TRUE(TLV_RxPacket(v2, reply, sizeof reply, &length, 100, &err));
    EXPECT_EQ(reply[4], 3);
    EXPECT_EQ(reply[8] & 0x7F, 0);
    ASSERT_TRUE(answersAgain([&] { return TLV_Ping(v2, 3, &err); }));
    EXPECT_EQ(child.control("get 2:3 65"), "ok 0");
    ASSERT_TRUE(TLV_TxPacket(v2, 3, 13, block.data(), 9, &err));
    ASSERT_TRUE(TLV_RxPacket(v2, reply, sizeof reply, &length, 500, &err));
    EXPECT_EQ(reply[8] & 0x7F, 0);
    ASSERT_TRUE(answersAgain([&] { return TLV_Ping(v2, 3, &err); }));
    ASSERT_TRUE(TLV_TxPacket(v2, 3, 13, wrong.data(), 9, &err));
    EXPECT_FALSE(TLV_RxPacket(v2, reply, sizeof reply, &length, 500, &err));
    EXPECT_EQ(err, 0x02);
    EXPECT_TRUE(TLV_Reset(v2, 3, &err));
    ASSERT_EQ(TLV_SetBaudrate(v2, 57600), 1);
    ASSERT_TRUE(answersAgain([&] { return TLV_Ping(v2, 1, &err); }));
    TLV_ClosePort(v2);
}

TEST_F(SimTool, RefusesBadCommandLinesWithAReason)
{
    const std::vector<std::vector<std::string>> rows = {
        {},
        {"--device", "NoSuchServo:1:1:1000000"},
        {"--device", "AX-12:3:1:1000000"},
        {"--device", "AX-12:1:254:1000000"},
        {"--device", "AX-12:1:1:57600"},
        {"--device", "AX-12:1:1:1000000:corrupt=0"},
        {"--com", "0", "--device", "AX-12:1:1:1000000"},
        {"--bogus"},
    };
    for (const auto& args : rows) {
        Child child;
        start(child, args);
        EXPECT_EQ(child.wait(), 2) << (args.empty() ? "" : args.back());
    }
    Child help;
    start(help, {"--help"});
    EXPECT_EQ(help.line().rfind("usage: servo-sim", 0), 0u);
    EXPECT_EQ(help.wait(), 0);
}

} // namespace
