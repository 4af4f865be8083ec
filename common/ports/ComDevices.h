#pragma once
// The serial devices behind the COM ports: for every present serial device, the COM number it
// serves and its description. Devices come from a device source (udev on a real system) and
// from the ports folder; COM numbers from the port map.
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace virelo {

struct ttcomdevice {
    int32_t com = -1; // -1 when no COM number could be determined
    QString devicename;
};
using tcomdevicelist = std::vector<ttcomdevice>;

// One serial device as the system knows it.
struct TTtyDevice {
    std::string devNode; // /dev/ttyUSB0
    QString description; // product string or model name
};

class TDeviceSource {
public:
    virtual ~TDeviceSource() = default;
    // Present serial devices in enumeration order; nullopt when the source is unusable.
    virtual std::optional<std::vector<TTtyDevice>> Enumerate() = 0;
};

// The system's device source (udev).
std::unique_ptr<TDeviceSource> MakeSystemDeviceSource();

// The COM number in a device's display name: the last parenthesised part (or the trailing text
// when the name does not end in ")"), if it contains "COM", with "COM" removed, as a decimal
// integer; -1 otherwise. "USB Serial Port (COM7)" gives 7, "COM1" gives 1.
int ComToken(const QString& name);

// Fills `list` with the present devices, one entry each under the one COM name the port map
// lists it under (its display name being "description (COMn)"; a device that several names
// reach still gets one entry), then the ports-folder entries no device of the source backs
// (ptys, for instance), again one per device. Returns the count; returns 0 and leaves `list` untouched
// when the source is unusable.
int GetComDeviceList(tcomdevicelist& list, TDeviceSource& source);
int GetComDeviceList(tcomdevicelist& list);

// The description given to a ports-folder entry whose target no device source knows.
QString PortsFolderDescription(const std::string& target);

} // namespace virelo
