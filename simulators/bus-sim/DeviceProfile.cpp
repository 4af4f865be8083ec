/*
 * Holds the fixed data that gives each device family its behaviour: factory values, the addresses
 * and speeds of its drives, and its status level item. These are combined into profiles, and two
 * lookups pick a profile or a table length by the family's catalogue map. The data is constant and
 * lives as long as the program, so the returned references and the spans inside the profiles stay
 * valid.
 */
#include "bus-sim/DeviceProfile.h"

namespace virelo::bus::sim {

using tarvik::TMemMapName;

namespace {

// Classic servos (AX, DX, RX, EX, MX under protocol 1.0): 12 V, 32 degrees, centred.
constexpr InitialValue kClassic1023[] = {
    {5, 1, 250},
    {8, 2, 1023},
    {11, 1, 70},
    {12, 1, 60},
    {13, 1, 140},
    {14, 2, 1023},
    {16, 1, 2},
    {17, 1, 36},
    {18, 1, 36},
    {26, 1, 1},
    {27, 1, 1},
    {28, 1, 32},
    {29, 1, 32},
    {30, 2, 512},
    {34, 2, 1023},
    {36, 2, 512},
    {42, 1, 120},
    {43, 1, 32},
    {48, 2, 32},
};
// Each entry is address, width in bytes and value. Goal and present position both start at 2048,
// the middle of 4096 units, so a new device is at rest. Items not listed start at their lowest
// allowed value.
constexpr InitialValue kClassic4095[] = {
    {5, 1, 250},
    {8, 2, 4095},
    {11, 1, 80},
    {12, 1, 60},
    {13, 1, 160},
    {14, 2, 1023},
    {16, 1, 2},
    {17, 1, 36},
    {18, 1, 36},
    {28, 1, 32},
    {30, 2, 2048},
    {34, 2, 1023},
    {36, 2, 2048},
    {42, 1, 120},
    {43, 1, 32},
    {48, 2, 0},
};
// The status level sits at 17 here and must be listed as 2: left at its lowest value, 0, the
// device would answer pings only. Address 11 = 2 selects position control.
constexpr InitialValue kXL320[] = {
    {5, 1, 250},
    {8, 2, 1023},
    {11, 1, 2},
    {12, 1, 65},
    {13, 1, 60},
    {14, 1, 90},
    {15, 2, 1023},
    {17, 1, 2},
    {18, 1, 3},
    {30, 2, 512},
    {35, 2, 1023},
    {37, 2, 512},
    {45, 1, 74},
    {46, 1, 32},
};
// X series and MX (2.0): position control, 12 V, 35 degrees, centred.
constexpr InitialValue kX[] = {
    {9, 1, 250},
    {11, 1, 3},
    {12, 1, 255},
    {24, 4, 10},
    {31, 1, 80},
    {32, 2, 160},
    {34, 2, 95},
    {36, 2, 885},
    {38, 2, 1193},
    {44, 4, 200},
    {48, 4, 4095},
    {52, 4, 0},
    {63, 1, 52},
    {68, 1, 2},
    {84, 2, 800},
    {116, 4, 2048},
    {132, 4, 2048},
    {144, 2, 120},
    {146, 1, 35},
};
// The status level address must agree with statusReturnLevel in the profile below: 891 here, 516
// for the next table.
constexpr InitialValue kPRO[] = {{9, 1, 250}, {11, 1, 3}, {21, 1, 80}, {22, 2, 400}, {24, 2, 150}, {891, 1, 2}};
constexpr InitialValue kPROP[] = {{9, 1, 250}, {11, 1, 3}, {31, 1, 80}, {32, 2, 300}, {34, 2, 150}, {516, 1, 2}};
// Shared by the sensor board and the IR array, which need only a return delay and a status level.
constexpr InitialValue kBoard1[] = {{5, 1, 250}, {16, 1, 2}};

// Speeds: protocol 1.0 units of 0.114 rpm; X and PRO+ 0.229 rpm; positions per turn as below.
constexpr Motion kMotionClassic1023{
    .position = {.goal = 30, .present = 36, .width = 2, .ratePerSecond = 600},
    .moving = 46,
    .speed = {.goal = 32, .present = 38, .width = 2, .encoding = Encoding::SignMagnitude, .ratePerSecond = 2000},
    .torque = {.present = 40, .width = 2, .encoding = Encoding::SignMagnitude, .ratePerSecond = 2000},
    .positionTurn = 1024,
    .positionPerSpeed = 0.114 * 6 * 1228 / 360, // 1023 units over 300 degrees
};
// Unlike the 1023-unit family this one has a torque goal at 71, followed when the flag at 70 is
// set. One speed unit is 0.114 rpm, or 0.684 degrees a second, which makes about 7.8 position
// units a second.
constexpr Motion kMotionClassic4095{
    .position = {.goal = 30, .present = 36, .width = 2, .ratePerSecond = 2400},
    .moving = 46,
    .speed = {.goal = 32, .present = 38, .width = 2, .encoding = Encoding::SignMagnitude, .ratePerSecond = 2000},
    .torque = {.goal = 71, .present = 40, .width = 2, .encoding = Encoding::SignMagnitude, .ratePerSecond = 2000},
    .torqueControl = 70,
    .positionTurn = 4096,
    .positionPerSpeed = 0.114 * 6 * 4096 / 360,
};
// No torque mode, so opTorque keeps its -1, and the torque drive has no goal: the present load
// follows the motion. A speed unit is 0.111 rpm here, about 2.3 position units a second.
constexpr Motion kMotionXL320{
    .position = {.goal = 30, .present = 37, .width = 2, .ratePerSecond = 600},
    .moving = 49,
    .speed = {.goal = 32, .present = 39, .width = 2, .encoding = Encoding::SignMagnitude, .ratePerSecond = 2000},
    .torque = {.present = 41, .width = 2, .encoding = Encoding::SignMagnitude, .ratePerSecond = 2000},
    .rule = ModeRule::OperatingMode,
    .opSpeed = 1,
    .opPosition = 2,
    .positionTurn = 1024,
    .positionPerSpeed = 0.111 * 6 * 1228 / 360,
};
// Positions are signed and four bytes wide and positionTurn stays 0, so they do not wrap after a
// turn. Modes 3 and 5 both count as position control; 4 is the extended one.
constexpr Motion kMotionX{
    .position = {.goal = 116, .present = 132, .width = 4, .encoding = Encoding::Signed, .ratePerSecond = 2400},
    .moving = 122,
    .speed = {.goal = 104, .present = 128, .width = 4, .encoding = Encoding::Signed, .ratePerSecond = 1000},
    .torque = {.goal = 102, .present = 126, .width = 2, .encoding = Encoding::Signed, .ratePerSecond = 2000},
    .rule = ModeRule::OperatingMode,
    .opTorque = 0,
    .opSpeed = 1,
    .opPosition = 3,
    .opPosition2 = 5,
    .opExtended = 4,
    .positionPerSpeed = 0.229 * 6 * 4096 / 360,
};
// Position and speed use a ratio of 1 here, not one worked out from rpm, and there is no second
// position mode.
constexpr Motion kMotionPRO{
    .position = {.goal = 596, .present = 611, .width = 4, .encoding = Encoding::Signed, .ratePerSecond = 50000},
    .moving = 610,
    .speed = {.goal = 600, .present = 615, .width = 4, .encoding = Encoding::Signed, .ratePerSecond = 20000},
    .torque = {.goal = 604, .present = 621, .width = 2, .encoding = Encoding::Signed, .ratePerSecond = 2000},
    .rule = ModeRule::OperatingMode,
    .opTorque = 0,
    .opSpeed = 1,
    .opPosition = 3,
    .opExtended = 4,
    .positionPerSpeed = 1,
};
// The speed unit is that of the X series, 0.229 rpm, but the addresses are this family's own.
constexpr Motion kMotionPROP{
    .position = {.goal = 564, .present = 580, .width = 4, .encoding = Encoding::Signed, .ratePerSecond = 50000},
    .moving = 570,
    .speed = {.goal = 552, .present = 576, .width = 4, .encoding = Encoding::Signed, .ratePerSecond = 1000},
    .torque = {.goal = 550, .present = 574, .width = 2, .encoding = Encoding::Signed, .ratePerSecond = 2000},
    .rule = ModeRule::OperatingMode,
    .opTorque = 0,
    .opSpeed = 1,
    .opPosition = 3,
    .opPosition2 = 5,
    .opExtended = 4,
    .positionPerSpeed = 0.229 * 6 * 4096 / 360,
};

constexpr DeviceProfile kClassic{.statusReturnLevel = 16, .motion = kMotionClassic1023, .initial = kClassic1023};
constexpr DeviceProfile kMX{.statusReturnLevel = 16, .motion = kMotionClassic4095, .initial = kClassic4095};
constexpr DeviceProfile kXL{.statusReturnLevel = 17, .motion = kMotionXL320, .initial = kXL320};
constexpr DeviceProfile kXSeries{.statusReturnLevel = 68, .motion = kMotionX, .initial = kX};
constexpr DeviceProfile kProSeries{.statusReturnLevel = 891, .motion = kMotionPRO, .initial = kPRO};
constexpr DeviceProfile kProPlus{.statusReturnLevel = 516, .motion = kMotionPROP, .initial = kPROP};
// No motion is given, so all drive widths are 0 and nothing chases a goal; the sensors flag makes
// the readings change instead.
constexpr DeviceProfile kSensor1{.statusReturnLevel = 16, .initial = kBoard1, .sensors = true};
constexpr DeviceProfile kIRArray{.statusReturnLevel = 16, .initial = kBoard1};
// For families without data of their own: status level address 0 means the device always answers,
// nothing moves, and items start at their lowest allowed value.
constexpr DeviceProfile kPlain{};

} // namespace

// Several maps share a profile, so a change to one profile reaches all of its families. A map not
// named here gets the plain profile and not an error.
const DeviceProfile& deviceProfile(TMemMapName map)
{
    switch (map) {
    case TMemMapName::MemMapAX: return kClassic;
    case TMemMapName::MemMapEX106:
    case TMemMapName::MemMapMX28:
    case TMemMapName::MemMapMX64:
    case TMemMapName::MemMapMX106:
    case TMemMapName::MemMapMX12W: return kMX;
    case TMemMapName::MemMapXL320: return kXL;
    case TMemMapName::MemMapX1:
    case TMemMapName::MemMapX2: return kXSeries;
    case TMemMapName::MemMapPRO: return kProSeries;
    case TMemMapName::MemMapPROP: return kProPlus;
    case TMemMapName::MemMapAXS1: return kSensor1;
    case TMemMapName::MemMapIRArray: return kIRArray;
    default: return kPlain;
    }
}

// Lengths count bytes from address 0, so the last address is one less: 892 for the PRO just takes
// in its status level at 891. A shorter value would leave that item outside the table.
int fallbackTableLength(TMemMapName map)
{
    switch (map) {
    case TMemMapName::MemMapUnknown1: return 5;
    case TMemMapName::MemMapUnknown2: return 9;
    case TMemMapName::MemMapAX:
    case TMemMapName::MemMapAXS1:
    case TMemMapName::MemMapIRArray: return 50;
    case TMemMapName::MemMapEX106: return 58;
    case TMemMapName::MemMapMX28:
    case TMemMapName::MemMapMX12W: return 74;
    case TMemMapName::MemMapMX64:
    case TMemMapName::MemMapMX106: return 85;
    case TMemMapName::MemMapXL320: return 53;
    case TMemMapName::MemMapX1: return 252;
    case TMemMapName::MemMapX2: return 662;
    case TMemMapName::MemMapPRO: return 892;
    case TMemMapName::MemMapPROP: return 920;
    default: return 64;
    }
}

} // namespace virelo::bus::sim
