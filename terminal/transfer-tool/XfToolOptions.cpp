#include "XfToolOptions.h"

#include <charconv>

namespace brisel {

namespace {

template <typename T>
bool ParseNumber(const std::string& text, T& value, T low)
{
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() && value >= low;
}

bool IsXModem(const std::string& p) { return p == "xmodem" || p == "xmodem1k" || p == "xmodemg"; }

} // namespace

std::optional<TXfToolOptions> ParseToolOptions(const std::vector<std::string>& args, std::string& error)
{
    TXfToolOptions o;
    bool haveCommand = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            o.help = true;
            return o;
        }
        if (a.rfind("--", 0) == 0) {
            if (i + 1 >= args.size()) {
                error = "option " + a + " needs a value";
                return std::nullopt;
            }
            const std::string& v = args[++i];
            bool ok = true;
            if (a == "--protocol")
                o.protocol = v;
            else if (a == "--port")
                o.port = v;
            else if (a == "--baud")
                ok = ParseNumber<uint32_t>(v, o.baud, 1);
            else if (a == "--timeout")
                ok = ParseNumber<int32_t>(v, o.timeout, 1);
            else if (a == "--max-errors")
                ok = ParseNumber<int32_t>(v, o.maxErrors, 1);
            else if (a == "--dir")
                o.folder = v;
            else {
                error = "unknown option " + a;
                return std::nullopt;
            }
            if (!ok) {
                error = "bad value for " + a + ": " + v;
                return std::nullopt;
            }
        } else if (!haveCommand) {
            if (a != "send" && a != "receive") {
                error = "the command must be send or receive, not " + a;
                return std::nullopt;
            }
            o.receive = a == "receive";
            haveCommand = true;
        } else {
            o.files.push_back(a);
        }
    }
    if (!haveCommand)
        error = "missing command (send or receive)";
    else if (o.protocol.empty())
        error = "missing --protocol";
    else if (!IsXModem(o.protocol) && o.protocol != "ymodem" && o.protocol != "ymodemg" &&
             o.protocol != "zmodem")
        error = "unknown protocol " + o.protocol;
    else if (o.port.empty())
        error = "missing --port";
    else if (IsXModem(o.protocol) && o.files.size() != 1)
        error = "XMODEM moves exactly one FILE";
    else if (!o.receive && o.files.empty())
        error = "nothing to send";
    else if (o.receive && !IsXModem(o.protocol) && !o.files.empty())
        error = "receive takes no FILE for " + o.protocol + " (use --dir)";
    if (!error.empty())
        return std::nullopt;
    return o;
}

} // namespace brisel
