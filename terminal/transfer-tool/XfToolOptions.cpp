/*
 * Turns the argument list into TXfToolOptions in two steps. The shared parser first fills the
 * fields through small callbacks, then checks that need the whole line, such as the protocol
 * against the number of files, run on the result. Help and version return between the two, so they
 * need no command or port.
 */
#include "XfToolOptions.h"

#include <limits>

namespace brisel {

namespace {

bool IsXModem(const std::string& p) { return p == "xmodem" || p == "xmodem1k" || p == "xmodemg"; }

// Accepts 1 up to the largest value of T, so 2147483648 fails for an int32_t but passes for a
// uint32_t. Testing for less than 1 first keeps a negative number from turning into a huge
// unsigned one. The callback holds a reference, so the field must outlive the parse.
template <typename T>
virelo::cli::TTakeValue Number(T& value)
{
    return [&value](const std::string& text, std::string&) {
        const auto n = virelo::cli::ParseNumber(text);
        if (!n || *n < 1 || static_cast<uint64_t>(*n) > std::numeric_limits<T>::max())
            return false;
        value = static_cast<T>(*n);
        return true;
    };
}

virelo::cli::TTakeValue Text(std::string& value)
{
    return [&value](const std::string& text, std::string&) {
        value = text;
        return true;
    };
}

} // namespace

std::optional<TXfToolOptions> ParseToolOptions(const std::vector<std::string>& args, std::string& error)
{
    using virelo::cli::Value;
    TXfToolOptions o;
    bool haveCommand = false;
    virelo::cli::TRules rules;
    rules.optionPrefix = "--";
    rules.options = {
        Value({"--protocol"}, Text(o.protocol)),
        Value({"--port"}, Text(o.port)),
        Value({"--baud"}, Number(o.baud)),
        Value({"--timeout"}, Number(o.timeout)),
        Value({"--max-errors"}, Number(o.maxErrors)),
        Value({"--dir"}, Text(o.folder)),
    };
    // The first positional argument is the command and later ones are files: "send a.bin b.bin"
    // leaves receive false and stores two names.
    rules.positional = [&](const std::string& a, std::string& message) {
        if (haveCommand) {
            o.files.push_back(a);
            return true;
        }
        if (a != "send" && a != "receive") {
            message = "the command must be send or receive, not " + a;
            return false;
        }
        o.receive = a == "receive";
        haveCommand = true;
        return true;
    };
    switch (virelo::cli::Parse(args, rules, error)) {
    case virelo::cli::TParse::Help: o.help = true; return o;
    case virelo::cli::TParse::Version: o.version = true; return o;
    case virelo::cli::TParse::Error: return std::nullopt;
    case virelo::cli::TParse::Run: break;
    }
    // Only the first problem found is reported.
    if (!haveCommand)
        error = "missing command (send or receive)";
    else if (o.protocol.empty())
        error = "missing --protocol";
    else if (!IsXModem(o.protocol) && o.protocol != "ymodem" && o.protocol != "ymodemg" && o.protocol != "zmodem")
        error = "unknown protocol " + o.protocol;
    else if (o.port.empty())
        error = "missing --port";
    else if (IsXModem(o.protocol) && o.files.size() != 1)
        error = "XMODEM moves exactly one FILE";
    else if (!o.receive && o.files.empty())
        error = "nothing to send";
    else if (o.receive && !IsXModem(o.protocol) && !o.files.empty())
        error = "receive takes no FILE for " + o.protocol + " (use --dir)";
    // Text in error marks the line as bad, so the caller should pass in an empty string, as main
    // does.
    if (!error.empty())
        return std::nullopt;
    return o;
}

} // namespace brisel
