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

// How a table value is stored.
enum class Encoding : uint8_t {
    Unsigned,
    Signed,        // two's complement
    SignMagnitude, // bits 0-9 the magnitude, bit 10 set when negative
};

// A present value that chases a goal value.
struct Drive {
    uint16_t goal = 0; // 0 = no goal item; the present value then follows the motion
    uint16_t present = 0;
    uint8_t width = 0; // 0 = none
    Encoding encoding = Encoding::Unsigned;
    int32_t ratePerSecond = 0; // how fast the present value moves towards the goal
};

// What the device's control mode is read from.
enum class ModeRule : uint8_t {
    AngleLimits,   // protocol 1.0: CW = CCW = 0 wheel, both 4095 multi-turn, torque-control flag
    OperatingMode, // protocol 2.0: the "Operating Mode" byte at address 11
};

enum class DriveMode : uint8_t { None,
                                 Position,
                                 ExtendedPosition,
                                 Speed,
                                 Torque };

struct Motion {
    Drive position;
    uint16_t moving = 0; // "Moving" flag, 0 = none
    Drive speed;         // goal speed -> present speed
    Drive torque;        // goal torque -> present load or current
    ModeRule rule = ModeRule::AngleLimits;
    uint16_t torqueControl = 0; // protocol 1.0 torque-control flag, 0 = none
    // Operating-mode values, -1 = the device has no such mode.
    int16_t opTorque = -1, opSpeed = -1, opPosition = -1, opPosition2 = -1, opExtended = -1;
    uint32_t positionTurn = 0;   // position units per turn where the position wraps; 0 = never
    double positionPerSpeed = 0; // position units per second for one unit of speed
};

struct DeviceProfile {
    uint16_t statusReturnLevel = 0; // 0 = the device always answers
    Motion motion;
    std::span<const InitialValue> initial;
    bool sensors = false; // AX-S1: infrared, light and sound readings that change over time
};

const DeviceProfile& deviceProfile(tarvik::TMemMapName map);

// Table length used while the catalogue has no map for the family yet.
int fallbackTableLength(tarvik::TMemMapName map);

} // namespace virelo::bus::sim
