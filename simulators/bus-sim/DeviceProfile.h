#pragma once
// What the simulator knows about a device family beyond its catalogue map: where the status
// return level sits, which goal the device follows, and factory values that differ from the
// plain "lowest allowed value" rule.
#include "catalogue/Maps.h"

#include <cstdint>
#include <span>

namespace virelo::bus::sim {

struct InitialValue {
    uint16_t address;
    uint8_t width;
    int64_t value;
};

struct Motion {
    uint16_t goal = 0;
    uint16_t present = 0;
    uint8_t width = 0;     // 0: the device does not move
    uint16_t moving = 0;   // "Moving" flag, 0 = none
    int32_t unitsPerSecond = 0;
};

struct DeviceProfile {
    uint16_t statusReturnLevel = 0;  // 0 = the device always answers
    Motion motion;
    std::span<const InitialValue> initial;
};

const DeviceProfile& deviceProfile(tarvik::TMemMapName map);

// Table length used while the catalogue has no map for the family yet.
int fallbackTableLength(tarvik::TMemMapName map);

} // namespace virelo::bus::sim
