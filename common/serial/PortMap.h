#pragma once
// Joins the "COM<n>" names users see to Linux device paths. A symlink COM<n> in the ports
// folder wins; otherwise COM1-32 = /dev/ttyS0-31, COM33-64 = /dev/ttyUSB0-31,
// COM65-96 = /dev/ttyACM0-31.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace virelo {

constexpr int kMinComNumber = 1;
constexpr int kMaxComNumber = 255;

// $VIRELO_PORTS_DIR, else $XDG_CONFIG_HOME/Virelo/ports, else ~/.config/Virelo/ports.
std::filesystem::path portsDir();

// "COM7" / "com7" -> 7; anything else (or a number outside 1..255) -> nullopt.
std::optional<int> comNumber(std::string_view name);
std::string comName(int number);

// The device path behind COM<n>, whether or not it exists.
std::string comDevicePath(int number);
// A COM name is mapped; anything else is taken as a device path and returned unchanged.
std::string resolvePortName(std::string_view nameOrPath);
// The COM number a device is listed under (symlinks followed), if any. Where several names
// reach one device, the lowest ports-folder entry wins, else the fixed convention's number.
std::optional<int> comNumberOfDevice(const std::string& devicePath);

// The system's port-name list: every COM number whose device exists, ascending.
std::vector<int> existingComPorts();

struct TListedPort {
    int number;
    std::string device;   // the real path behind the name
    bool fromPortsFolder; // a ports-folder entry names it
};
// Every existing device once, under the COM number of comNumberOfDevice, ascending by number.
std::vector<TListedPort> listedComPorts();

// Whether two paths reach one device: the same character device, or the same file.
bool sameDevice(const std::string& a, const std::string& b);

// The port hand-over's name match: the same name, or two port names that reach one existing
// device. A port name is a COM name ("COM" + number, written exactly so: "com3" is none) or an
// absolute device path, so that a ports-folder alias, the fixed name of an adapter, its /dev
// node and a link to it (/dev/serial/by-id/...) all meet.
bool isSamePort(std::string_view a, std::string_view b);

// Ports-folder entries: COM<n> -> target. Creates the folder when needed.
bool registerComPort(int number, const std::string& target, std::string* error = nullptr);
bool unregisterComPort(int number);
// The lowest COM number with no ports-folder entry and no existing device, from `from` upwards.
std::optional<int> freeComNumber(int from = 200);

} // namespace virelo
