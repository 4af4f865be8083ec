// tarvik-scan: finds the devices on a servo bus through the bus library, identifies them from
// the catalogue and, on request, prints a device's control table decoded as the grid shows it.
#include "catalogue-tool/CataloguePrint.h"
#include "bus/BusLibrary.h"
#include "catalogue/Decode.h"
#include "catalogue/ModelTable.h"
#include "catalogue/QuickScanSpeeds.h"
#include "cli/CommandLine.h"
#include "monitor/MonitorText.h"
#include "serial/PortMap.h"
#include "serial/PortPermission.h"

#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

using namespace tarvik;

namespace {

const char* const kUsage = R"(usage: tarvik-scan --port COMn|DEVICE [--protocol 1|2] [--speeds N,N,...|--all-speeds|--quick]
                   [--ids LIST] [--broadcast] [--offset MS] [--table ID@SPEED] [--json] [--monitor]

Pings every ID at each line speed (or sends one broadcast ping with --broadcast), reads the
first 9 bytes of each device that answers and names it from the catalogue. With --table, reads
the whole control table of one device and prints it decoded.

  --protocol   packet protocol: 1 (library norvan) or 2 (telvar); default 1
  --speeds     line speeds to scan, fastest first; default the common factory speeds
  --all-speeds the configurator's whole speed table of the protocol
  --quick      the configurator's quick scan: the speeds the known models can be set to,
               fastest first, with one broadcast ping per speed under protocol 2
  --ids        IDs to ping, e.g. 0-9,100; default 0-253 (ignored with --broadcast)
  --offset     milliseconds added to every reply allowance (USB adapters); default 0
  --monitor    prints every packet sent and received on standard error, one line each (one
               JSON object each with --json), instead of the lines on the devices found
  --help       this text; --version the version
)";

// The configurator's scan speeds, fastest first.
std::vector<uint32_t> speedTable(int protocol)
{
    if (protocol == 2)
        return {10500000, 4500000, 4000000, 3000000, 2000000, 1000000, 115200, 57600, 9600};
    std::vector<uint32_t> speeds = {4000000, 3500000, 3000000, 2500000, 2250000};
    // One rate for each setting from 0 to 254, behind the five listed by hand: 260 speeds in all.
    for (int n = 0; n <= 254; ++n)
        speeds.push_back(BaudIndToRealbaudrate(bdTypeDX, static_cast<uint8_t>(n)));
    return speeds;
}

std::vector<uint32_t> commonSpeeds(int protocol)
{
    if (protocol == 2)
        return {4000000, 3000000, 2000000, 1000000, 115200, 57600, 9600};
    // The last two are the rates the devices really run at, 2000000 / 17 and 2000000 / 35, not the
    // nominal 115200 and 57600.
    return {3000000, 2000000, 1000000, 500000, 400000, 250000, 200000, 117647, 57143};
}

// "0-9,100" -> 0..9 and 100.
bool parseIds(const std::string& text, std::vector<int>& ids)
{
    std::stringstream list(text);
    std::string item;
    while (std::getline(list, item, ',')) {
        const size_t dash = item.find('-');
        // Without a dash the position is npos and substr takes the whole item, so "100" gives 100
        // as both first and last.
        const auto first = virelo::cli::ParseNumber(item.substr(0, dash));
        const auto last = dash == std::string::npos ? first : virelo::cli::ParseNumber(item.substr(dash + 1));
        // Testing the upper end against 253 is enough, for the first may not exceed it; a reversed
        // range such as 9-0 is refused.
        if (!first || !last || *last > 253 || *first > *last)
            return false;
        // IDs are appended as given: 0-3,2 lists 2 twice, and a device there is then pinged and
        // reported twice.
        for (int64_t id = *first; id <= *last; ++id)
            ids.push_back(static_cast<int>(id));
    }
    // An empty text yields no item at all and is refused here.
    return !ids.empty();
}

struct Found {
    int id;
    uint32_t speed;
    int row;
    std::string name;
};

// The packet log of --monitor: the tap runs on this, the only thread, so it prints at once.
struct TPacketLog {
    bool json = false;
    TPacketDecoder decoder;

    static void Tap(void* context, const VBUS_TapRecord* record)
    {
        auto* log = static_cast<TPacketLog*>(context);
        // The library's own time stamp is enough here, because a run opens one port once and its
        // clock never starts again.
        TTapRecord copy{record->handle, record->time_us, record->kind, record->protocol,
                        std::vector<uint8_t>(record->bytes, record->bytes + record->length)};
        const TMonitorRow row = log->decoder.Decode(copy);
        std::cerr << (log->json ? JsonRow(row) : TextRow(row)) << '\n';
    }
};

std::string errorText(uint16_t err)
{
    std::ostringstream s;
    s << "error word 0x" << std::hex << err;
    return s.str();
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string port;
    int protocol = 1;
    bool broadcast = false, json = false, allSpeeds = false, quick = false, monitor = false;
    int64_t offset = 0;
    std::vector<uint32_t> speeds;
    std::vector<int> pingIds;
    // -1 means that no --table was given; 0 would not do, as it is a valid ID.
    int tableId = -1;
    uint32_t tableSpeed = 0;
    using virelo::cli::Flag;
    using virelo::cli::ParseNumber;
    using virelo::cli::Value;
    virelo::cli::TRules rules;
    // The handlers only store or refuse single values. Conflicts between options are checked after
    // parsing, so their order on the command line does not matter.
    rules.options = {
        Value(
            {"--port"}, [&](const std::string& v, std::string&) {
                port = v;
                return true;
            },
            "needs a port"),
        Value(
            {"--protocol"}, [&](const std::string& v, std::string&) {
                const auto n = ParseNumber(v);
                // Text that is no number becomes 0, which the next line refuses.
                protocol = static_cast<int>(n.value_or(0));
                return protocol == 1 || protocol == 2;
            },
            "must be 1 or 2"),
        Value(
            {"--speeds"}, [&](const std::string& v, std::string& error) {
                std::stringstream list(v);
                std::string item;
                while (std::getline(list, item, ',')) {
                    const auto n = ParseNumber(item);
                    // The limits are tested on the wide number, before it is narrowed to 32 bits.
                    if (!n || *n <= 0 || *n > 20000000) {
                        error = "bad speed \"" + item + "\"";
                        return false;
                    }
                    speeds.push_back(static_cast<uint32_t>(*n));
                }
                return true;
            },
            "needs a list"),
        Value(
            {"--ids"}, [&](const std::string& v, std::string&) { return parseIds(v, pingIds); }, "needs IDs from 0 to 253, e.g. 0-9,100"),
        Flag({"--all-speeds"}, [&] { allSpeeds = true; }),
        Flag({"--quick"}, [&] { quick = true; }),
        Flag({"--broadcast"}, [&] { broadcast = true; }),
        Flag({"--json"}, [&] { json = true; }),
        Flag({"--monitor"}, [&] { monitor = true; }),
        Value(
            {"--offset"}, [&](const std::string& v, std::string&) {
                // Text that is no number becomes -1, which lies outside the range.
                offset = ParseNumber(v).value_or(-1);
                return offset >= 0 && offset <= 10000;
            },
            "must be 0 to 10000"),
        Value(
            {"--table"}, [&](const std::string& v, std::string&) {
                const size_t at = v.find('@');
                // Both parts are required: 1@57600 splits into ID 1 and speed 57600, while a bare
                // 1 is refused.
                if (at == std::string::npos)
                    return false;
                const auto id = ParseNumber(v.substr(0, at));
                const auto speed = ParseNumber(v.substr(at + 1));
                if (!id || *id > 253 || !speed || *speed <= 0)
                    return false;
                tableId = static_cast<int>(*id);
                tableSpeed = static_cast<uint32_t>(*speed);
                return true;
            },
            "needs ID@SPEED, e.g. 1@57600"),
    };
    rules.unknown = [](const std::string& a) { return "unknown argument " + a; };
    const std::string afterError = std::string("\n") + kUsage;
    std::string error;
    // Help and version leave before the check for --port, so they work without one.
    switch (virelo::cli::Parse(args, rules, error)) {
    case virelo::cli::TParse::Help: std::cout << kUsage; return 0;
    case virelo::cli::TParse::Version: virelo::cli::PrintVersion("tarvik-scan"); return 0;
    case virelo::cli::TParse::Error: return virelo::cli::UsageError("tarvik-scan", error, afterError);
    case virelo::cli::TParse::Run: break;
    }
    if (port.empty())
        return virelo::cli::UsageError("tarvik-scan", "--port is required", afterError);
    if (quick && (allSpeeds || !speeds.empty()))
        return virelo::cli::UsageError("tarvik-scan", "--quick chooses the speeds itself: no --speeds or --all-speeds with it", afterError);
    if (quick) {
        speeds = QuickScanSpeeds(protocol);
        // Under protocol 1 the quick scan still pings the IDs one by one, unless --broadcast was
        // given as well.
        broadcast = broadcast || protocol == 2;
    }
    // A list from --speeds is not empty here, so it wins over --all-speeds. After this line there
    // is at least one speed, which speeds.front() below relies on.
    if (speeds.empty())
        speeds = allSpeeds ? speedTable(protocol) : commonSpeeds(protocol);
    if (pingIds.empty())
        for (int id = 0; id <= 253; ++id)
            pingIds.push_back(id);

    TBusLibrary bus;
    const bool loaded = protocol == 1 ? bus.LoadBusLibrary("norvan", "NRV_") : bus.LoadBusLibrary("telvar", "TLV_");
    if (!loaded) {
        std::cerr << "tarvik-scan: cannot load the bus library: " << bus.LoadError() << "\n";
        return 1;
    }
    // The tap is given this object's address as its context, so it has to stay in place for as
    // long as the port is in use.
    TPacketLog log{json, {}};
    if (monitor) {
        // Set before the port is opened, so that the log misses none of the first packets.
        if (!bus.SetTap(&TPacketLog::Tap, &log)) {
            std::cerr << "tarvik-scan: this bus library reports no packets (it has no packet tap)\n";
            return 1;
        }
        if (!json)
            std::cerr << TextHeader() << '\n';
    }
    // A table is read at its own speed alone; a scan opens at its first speed and sets each one
    // again in the loop.
    const uint64_t h = bus.OpenPort(port.c_str(), tableId >= 0 ? tableSpeed : speeds.front());
    if (h == 0) {
        // Looks for a cause in the port's permissions; with none found the message ends after the
        // port name.
        const std::string problem = virelo::PortPermissionProblem(virelo::resolvePortName(port));
        std::cerr << "tarvik-scan: cannot open " << port << (problem.empty() ? "" : ": " + problem) << "\n";
        return 1;
    }
    bus.SetTimeOutOffset(h, static_cast<int32_t>(offset));
    uint16_t err = 0;

    if (tableId >= 0) {
        TCurrentDevice device;
        // The first 9 bytes are read on their own because they identify the model, and only the
        // model tells how long the table is. The branch covers both a failed read and a model that
        // is not recognised.
        if (!bus.ReadBlockData(h, static_cast<uint8_t>(tableId), 0, device.CtrlTable.Byte.data(), 9, &err)
            || !SelectCurrentDevice(device, protocol)) {
            std::cerr << "tarvik-scan: no known device " << tableId << " at " << tableSpeed << " bps ("
                      << errorText(err) << ")\n";
            bus.ClosePort(h);
            return 1;
        }
        const int length = device.DeviceInfo.MemMapInfoLength;
        if (!bus.ReadBlockData(h, static_cast<uint8_t>(tableId), 0, device.CtrlTable.Byte.data(), length, &err)) {
            std::cerr << "tarvik-scan: reading the control table failed (" << errorText(err) << ")\n";
            bus.ClosePort(h);
            return 1;
        }
        // The first selection saw only the 9 identifying bytes; it is repeated now that the whole
        // table is in the buffer.
        SelectCurrentDevice(device, protocol);
        // Only the bytes just read are decoded; the rest of the buffer holds nothing from the
        // device.
        std::vector<uint8_t> bytes(device.CtrlTable.Byte.begin(), device.CtrlTable.Byte.begin() + length);
        PrintDecoded(std::cout, DecodeControlTable(device.Items, bytes, 0), json ? TPrintFormat::Json : TPrintFormat::Tsv);
        bus.ClosePort(h);
        return 0;
    }

    std::vector<Found> found;
    for (uint32_t speed : speeds) {
        if (!bus.SetBaudrate(h, speed)) {
            std::cerr << "tarvik-scan: cannot change the line speed to " << speed << " bps\n";
            // One speed the port refuses does not end the scan.
            continue;
        }
        std::vector<int> ids;
        if (broadcast) {
            // Each answer takes three bytes with the ID first, so answer k is found at k * 3.
            uint8_t answers[256 * 3] = {};
            int32_t count = protocol == 1 ? 254 : 253;
            // If the broadcast ping fails, ids stays empty and the scan goes on with the next
            // speed.
            if (bus.Ping2(h, &count, answers, &err))
                for (int k = 0; k < count; ++k)
                    ids.push_back(answers[k * 3]);
        } else {
            for (int id : pingIds)
                if (bus.Ping(h, static_cast<uint8_t>(id), &err))
                    ids.push_back(id);
        }
        for (int id : ids) {
            uint8_t header[9] = {};
            THeaderIdentity who;
            int row = -1;
            // A device that has just answered is there: a late reply is worth another try.
            bool read = false;
            for (int attempt = 0; attempt < 3 && !read; ++attempt)
                read = bus.ReadBlockData(h, static_cast<uint8_t>(id), 0, header, 9, &err);
            if (read)
                row = CheckDeviceByHeader(header, sizeof header, protocol, who);
            // Recorded even when the header could not be read: the device did answer a ping, and
            // it counts for the exit status.
            found.push_back({id, speed, row, row >= 0 ? who.name : "???"});
            // With --monitor standard error belongs to the packet log; the list of devices is
            // still printed on standard output at the end.
            if (monitor)
                continue;
            std::cerr << "found ID " << id << " at " << speed << " bps: " << found.back().name;
            if (!read)
                std::cerr << " (reading its first bytes failed: " << errorText(err) << ")";
            std::cerr << "\n";
        }
    }
    bus.ClosePort(h);

    if (json) {
        std::cout << "[";
        for (size_t k = 0; k < found.size(); ++k)
            std::cout << (k ? ",\n " : "\n ") << "{\"id\": " << found[k].id << ", \"name\": " << JsonString(found[k].name)
                      << ", \"baudrate\": " << found[k].speed << ", \"row\": " << found[k].row << "}";
        std::cout << (found.empty() ? "]\n" : "\n]\n");
    } else {
        std::cout << "id\tname\tbaudrate\n";
        for (const auto& f : found)
            std::cout << f.id << '\t' << f.name << '\t' << f.speed << '\n';
    }
    // 3 tells a finished scan that found nothing from the failures above, which return 1.
    return found.empty() ? 3 : 0;
}
