// The demo script as a user starts it from a terminal: under a pty, with a stand-in for Brisel
// that reports what reaches it.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

class DemoScript : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/brisel-demo-test.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        home = pattern;
    }
    void TearDown() override
    {
        Stop();
        fs::remove_all(home);
    }
    // Starts the demo on a pty as the launching terminal.
    void Start(std::vector<std::string> args)
    {
        args.insert(args.begin(), {DEMO_SCRIPT, BOARD_SIM_PATH, STANDIN_PATH});
        pid = forkpty(&master, nullptr, nullptr, nullptr);
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            setenv("HOME", home.c_str(), 1);
            setenv("XDG_CACHE_HOME", (home / "cache").c_str(), 1);
            setenv("TMPDIR", home.c_str(), 1);
            unsetenv("XDG_CONFIG_HOME");
            std::vector<char*> argv;
            argv.reserve(args.size() + 1);
            for (std::string& a : args)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
    }
    // Reads the terminal until `text` appears; false after 60 s or at the end of the output.
    bool Await(const std::string& text)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (output.find(text, consumed) == std::string::npos) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            pollfd p{master, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0)
                continue;
            char buffer[512];
            const ssize_t n = read(master, buffer, sizeof buffer);
            if (n <= 0)
                return false;
            output.append(buffer, static_cast<size_t>(n));
        }
        consumed = output.find(text, consumed) + text.size();
        return true;
    }
    void Type(const std::string& keys) { ASSERT_EQ(write(master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size())); }
    // The demo's exit status; -1 when it did not end by itself.
    int Wait()
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < end) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                pid = -1;
                if (WIFSIGNALED(status))
                    output += "\n[ended by signal " + std::to_string(WTERMSIG(status)) + "]";
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            // Once the last process on the terminal has closed it, reads fail at once.
            pollfd p{master, POLLIN, 0};
            char buffer[512];
            ssize_t n = poll(&p, 1, 20) > 0 ? read(master, buffer, sizeof buffer) : 0;
            if (n > 0)
                output.append(buffer, static_cast<size_t>(n));
            else
                usleep(20000);
        }
        return -1;
    }
    void Stop()
    {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
            pid = -1;
        }
        if (master >= 0)
            close(master);
        master = -1;
    }

    fs::path home;
    pid_t pid = -1;
    int master = -1;
    std::string output;
    size_t consumed = 0;
};

TEST_F(DemoScript, EnterInTheLaunchingTerminalResetsTheBoard)
{
    Start({"script"});
    ASSERT_TRUE(Await("open the port first")) << output;
    ASSERT_TRUE(Await("stand-in: waiting for a reset")) << output;
    Type("\r");
    ASSERT_TRUE(Await("stand-in: board reset")) << output;
    EXPECT_EQ(Wait(), 0) << output;
}

TEST_F(DemoScript, TheSettingsFolderOutlivesARunAndIsNotTheUsersOwn)
{
    for (const char* run : {"stand-in: run 1", "stand-in: run 2"}) {
        output.clear();
        consumed = 0;
        Start({});
        ASSERT_TRUE(Await(run)) << output;
        EXPECT_EQ(Wait(), 0) << output;
        Stop();
    }
    EXPECT_TRUE(fs::is_regular_file(home / "cache/virelo/brisel-demo/config/Virelo/Quessa/BRISEL.INI"));
    EXPECT_FALSE(fs::exists(home / ".config/Virelo/Quessa"));
    // The run's own folder (ports, control pipe) is gone.
    for (const auto& entry : fs::directory_iterator(home))
        EXPECT_NE(entry.path().filename().string().rfind("brisel-demo.", 0), 0u) << entry.path();
}

} // namespace
