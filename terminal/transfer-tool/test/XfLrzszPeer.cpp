/*
 * Runs an lrzsz program under socat on the master side of a new pty and reaps it afterwards. The
 * pty is made raw before the program starts, and Wait and the destructor share pid_ to know
 * whether there is still a child to collect.
 */
#include "XfLrzszPeer.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <pty.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace brisel::test {

TLrzszPeer::TLrzszPeer(const std::string& command, const std::string& folder)
{
    char name[256];
    if (openpty(&master_, &slave_, name, nullptr, nullptr) != 0)
        throw std::runtime_error("openpty failed");
    slavePath_ = name;
    // Without raw mode the terminal layer would echo bytes, translate line ends and act on control
    // characters, which ruins binary data.
    termios tio{};
    tcgetattr(slave_, &tio);
    cfmakeraw(&tio);
    tcsetattr(slave_, TCSANOW, &tio);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, master_, 3);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // The folder sits in single quotes and so must not contain one; the command is left unquoted
    // so that the shell splits its arguments.
    std::string system = "SYSTEM:cd '" + folder + "' && exec " + command;
    const char* argv[] = {"socat", "FD:3,rawer", system.c_str(), nullptr};
    int rc = posix_spawnp(&pid_, "socat", &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        throw std::runtime_error("cannot start socat");
}

bool TLrzszPeer::Wait(int timeoutMs)
{
    if (pid_ < 0)
        return true;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            // A reaped pid may be given to another process, so it is forgotten here; later calls
            // return true and the destructor sends no signal.
            pid_ = -1;
            return true;
        }
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

TLrzszPeer::~TLrzszPeer()
{
    if (pid_ > 0 && !Wait(0)) {
        kill(pid_, SIGTERM);
        Wait(2000);
    }
    close(slave_);
    close(master_);
}

} // namespace brisel::test
