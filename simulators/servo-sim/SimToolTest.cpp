// servo-sim as a separate process, reached through its COM name like a real adapter.
#include "norvan/norvan.h"
#include "telvar/telvar.h"

#include "serial/PortMap.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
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

    ~Child()
    {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (out)
            fclose(out);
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
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        args.insert(args.begin(), SERVO_SIM_PATH);
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        ASSERT_EQ(posix_spawn(&child.pid, SERVO_SIM_PATH, &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        child.out = fdopen(fds[0], "r");
    }

    fs::path dir;
};

TEST_F(SimTool, ServesAMixedBusUnderItsComNameUntilStopped)
{
    Child child;
    start(child, {"--com", "201", "--device", "XM430-W350:2:1:57600", "--device", "AX-12:1:5:1000000"});
    const std::string first = child.line();
    ASSERT_EQ(first.rfind("COM201 /dev/pts/", 0), 0u) << first;
    EXPECT_TRUE(fs::is_symlink(dir / "COM201"));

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
