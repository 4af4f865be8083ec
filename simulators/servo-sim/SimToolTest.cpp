// servo-sim as a separate process, reached through its COM name like a real adapter.
#include "norvan/norvan.h"
#include "telvar/telvar.h"

#include "serial/PortMap.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Child {
    pid_t pid = -1;
    FILE* out = nullptr;
    FILE* in = nullptr;  // the child's standard input

    ~Child()
    {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (out)
            fclose(out);
        if (in)
            fclose(in);
    }
    int wait()
    {
        int status = 0;
        waitpid(pid, &status, 0);
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string line()
    {
        char buffer[256] = {};
        return fgets(buffer, sizeof buffer, out) ? std::string(buffer) : std::string();
    }
    // Sends one run-time control and returns its answer line without the newline.
    std::string control(const std::string& text)
    {
        fputs((text + "\n").c_str(), in);
        fflush(in);
        std::string answer = line();
        if (!answer.empty() && answer.back() == '\n')
            answer.pop_back();
        return answer;
    }
    // Reads up to the "ready" line; false when it never comes.
    bool ready()
    {
        for (std::string l = line(); !l.empty(); l = line())
            if (l == "ready\n")
                return true;
        return false;
    }
};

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

    void start(Child& child, std::vector<std::string> args)
    {
        int fds[2], input[2];
        ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
        ASSERT_EQ(pipe2(input, O_CLOEXEC), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
        args.insert(args.begin(), SERVO_SIM_PATH);
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        ASSERT_EQ(posix_spawn(&child.pid, SERVO_SIM_PATH, &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        close(input[0]);
        child.out = fdopen(fds[0], "r");
        child.in = fdopen(input[1], "w");
    }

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
    fclose(child.in);
    child.in = nullptr;

    uint16_t err = 0;
    const uint64_t v1 = NRV_OpenPort("COM201", 1000000);
    ASSERT_NE(v1, 0u);
    NRV_SetTimeOutOffset(v1, 50);
    EXPECT_TRUE(NRV_Ping(v1, 5, &err));
    EXPECT_FALSE(NRV_Ping(v1, 1, &err));
    NRV_ClosePort(v1);

    const uint64_t v2 = TLV_OpenPort("com201", 57600);
    ASSERT_NE(v2, 0u);
    TLV_SetTimeOutOffset(v2, 50);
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
    NRV_SetTimeOutOffset(v1, 50);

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
    TLV_SetTimeOutOffset(v2, 50);
    EXPECT_EQ(child.control("refuse 2:1"), "ok");
    EXPECT_FALSE(TLV_WriteByteData(v2, 1, 65, 1, &err));
    EXPECT_EQ(err & 0x7F, 0x04);  // data-range error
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
    NRV_SetTimeOutOffset(held, 50);
    EXPECT_TRUE(NRV_Ping(held, 3, &err));

    EXPECT_EQ(child.control("unplug"), "ok");
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "COM203")));
    EXPECT_FALSE(NRV_Ping(held, 3, &err));  // the open port lost its line
    EXPECT_EQ(NRV_OpenPort("COM203", 1000000), 0u);
    EXPECT_EQ(child.control("unplug"), "error: the port is unplugged already");
    NRV_ClosePort(held);

    EXPECT_EQ(child.control("replug"), "ok");
    EXPECT_TRUE(fs::is_symlink(dir / "COM203"));
    const uint64_t again = NRV_OpenPort("COM203", 1000000);
    ASSERT_NE(again, 0u);
    NRV_SetTimeOutOffset(again, 50);
    EXPECT_TRUE(NRV_Ping(again, 3, &err));  // the devices survived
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
        "jump 1:3", "silence", "silence 3:1", "silence 1:9", "silence 1:x", "revive 1:3 1:4",
        "set 1:3 25", "set 1:3 25 256", "set 1:3 25 -1", "set 1:3 50 1", "set 1:3 abc 1",
        "get 1:3 0x", "get 1:3 99999", "unplug now",
    };
    for (const std::string& row : rows)
        EXPECT_EQ(child.control(row).rfind("error: ", 0), 0u) << row;
    EXPECT_EQ(child.control("  get\t1:3 0x03  "), "ok 3");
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
