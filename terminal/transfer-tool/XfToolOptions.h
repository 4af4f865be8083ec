/*
 * Holds the options, usage text and port exit status that main and the parser share.
 */
#pragma once
// Command line of brisel-xfer.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/CommandLine.h"

namespace brisel {

using virelo::cli::kExitUsage;
inline constexpr int kExitPort = 1;

// Printed for --help and also handed to UsageError, so a new option has to be described here as
// well as added to the parser's rules.
inline constexpr const char* kToolUsage =
    "usage: brisel-xfer send|receive --protocol xmodem|xmodem1k|xmodemg|ymodem|ymodemg|zmodem\n"
    "                   --port DEVICE [--baud N] [--timeout MS] [--max-errors N] [--dir FOLDER]\n"
    "                   [FILE...]\n"
    "  send       sends FILE... (XMODEM: exactly one file)\n"
    "  receive    receives into --dir (XMODEM: into FILE, which is required)\n"
    "  --port     a device path or a COM name\n"
    "  --help     this text; --version the version\n"
    "Prints one line per event. Exit status: 0 success, 1 the port cannot be opened,\n"
    "2 bad command line, otherwise the transfer's exit code as a positive number.\n";

// The initial values stand for options that were not given. An empty protocol or port is how
// ParseToolOptions recognises a missing one.
struct TXfToolOptions {
    bool help = false;
    bool version = false;
    bool receive = false;
    std::string protocol;
    std::string port;
    // The type of each number sets the largest value its option accepts.
    uint32_t baud = 115200;
    // In milliseconds.
    int32_t timeout = 10000;
    int32_t maxErrors = 10;
    std::string folder;
    std::vector<std::string> files;
};

// nullopt with a message in `error` for a bad command line.
std::optional<TXfToolOptions> ParseToolOptions(const std::vector<std::string>& args, std::string& error);

} // namespace brisel
