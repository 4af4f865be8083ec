// tarvik-scan: finds the devices on a servo bus through the bus library, identifies them from
// the catalogue and, on request, prints a device's control table decoded as the grid shows it.
#include "CataloguePrint.h"
#include "bus/BusLibrary.h"
#include "catalogue/Decode.h"
#include "catalogue/ModelTable.h"

#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

using namespace tarvik;

namespace {

const char* const kUsage = R"(usage: tarvik-scan --port COMn|DEVICE [--protocol 1|2] [--speeds N,N,...|--all-speeds]
                   [--ids LIST] [--broadcast] [--offset MS] [--table ID@SPEED] [--json]

Pings every ID at each line speed (or sends one broadcast ping with --broadcast), reads the
first 9 bytes of each device that answers and names it from the catalogue. With --table, reads
the whole control table of one device and prints it decoded.

  --protocol   packet protocol: 1 (library norvan) or 2 (telvar); default 1
  --speeds     line speeds to scan, fastest first; default the common factory speeds
  --all-speeds the configurator's whole speed table of the protocol
  --ids        IDs to ping, e.g. 0-9,100; default 0-253 (ignored with --broadcast)
  --offset     milliseconds added to every reply allowance (USB adapters); default 0
)";

int usageError(const std::string& message)
{
    std::cerr << "tarvik-scan: " << message << "\n\n" << kUsage;
    return 2;
}

// The configurator's scan speeds, fastest first.
std::vector<uint32_t> speedTable(int protocol)
{
    if (protocol == 2)
        return {10500000, 4500000, 4000000, 3000000, 2000000, 1000000, 115200, 57600, 9600};
    std::vector<uint32_t> speeds = {4000000, 3500000, 3000000, 2500000, 2250000};
    for (int n = 0; n <= 254; ++n)
        speeds.push_back(BaudIndToRealbaudrate(bdTypeDX, static_cast<uint8_t>(n)));
    return speeds;
}

std::vector<uint32_t> commonSpeeds(int protocol)
{
    if (protocol == 2)
        return {4000000, 3000000, 2000000, 1000000, 115200, 57600, 9600};
    return {3000000, 2000000, 1000000, 500000, 400000, 250000, 200000, 117647, 57143};
}

bool parseNumber(const std::string& text, long long& value)
{
    try {
        size_t used = 0;
        value = std::stoll(text, &used, 0);
        return used == text.size();
    } catch (const std::exception&) {
        return false;
    }
}

// "0-9,100" -> 0..9 and 100.
bool parseIds(const std::string& text, std::vector<int>& ids)
{
    std::stringstream list(text);
    std::string item;
    while (std::getline(list, item, ',')) {
        const size_t dash = item.find('-');
        long long first = 0, last = 0;
        if (!parseNumber(item.substr(0, dash), first))
            return false;
        last = first;
        if (dash != std::string::npos && !parseNumber(item.substr(dash + 1), last))
            return false;
        if (first < 0 || last > 253 || first > last)
            return false;
        for (long long id = first; id <= last; ++id)
            ids.push_back(static_cast<int>(id));
    }
    return !ids.empty();
}

struct Found {
    int id;
    uint32_t speed;
    int row;
    std::string name;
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
    bool broadcast = false, json = false, allSpeeds = false;
    long long offset = 0;
    std::vector<uint32_t> speeds;
    std::vector<int> pingIds;
    int tableId = -1;
    uint32_t tableSpeed = 0;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size())
                return false;
            out = args[++i];
            return true;
        };
        std::string v;
        long long n = 0;
        if (a == "-h" || a == "--help") {
            std::cout << kUsage;
            return 0;
        } else if (a == "--port") {
            if (!value(port))
                return usageError("--port needs a port");
        } else if (a == "--protocol") {
            if (!value(v) || !parseNumber(v, n) || (n != 1 && n != 2))
                return usageError("--protocol must be 1 or 2");
            protocol = static_cast<int>(n);
        } else if (a == "--speeds") {
            if (!value(v))
                return usageError("--speeds needs a list");
            std::stringstream list(v);
            std::string item;
            while (std::getline(list, item, ',')) {
                if (!parseNumber(item, n) || n <= 0 || n > 20000000)
                    return usageError("bad speed \"" + item + "\"");
                speeds.push_back(static_cast<uint32_t>(n));
            }
        } else if (a == "--ids") {
            if (!value(v) || !parseIds(v, pingIds))
                return usageError("--ids needs IDs from 0 to 253, e.g. 0-9,100");
        } else if (a == "--all-speeds") {
            allSpeeds = true;
        } else if (a == "--broadcast") {
            broadcast = true;
        } else if (a == "--json") {
            json = true;
        } else if (a == "--offset") {
            if (!value(v) || !parseNumber(v, offset) || offset < 0 || offset > 10000)
                return usageError("--offset must be 0 to 10000");
        } else if (a == "--table") {
            long long speed = 0;
            const size_t at = i + 1 < args.size() ? args[i + 1].find('@') : std::string::npos;
            if (!value(v) || at == std::string::npos || !parseNumber(v.substr(0, at), n) || n < 0 || n > 253
                || !parseNumber(v.substr(at + 1), speed) || speed <= 0)
                return usageError("--table needs ID@SPEED, e.g. 1@57600");
            tableId = static_cast<int>(n);
            tableSpeed = static_cast<uint32_t>(speed);
        } else {
            return usageError("unknown argument " + a);
        }
    }
    if (port.empty())
        return usageError("--port is required");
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
    const uint64_t h = bus.OpenPort(port.c_str(), tableId >= 0 ? tableSpeed : speeds.front());
    if (h == 0) {
        std::cerr << "tarvik-scan: cannot open " << port << "\n";
        return 1;
    }
    bus.SetTimeOutOffset(h, static_cast<int32_t>(offset));
    uint16_t err = 0;

    if (tableId >= 0) {
        TCurrentDevice device;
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
        SelectCurrentDevice(device, protocol);
        std::vector<uint8_t> bytes(device.CtrlTable.Byte.begin(), device.CtrlTable.Byte.begin() + length);
        const int row = FindDeviceInfoRow(device.CtrlTable.u16(0), protocol);
        PrintDecoded(std::cout, DecodeControlTable(row, bytes, 0), json ? TPrintFormat::Json : TPrintFormat::Tsv);
        bus.ClosePort(h);
        return 0;
    }

    std::vector<Found> found;
    for (uint32_t speed : speeds) {
        if (!bus.SetBaudrate(h, speed)) {
            std::cerr << "tarvik-scan: cannot change the line speed to " << speed << " bps\n";
            continue;
        }
        std::vector<int> ids;
        if (broadcast) {
            uint8_t answers[256 * 3] = {};
            int32_t count = protocol == 1 ? 254 : 253;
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
            found.push_back({id, speed, row, row >= 0 ? who.name : "???"});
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
    return found.empty() ? 3 : 0;
}
