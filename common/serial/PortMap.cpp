/*
 * Maps COM numbers to Linux devices and back. A number leads to a symlink in the ports folder if
 * there is one, otherwise to a fixed device name, and comDevicePath is where that choice is made.
 * Listing and reverse lookup build on it: existing numbers are collected first, then reduced to
 * one number per device. Nothing is cached, so changes to the folder or the environment show in
 * the next call.
 */
#include "serial/PortMap.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace virelo {

// The first variable that is set and not empty decides, and /tmp replaces a missing home.
fs::path portsDir()
{
    if (const char* dir = std::getenv("VIRELO_PORTS_DIR"); dir && *dir)
        return dir;
    if (const char* cfg = std::getenv("XDG_CONFIG_HOME"); cfg && *cfg)
        return fs::path(cfg) / "Virelo" / "ports";
    const char* home = std::getenv("HOME");
    return fs::path(home && *home ? home : "/tmp") / ".config" / "Virelo" / "ports";
}

// Accepts either letter case and leading zeros, so "com007" gives 7.
std::optional<int> comNumber(std::string_view name)
{
    if (name.size() < 4)
        return std::nullopt;
    for (int i = 0; i < 3; ++i)
        if (std::toupper(static_cast<unsigned char>(name[static_cast<size_t>(i)])) != "COM"[i])
            return std::nullopt;
    std::string_view digits = name.substr(3);
    // from_chars would accept a minus sign, so the first character must be a digit.
    if (digits.size() > 3 || !std::isdigit(static_cast<unsigned char>(digits[0])))
        return std::nullopt;
    int n = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    // Rejects trailing characters: "COM1a" parses as 1 but stops before the end.
    if (ec != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    if (n < kMinComNumber || n > kMaxComNumber)
        return std::nullopt;
    return n;
}

std::string comName(int number) { return "COM" + std::to_string(number); }

static fs::path portsEntry(int number) { return portsDir() / comName(number); }

// COM1 gives /dev/ttyS0, COM33 /dev/ttyUSB0 and COM65 /dev/ttyACM0. The path is not checked for
// existence.
std::string comDevicePath(int number)
{
    std::error_code ec;
    fs::path entry = portsEntry(number);
    // Does not follow the link, so a dangling one still overrides the fixed name.
    if (fs::is_symlink(entry, ec))
        return entry.string();
    if (number >= 1 && number <= 32)
        return "/dev/ttyS" + std::to_string(number - 1);
    if (number >= 33 && number <= 64)
        return "/dev/ttyUSB" + std::to_string(number - 33);
    if (number >= 65 && number <= 96)
        return "/dev/ttyACM" + std::to_string(number - 65);
    return entry.string();
}

std::string resolvePortName(std::string_view nameOrPath)
{
    if (auto n = comNumber(nameOrPath))
        return comDevicePath(*n);
    return std::string(nameOrPath);
}

// A path that cannot be resolved, for instance because it is missing, comes back unchanged.
static fs::path canonicalOrSelf(const fs::path& p)
{
    std::error_code ec;
    fs::path c = fs::canonical(p, ec);
    return ec ? p : c;
}

// Yields the number the device is listed under: if COM1 and a link COM240 reach the same device,
// the answer is 240.
std::optional<int> comNumberOfDevice(const std::string& devicePath)
{
    const fs::path wanted = canonicalOrSelf(devicePath);
    for (const TListedPort& port : listedComPorts())
        if (port.device == wanted)
            return port.number;
    return std::nullopt;
}

// The kernel makes ttyS nodes for UARTs that are not there; sysfs type 0 marks them.
static bool isAbsentUart(const fs::path& device)
{
    // Resolved first, so a ports folder link to such a node is recognised as well.
    std::string name = canonicalOrSelf(device).filename().string();
    if (name.rfind("ttyS", 0) != 0)
        return false;
    std::ifstream type("/sys/class/tty/" + name + "/type");
    int value = -1;
    // An unreadable type counts as present.
    return type >> value && value == 0;
}

std::vector<int> existingComPorts()
{
    std::vector<int> ports;
    for (int n = kMinComNumber; n <= kMaxComNumber; ++n) {
        std::error_code ec;
        fs::path path = comDevicePath(n);
        // exists follows links, so a dangling one drops out here.
        if (fs::exists(path, ec) && !isAbsentUart(path))
            ports.push_back(n);
    }
    return ports;
}

std::vector<TListedPort> listedComPorts()
{
    std::map<std::string, TListedPort> byDevice;
    for (const int n : existingComPorts()) {
        std::error_code ec;
        const bool link = fs::is_symlink(portsEntry(n), ec);
        const std::string device = canonicalOrSelf(comDevicePath(n)).string();
        // With links 150 and 151 to one device, 150 stays. With COM1 by convention and COM240 as a
        // link, 240 takes over.
        auto [it, fresh] = byDevice.try_emplace(device, TListedPort{n, device, link});
        // Numbers come ascending: a later one replaces only a convention name by a link.
        if (!fresh && link && !it->second.fromPortsFolder)
            it->second = {n, device, true};
    }
    std::vector<TListedPort> ports;
    ports.reserve(byDevice.size());
    for (auto& [device, port] : byDevice)
        ports.push_back(port);
    // The map is ordered by device path, so order by number has to be restored.
    std::sort(ports.begin(), ports.end(), [](const TListedPort& x, const TListedPort& y) { return x.number < y.number; });
    return ports;
}

// Character devices match by device number, so two nodes of one device are equal; other files
// match by inode. If either path is missing the answer is false.
bool sameDevice(const std::string& a, const std::string& b)
{
    struct stat sa {
    }, sb{};
    if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0)
        return false;
    if (S_ISCHR(sa.st_mode) && S_ISCHR(sb.st_mode))
        return sa.st_rdev == sb.st_rdev;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// A name as the programs write one: "COM" + number exactly, or an absolute device path.
static std::optional<std::string> portDevicePath(std::string_view name)
{
    if (const auto n = comNumber(name))
        return name == comName(*n) ? std::optional(comDevicePath(*n)) : std::nullopt;
    if (!name.empty() && name.front() == '/')
        return std::string(name);
    return std::nullopt;
}

bool isSamePort(std::string_view a, std::string_view b)
{
    // Equal names match even when no such device exists.
    if (a == b)
        return true;
    const auto da = portDevicePath(a);
    const auto db = portDevicePath(b);
    return da && db && sameDevice(*da, *db);
}

bool registerComPort(int number, const std::string& target, std::string* error)
{
    std::error_code ec;
    fs::create_directories(portsDir(), ec);
    fs::path entry = portsEntry(number);
    // create_symlink fails on an existing entry, so the old one goes first. Its error is
    // overwritten by the next call, whose result decides. The target need not exist.
    fs::remove(entry, ec);
    fs::create_symlink(target, entry, ec);
    if (ec && error)
        *error = "cannot register " + comName(number) + ": " + ec.message();
    return !ec;
}

bool unregisterComPort(int number)
{
    std::error_code ec;
    fs::path entry = portsEntry(number);
    // Removes the link, never its target, and leaves an entry that is not a link alone.
    return fs::is_symlink(entry, ec) && fs::remove(entry, ec);
}

std::optional<int> freeComNumber(int from)
{
    for (int n = std::max(from, kMinComNumber); n <= kMaxComNumber; ++n) {
        std::error_code ec;
        // The link test comes on top of exists because a dangling link still occupies its number.
        if (!fs::is_symlink(portsEntry(n), ec) && !fs::exists(comDevicePath(n), ec))
            return n;
    }
    return std::nullopt;
}

} // namespace virelo
