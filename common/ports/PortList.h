#pragma once
// The two-column port lists both programs offer: "COM" + number and the device behind it, only
// for ports that both the system's port names and the device list know.
#include "ports/ComDevices.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace virelo {

struct TPortRow {
    QString name;   // "COM3", or "TELNET"
    QString device; // description of the device behind the port, or "Socket"
    int number = 0; // 1..255; 0 for the TELNET row
};

enum class TPortListStyle {
    Configurator, // "|" in descriptions becomes a blank
    Terminal,     // descriptions unchanged, plus the TELNET / Socket row
};

struct TPortList {
    std::vector<TPortRow> rows;
    bool FailToGetComList = false; // no COM name could be taken from the system's list
};

// The system's serial port names ("COM" + number of every port whose device exists).
std::vector<QString> SystemPortNames();

// Applies the list rules: names stripped of "COM" and converted, 1..255 only, sorted, one row
// each; when any remains, the device list (fetched through `deviceWalk` only then) names each
// row by its first device of that number and rows without a device go. `systemNames` nullopt
// means the names could not be read at all.
TPortList BuildPortList(const std::optional<std::vector<QString>>& systemNames,
                        const std::function<tcomdevicelist()>& deviceWalk, TPortListStyle style);

// The same from the system: its port names and the given device source.
TPortList ReadPortList(TPortListStyle style, TDeviceSource& source);

struct TPortColumnWidths {
    int name = 0;
    int device = 0;
    int dropDown = 0;
};
constexpr double kConfiguratorColumnFactor = 1.2;
constexpr double kTerminalColumnFactor = 1.1;

// Column 0: factor x the widest name; column 1: factor x the widest description + 10; both
// rounded half away from zero; the drop-down is as wide as both. `textWidth` is the caller's
// font metrics.
TPortColumnWidths PortColumnWidths(const std::vector<TPortRow>& rows,
                                   const std::function<int(const QString&)>& textWidth, double factor);

// Index of the row with this exact name (letter case included), or -1.
int IndexOfPort(const TPortList& list, const QString& name);

} // namespace virelo
