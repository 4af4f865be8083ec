#include "pty/Control.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace virelo::sim {

ControlInput::ControlInput(int fd)
    : fd_(fd) {}

void ControlInput::readAvailable(const ControlHandler& handler)
{
    if (fd_ < 0)
        return;
    char buffer[4096];
    const ssize_t n = ::read(fd_, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN))
        return;
    // Zero bytes means end of input, and other read errors end it too. The descriptor is forgotten
    // here, not closed.
    if (n <= 0) {
        fd_ = -1;
        return;
    }
    pending_.append(buffer, static_cast<size_t>(n));
    size_t start = 0;
    for (size_t end; (end = pending_.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::vector<std::string> words = splitWords(std::string_view(pending_).substr(start, end - start));
        if (!words.empty())
            printLine(handler(words));
    }
    // Keeps the tail after the last newline: with "unplug\nrep" start is 7, so "rep" waits for the
    // rest.
    pending_.erase(0, start);
}

std::vector<std::string> splitWords(std::string_view line)
{
    std::vector<std::string> words;
    size_t i = 0;
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (i < line.size()) {
        while (i < line.size() && blank(line[i]))
            ++i;
        const size_t start = i;
        while (i < line.size() && !blank(line[i]))
            ++i;
        if (i > start)
            words.emplace_back(line.substr(start, i - start));
    }
    return words;
}

std::string errorAnswer(std::string_view reason) { return "error: " + std::string(reason); }

void printLine(std::string_view line)
{
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    // Standard output is normally block-buffered on a pipe, so a reader there would wait without
    // this.
    std::fflush(stdout);
}

namespace {

int gStopPipe[2] = {-1, -1};
std::atomic<bool> gStopped{false};

void onStopSignal(int)
{
    // Set before the byte is written, so whoever the pipe wakes already sees it. A full pipe loses
    // nothing, being readable anyway.
    gStopped = true;
    const char c = 0;
    [[maybe_unused]] const ssize_t n = ::write(gStopPipe[1], &c, 1);
}

} // namespace

int installStopSignals()
{
    if (gStopPipe[0] < 0 && pipe2(gStopPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return -1;
    struct sigaction sa {};
    sa.sa_handler = onStopSignal;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);
    // A test that closes our standard output must not kill us mid-answer.
    signal(SIGPIPE, SIG_IGN);
    // Started in the background of a shell, reading the terminal would stop us; the read fails
    // instead, which ends the controls while the line is still served.
    signal(SIGTTIN, SIG_IGN);
    return gStopPipe[0];
}

bool stopRequested() { return gStopped; }

} // namespace virelo::sim
