// tarvik-catalogue: the configurator's device catalogue on the command line.
#include "CataloguePrint.h"
#include "HexDump.h"
#include "cli/CommandLine.h"

#include <fstream>
#include <iostream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

using namespace tarvik;

namespace {

// Parses the command line and runs one of four commands that print the catalogue or decode a hex
// dump. Options are collected first and the command is dispatched only afterwards, so --json takes
// effect wherever the parser accepts it. Results go to standard output. An unreadable file or a
// malformed dump is reported on standard error with exit code 1, while wrong arguments go through
// usageError, which adds this text to the message.
const char* const kUsage = R"(usage: tarvik-catalogue [--json] COMMAND [ARGS]

Commands:
  models                     the model table, one row per model and protocol
  maps                       the index of control-table maps: entries and rows using each
  map NAME|MODEL [--protocol 1|2]
                             every address of a map: caption, bytes, area, edit type, range,
                             value list, allowed values, offset, gain, format, reserved
  decode MODEL --protocol 1|2 [--start ADDRESS] [FILE]
                             decode a hex dump of a control table (from FILE or standard input,
                             starting at ADDRESS, default 0) into the grid's value texts

MODEL is a model name as in the table ("AX-12", "XM430-W350") or a model number.
Output is tab-separated text with a header line, or JSON with --json.
--help shows this text, --version the version.
)";

int usageError(const std::string& message)
{
    return virelo::cli::UsageError("tarvik-catalogue", message, std::string("\n") + kUsage);
}

// Builds the callback that stores an option's number. It keeps a reference, so the target must
// outlive parsing, as main's locals do. Text that is no number, or a number too large for int,
// makes it return false and the parser reports the option's message.
virelo::cli::TTakeValue number(int& value)
{
    return [&value](const std::string& text, std::string&) {
        const auto n = virelo::cli::ParseNumber(text);
        value = static_cast<int>(n.value_or(0));
        return n && *n <= std::numeric_limits<int>::max();
    };
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    TPrintFormat format = TPrintFormat::Tsv;
    // Zero stands for "not given": map accepts that, decode refuses it.
    int protocol = 0;
    int start = 0;
    std::vector<std::string> positional;
    virelo::cli::TRules rules;
    rules.options = {
        virelo::cli::Flag({"--json"}, [&] { format = TPrintFormat::Json; }),
        virelo::cli::Value({"--protocol"}, number(protocol), "needs a number"),
        virelo::cli::Value({"--start"}, number(start), "needs a number"),
    };
    // Takes all positional arguments unseen; their number and meaning are checked per command
    // below.
    rules.positional = [&](const std::string& a, std::string&) {
        positional.push_back(a);
        return true;
    };
    std::string badArgument;
    switch (virelo::cli::Parse(args, rules, badArgument)) {
    case virelo::cli::TParse::Help: std::cout << kUsage; return 0;
    case virelo::cli::TParse::Version: virelo::cli::PrintVersion("tarvik-catalogue"); return 0;
    case virelo::cli::TParse::Error: return usageError(badArgument);
    case virelo::cli::TParse::Run: break;
    }
    // These checks run before the command is looked at, so a bad option value is refused even by
    // commands that ignore it. DecodeControlTable relies on the start address being inside the
    // image.
    if (protocol != 0 && protocol != 1 && protocol != 2)
        return usageError("--protocol must be 1 or 2");
    if (start < 0 || start >= TDXAXRXMemoryMap::kSize)
        return usageError("--start must be an address from 0 to 10240");
    if (positional.empty())
        return usageError("no command given");

    const std::string& command = positional[0];
    if (command == "models" && positional.size() == 1) {
        PrintModels(std::cout, format);
        return 0;
    }
    if (command == "maps" && positional.size() == 1) {
        PrintMapIndex(std::cout, format);
        return 0;
    }
    if (command == "map" && positional.size() == 2) {
        // A map name is tried before a model, so the argument is looked up as a model only if no
        // map has that name.
        if (auto map = MapByName(positional[1])) {
            PrintMap(std::cout, *map, format);
            return 0;
        }
        const int row = FindDeviceInfoRowByModel(positional[1], protocol);
        if (row < 0)
            return usageError("no map or model named \"" + positional[1] + "\"");
        PrintMap(std::cout, DeviceInfoMapName(row), format);
        return 0;
    }
    if (command == "decode" && (positional.size() == 2 || positional.size() == 3)) {
        // The same model can have a row per protocol, so decoding needs to know which one is
        // meant.
        if (protocol == 0)
            return usageError("decode needs --protocol 1 or 2");
        const int row = FindDeviceInfoRowByModel(positional[1], protocol);
        if (row < 0)
            return usageError("no model \"" + positional[1] + "\" under protocol " + std::to_string(protocol));
        std::stringstream text;
        // Without a file argument, or with "-", the dump comes from standard input.
        if (positional.size() == 3 && positional[2] != "-") {
            std::ifstream file(positional[2], std::ios::binary);
            if (!file) {
                std::cerr << "tarvik-catalogue: cannot read " << positional[2] << "\n";
                return 1;
            }
            // An empty file sets the stream's fail bit here, but text.str() still returns an empty
            // string. That parses as zero bytes, so the output is a table without rows.
            text << file.rdbuf();
        } else {
            text << std::cin.rdbuf();
        }
        std::vector<uint8_t> bytes;
        std::string error;
        if (!ParseHexDump(text.str(), bytes, error)) {
            std::cerr << "tarvik-catalogue: " << error << "\n";
            return 1;
        }
        // The dump's first byte belongs to address start. Items only partly covered by the dump do
        // not appear.
        PrintDecoded(std::cout, DecodeControlTable(row, bytes, start), format);
        return 0;
    }
    return usageError("unknown command or wrong arguments: " + command);
}
