/*
 * Puts a damaged line between our port and an lrzsz program. One relay thread carries bytes from
 * the pty master to the program's socket and another carries the replies back, each with its own
 * random generator, so the flips in one direction do not depend on the timing of the other. Both
 * threads watch running_, and the descriptors they use are closed only after they have been
 * joined.
 */
#include "XfNoisyLine.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <random>
#include <spawn.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

extern char** environ;

namespace brisel::test {

namespace {

// Writes everything unless the far side has gone or the relay stops; never raises SIGPIPE.
void WriteAll(int fd, const uint8_t* data, size_t size, const std::atomic<bool>& running)
{
    while (size > 0 && running) {
        // MSG_NOSIGNAL works only on sockets. The pty end refuses send with ENOTSOCK, and plain
        // write takes over.
        ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0 && errno == ENOTSOCK)
            n = write(fd, data, size);
        if (n > 0) {
            data += n;
            size -= static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return;
        // Waits for room instead of spinning, but for at most 50 ms, so that a stop request is
        // noticed even when the far side reads nothing.
        pollfd p{fd, POLLOUT, 0};
        poll(&p, 1, 50);
    }
}

} // namespace

TNoisyRelay::TNoisyRelay(int fdA, int fdB, double bitErrorRate, unsigned seed, long long damageFromB)
    : rate_(bitErrorRate)
{
    // A blocking read or write could hold a thread for good and make Stop hang in join.
    for (int fd : {fdA, fdB})
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    // The two directions get different seeds, for example 1 and 7920, so they do not repeat the
    // same flips.
    aToB_ = std::thread([=, this] { Copy(fdA, fdB, seed, -1); });
    bToA_ = std::thread([=, this] { Copy(fdB, fdA, seed * 7919u + 1u, damageFromB); });
}

TNoisyRelay::~TNoisyRelay() { Stop(); }

void TNoisyRelay::Stop()
{
    // The flag must be cleared before the joins, or the threads would go on. A second call finds
    // nothing to join, so the destructor may follow an explicit Stop.
    running_ = false;
    if (aToB_.joinable())
        aToB_.join();
    if (bToA_.joinable())
        bToA_.join();
}

void TNoisyRelay::Copy(int from, int to, unsigned seed, long long damageAt)
{
    std::mt19937_64 random(seed);
    // Bits to pass before the next flip: flips are independent, one per 1/rate bits on average.
    std::geometric_distribution<long long> gap(rate_ > 0 ? rate_ : 0.5);
    // Minus one turns random flips off. The distribution needs a valid parameter even then, hence
    // the 0.5, but it is not drawn from.
    long long untilFlip = rate_ > 0 ? gap(random) : -1;
    uint8_t buffer[4096];
    while (running_) {
        pollfd p{from, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0)
            continue;
        ssize_t n = read(from, buffer, sizeof buffer);
        if (n == 0)
            return; // the far side has closed
        if (n < 0) {
            if (errno == EAGAIN || errno == EINTR)
                continue;
            return;
        }
        // damageAt counts from the start of the current chunk. With offset 30000 and full chunks
        // of 4096, seven chunks bring it down to 1328, which is hit in the eighth; after that it
        // is negative and cannot match again.
        if (damageAt >= 0 && damageAt < n) {
            buffer[damageAt] ^= 0x01;
            ++flips_;
        }
        damageAt -= n;
        if (untilFlip >= 0) {
            long long bits = n * 8LL;
            long long at = untilFlip;
            // Two bytes are 16 bits. With untilFlip 5, bit 5 is flipped; a gap of 12 then leads to
            // 18, and the 2 left over carries into the next chunk. The extra 1 steps past the
            // flipped bit, which a gap of 0 would otherwise flip back.
            for (; at < bits; at += gap(random) + 1) {
                buffer[at / 8] = static_cast<uint8_t>(buffer[at / 8] ^ (1u << (at % 8)));
                ++flips_;
            }
            untilFlip = at - bits;
        }
        WriteAll(to, buffer, static_cast<size_t>(n), running_);
    }
}

TLrzszProcess::TLrzszProcess(const std::string& command, const std::string& folder)
{
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0)
        throw std::runtime_error("socketpair failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, sv[1], 0);
    posix_spawn_file_actions_adddup2(&actions, sv[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // exec replaces the shell, so pid_ is the program itself and its signals and exit status are
    // not the shell's.
    std::string script = "cd '" + folder + "' && exec " + command;
    const char* argv[] = {"sh", "-c", script.c_str(), nullptr};
    int rc = posix_spawnp(&pid_, "sh", &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    // If our copy of the child's end stayed open, the relay would not see end of file when the
    // program exits.
    close(sv[1]);
    line_ = sv[0];
    if (rc != 0)
        throw std::runtime_error("cannot start " + command);
}

bool TLrzszProcess::Wait(int timeoutMs)
{
    if (pid_ < 0)
        return true;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            // A death by signal is reported the way shells do it: SIGTERM, 15, gives 143.
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return true;
        }
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

TLrzszProcess::~TLrzszProcess()
{
    if (pid_ > 0 && !Wait(0)) {
        kill(pid_, SIGTERM);
        // A program can catch or ignore SIGTERM but not SIGKILL, so the second attempt ends it.
        if (!Wait(2000)) {
            kill(pid_, SIGKILL);
            Wait(2000);
        }
    }
    close(line_);
}

TNoisyLrzszPeer::TNoisyLrzszPeer(const std::string& command, const std::string& folder, double bitErrorRate,
                                 unsigned seed, long long damageFromPeer)
    : process_(command, folder)
{
    char name[256];
    if (openpty(&master_, &slave_, name, nullptr, nullptr) != 0)
        throw std::runtime_error("openpty failed");
    slavePath_ = name;
    termios tio{};
    tcgetattr(slave_, &tio);
    cfmakeraw(&tio);
    tcsetattr(slave_, TCSANOW, &tio);
    // Started last because it needs both the program's socket and the raw pty. The open slave_
    // also keeps reads on the master from failing before our port is opened, which would end a
    // relay thread.
    relay_ = std::make_unique<TNoisyRelay>(master_, process_.Line(), bitErrorRate, seed, damageFromPeer);
}

TNoisyLrzszPeer::~TNoisyLrzszPeer()
{
    // The threads must be gone before the master is closed, since its number could be reused for
    // another file while they still read from it.
    relay_.reset();
    close(slave_);
    close(master_);
}

} // namespace brisel::test
