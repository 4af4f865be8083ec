#pragma once
// Run-time controls of the simulators: one per line on standard input, each answered with one
// line on standard output ("ok", "ok <value>" or "error: <reason>"). End of input leaves the
// simulator running; it stops on SIGINT, SIGTERM or SIGHUP.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace virelo::sim {

using ControlWords = std::span<const std::string>;
// Carries out one control and returns its answer line (without the newline).
using ControlHandler = std::function<std::string(ControlWords words)>;

class ControlInput {
public:
    explicit ControlInput(int fd);
    // -1 once the input has ended: nothing more to poll.
    int fd() const { return fd_; }
    // Reads what is waiting and answers every complete line; blank lines are skipped.
    void readAvailable(const ControlHandler& handler);

private:
    int fd_;
    std::string pending_;
};

std::vector<std::string> splitWords(std::string_view line);
std::string errorAnswer(std::string_view reason);
// Prints an answer or status line on standard output at once.
void printLine(std::string_view line);

// A descriptor that becomes readable once SIGINT, SIGTERM or SIGHUP arrives.
int installStopSignals();
bool stopRequested();

} // namespace virelo::sim
