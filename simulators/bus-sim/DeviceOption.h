#pragma once
// Devices as given on the simulator's command line:
//   MODEL:PROTOCOL:ID:SPEED[:FAULT...]
// MODEL is a catalogue name ("AX-12", case does not matter) or a model number; FAULT is
// "silent" or "corrupt=N[/checksum|truncated|garbage|otherid]" (every N-th answer spoilt).
#include "bus-sim/SimDevice.h"

#include <optional>
#include <string>
#include <string_view>

namespace virelo::bus::sim {

struct DeviceOption {
    int row = -1;
    uint8_t id = 0;
    uint32_t baudrate = 0;
    DeviceFaults faults;
};

std::optional<DeviceOption> parseDeviceOption(std::string_view text, std::string* error = nullptr);
std::optional<SimDevice> makeDevice(const DeviceOption& option, std::string* error = nullptr);

} // namespace virelo::bus::sim
