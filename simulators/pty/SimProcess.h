#pragma once
// A simulator started as a separate process (by the tests, the benchmarks and the picture
// programs): its standard output read line by line, its standard input taking run-time controls;
// killed and reaped when the object goes.
#include <csignal>
#include <cstdio>
#include <fcntl.h>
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
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (out)
            fclose(out);
        closeInput();
    }

    // False when the program cannot be started.
    bool start(const std::string& program, std::vector<std::string> args)
    {
        int output[2], input[2];
        if (pipe2(output, O_CLOEXEC) != 0 || pipe2(input, O_CLOEXEC) != 0)
            return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
        args.insert(args.begin(), program);
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        const bool started = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0;
        posix_spawn_file_actions_destroy(&actions);
        close(output[1]);
        close(input[0]);
        out = fdopen(output[0], "r");
        in = fdopen(input[1], "w");
        if (!started)
            pid = -1;
        return started;
    }

    int wait()
    {
        int status = 0;
        waitpid(pid, &status, 0);
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    int stop()
    {
        kill(pid, SIGTERM);
        return wait();
    }
    // One line of its output with the newline; empty at the end.
    std::string line()
    {
        char buffer[4096] = {};
        return fgets(buffer, sizeof buffer, out) ? std::string(buffer) : std::string();
    }
    // Reads up to the "ready" line; false when it never comes.
    bool ready()
    {
        for (std::string l = line(); !l.empty(); l = line())
            if (l == "ready\n")
                return true;
        return false;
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
    void closeInput()
    {
        if (in)
            fclose(in);
        in = nullptr;
    }

    pid_t pid = -1;
    FILE* out = nullptr;
    FILE* in = nullptr;
};

} // namespace virelo::sim
