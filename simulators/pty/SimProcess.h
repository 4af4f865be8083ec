#pragma once
// A simulator or another peer program started as a separate process (by the tests, the
// benchmarks and the picture programs): its standard output read line by line, its standard
// input taking run-time controls, its standard error shared with ours; killed and reaped when
// the object goes. Started with posix_spawn, which ThreadSanitizer follows (Qt 6.4's QProcess
// starts children in a way it does not, and every report after one is noise).
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace virelo::sim {

class SimProcess {
public:
    SimProcess() = default;
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;
    ~SimProcess()
    {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (outFd >= 0)
            close(outFd);
        closeInput();
    }

    // False when the program cannot be started. A program without a slash is looked up on PATH.
    bool start(const std::string& program, std::vector<std::string> args)
    {
        int output[2], input[2];
        if (pipe2(output, O_CLOEXEC) != 0)
            return false;
        if (pipe2(input, O_CLOEXEC) != 0) {
            close(output[0]);
            close(output[1]);
            return false;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
        args.insert(args.begin(), program);
        std::vector<char*> argv;
        argv.reserve(args.size() + 1);
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        const bool started = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0;
        posix_spawn_file_actions_destroy(&actions);
        close(output[1]);
        close(input[0]);
        outFd = output[0];
        in = fdopen(input[1], "w");
        if (!started)
            pid = -1;
        return started;
    }

    // Waits for the end; the exit code, or -1 after a signal.
    int wait()
    {
        if (pid > 0) {
            int status = 0;
            waitpid(pid, &status, 0);
            ended(status);
        }
        return exitStatus;
    }
    int stop()
    {
        terminate();
        return wait();
    }
    void terminate()
    {
        if (pid > 0)
            ::kill(pid, SIGTERM);
    }
    // Without waiting: whether the program still runs (an ended one is reaped here).
    bool running()
    {
        int status = 0;
        if (pid > 0 && waitpid(pid, &status, WNOHANG) == pid)
            ended(status);
        return pid > 0;
    }
    // After the end: whether it returned from main or called exit (not killed by a signal).
    bool exitedNormally() const { return normalExit; }

    // One line of its output with the newline; empty at the end.
    std::string line() { return lineWithin(-1).value_or(std::string()); }
    // A line that is already there or comes within `timeoutMs` (-1: no limit); the empty
    // string once the output has ended.
    std::optional<std::string> lineWithin(int timeoutMs)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            if (const size_t end = buffered.find('\n'); end != std::string::npos) {
                std::string l = buffered.substr(0, end + 1);
                buffered.erase(0, end + 1);
                return l;
            }
            if (outFd < 0) {
                std::string rest;
                rest.swap(buffered);
                return rest;
            }
            int wait = -1;
            if (timeoutMs >= 0) {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                      deadline - std::chrono::steady_clock::now())
                                      .count();
                if (left < 0)
                    return std::nullopt;
                wait = static_cast<int>(left);
            }
            pollfd p{outFd, POLLIN, 0};
            const int ready = poll(&p, 1, wait);
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready == 0)
                return std::nullopt;
            char chunk[4096];
            const ssize_t n = read(outFd, chunk, sizeof chunk);
            if (n > 0) {
                buffered.append(chunk, static_cast<size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                close(outFd);
                outFd = -1;
            }
        }
    }
    // Reads up to the "ready" line; false when it never comes.
    bool ready()
    {
        for (std::string l = line(); !l.empty(); l = line())
            if (l == "ready\n")
                return true;
        return false;
    }
    // Writes `text` to its standard input at once.
    void send(const std::string& text)
    {
        if (!in)
            return;
        fputs(text.c_str(), in);
        fflush(in);
    }
    // Sends one run-time control and returns its answer line without the newline.
    std::string control(const std::string& text)
    {
        send(text + "\n");
        std::string answer = line();
        if (!answer.empty() && answer.back() == '\n')
            answer.pop_back();
        return answer;
    }
    void closeInput()
    {
        if (in)
            fclose(in);
        in = nullptr;
    }

    pid_t pid = -1;
    FILE* in = nullptr;

private:
    void ended(int status)
    {
        pid = -1;
        normalExit = WIFEXITED(status);
        exitStatus = normalExit ? WEXITSTATUS(status) : -1;
    }

    int outFd = -1;
    std::string buffered;
    int exitStatus = -1;
    bool normalExit = false;
};

} // namespace virelo::sim
