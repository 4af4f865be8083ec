// Control tables of the classic protocol 1.0 families: AX, DX, RX, EX, MX, XL-320, AX-S1 and
// the IR sensor array.
#include "Families.h"
#include "ValueLists.h"

namespace tarvik::maps {

namespace {

// clang-format off
// Columns: address, bytes, caption, area, edit, range (min, max), values, engineering value.

// AX, DX and RX families.
constexpr MapLine kMemMapAX[] = {
    {0,        2, "Model Number",                ROM, edHex,    0, 65535},
    {2,        1, "Version of Firmware",         ROM, edHex,    0, 255},
    {3,        1, "ID",                          EEP, edUint,   0, 253},
    {4,        1, "Baudrate",                    EEP, edList,   0, 254,     NamesBaudDX},
    {5,        1, "Return Delay Time",           EEP, edUint,   0, 254,     {}, eng(2, "%.fus")},
    {6,        2, "CW Angle Limit",              EEP, edUint,   0, 1023,    {}, eng(0.2932551319648094, "%.2fº")},
    {8,        2, "CCW Angle Limit",             EEP, edUint,   0, 1023,    {}, eng(0.2932551319648094, "%.2fº")},
    {10,       reserved},
    {11,       1, "Highest Limit Temperature",   EEP, edUint,   10, 99,     {}, eng(1, "%fºC")},
    {12,       1, "Lowest Limit Voltage",        EEP, edUint,   50, 250,    {}, eng(0.1, "%.1fV")},
    {13,       1, "Highest Limit Voltage",       EEP, edUint,   50, 250,    {}, eng(0.1, "%.1fV")},
    {14,       2, "Max Torque",                  EEP, edUint,   0, 1023,    {}, eng(0.09775171065493646, "%.1f%%")},
    {16,       1, "Status Return Level",         EEP, edList,   0, 2,       NamesStatusReturn},
    {17,       1, "Alarm LED",                   EEP, edHex,    0, 255},
    {18,       1, "Alarm Shutdwon",              EEP, edHex,    0, 255},
    {19,       reserved},
    {20,       2, "Down Calibration",            ROM, edUint,   0, 65535},
    {22,       2, "Up Calibration",              ROM, edUint,   0, 65535},
    {24,       1, "Torque Enable",               RAM, edList,   0, 1,       NamesOffOn},
    {25,       1, "LED",                         RAM, edList,   0, 1,       NamesOffOn},
    {26,       1, "CW Compliance Margin",        RAM, edUint,   0, 255},
    {27,       1, "CCW Compliance Margin",       RAM, edUint,   0, 255},
    {28,       1, "CW Compliance Slope",         RAM, edUint,   0, 254},
    {29,       1, "CCW Compliance Slope",        RAM, edUint,   0, 254},
    {30,       2, "Goal Position",               RAM, edUint,   0, 1023,    {}, eng(0.2932551319648094, "%.2fº")},
    {32,       2, "Moving Speed",                RAM, edSInt11, -1023, 1023, {}, eng(0.114, "%.2frpm")},
    {34,       2, "Torque Limit",                RAM, edUint,   0, 1023},
    {36,       2, "Present Position",            ROM, edUint,   0, 1023,    {}, eng(0.2932551319648094, "%.2fº")},
    {38,       2, "Present Speed",               ROM, edSInt11, -1023, 1023, {}, eng(0.114, "%.2frpm")},
    {40,       2, "Present Load",                ROM, edSInt11, -1023, 1023, {}, eng(0.09775171065493646, "%.1f%%")},
    {42,       1, "Present Voltage",             ROM, edUint,   0, 255,     {}, eng(0.1, "%.1fV")},
    {43,       1, "Present Temperature",         ROM, edUint,   0, 255,     {}, eng(1, "%.0fºC")},
    {44,       1, "Registed Instruction",        ROM, edList,   0, 1,       NamesOffOn},
    {45,       reserved},
    {46,       1, "Moving",                      ROM, edList,   0, 1,       NamesOffOn},
    {47,       1, "Lock",                        RAM, edList,   0, 1,       NamesUnlockLock},
    {48,       2, "Punch",                       RAM, edUint,   0, 1023},
};

// EX-106+ and MX-106 use address 10, reserved on the others.
constexpr MapLine kDriveMode =
    {10,       1, "Drive Mode",                  EEP, edList,   0, 3,       NamesDriveMode};

// EX-106+: the AX table with a 4096-count position and these additions.
constexpr MapLine kMemMapEX106Lines[] = {
    kDriveMode,
    {{50, 55}, reserved},
    {56,       2, "Sensed Current",              ROM, edUint,   0, 65535,   {}, engOffset(512, 10, "%.0fmA")},
};
// The four fields are the ones that hold a position, and they have to change together, or a goal
// and the position read back would use different scales. The gain is 250.92 / 4095, so raw 4095
// reads 250.92º and 2048 reads 125.49º, where the AX table spreads 300º over 1023 counts. Speed,
// load and voltage are not listed and keep their AX scales.
constexpr ItemChange kMemMapEX106Changes[] = {
    {.address = 6,  .caption = "CW Angle Limit",   .range = {{0, 4095}}, .gain = 0.06127472527472527, .format = "%.2fº"},
    {.address = 8,  .caption = "CCW Angle Limit",  .range = {{0, 4095}}, .gain = 0.06127472527472527, .format = "%.2fº"},
    {.address = 30, .caption = "Goal Position",    .range = {{0, 4095}}, .gain = 0.06127472527472527, .format = "%.2fº"},
    {.address = 36, .caption = "Present Position", .range = {{0, 4095}}, .gain = 0.06127472527472527, .format = "%.2fº"},
};

constexpr MapLine kMemMapMX28[] = {
    {0,        2, "Model Number",                ROM, edHex,    0, 65535},
    {2,        1, "Version of Firmware",         ROM, edHex,    0, 255},
    {3,        1, "ID",                          EEP, edUint,   0, 253},
    {4,        1, "Baudrate",                    EEP, edList,   0, 254,     {NamesBaudMX, {{0, 249}, 252}}},
    {5,        1, "Return Delay Time",           EEP, edUint,   0, 254,     {}, eng(2, "%.fus")},
    {6,        2, "CW Angle Limit",              EEP, edUint,   0, 4095,    {}, eng(0.08791208791208792, "%.2fº")},
    {8,        2, "CCW Angle Limit",             EEP, edUint,   0, 4095,    {}, eng(0.08791208791208792, "%.2fº")},
    {10,       reserved},
    {11,       1, "Highest Limit Temperature",   EEP, edUint,   10, 99,     {}, eng(1, "%fºC")},
    {12,       1, "Lowest Limit Voltage",        EEP, edUint,   50, 250,    {}, eng(0.1, "%.1fV")},
    {13,       1, "Highest Limit Voltage",       EEP, edUint,   50, 250,    {}, eng(0.1, "%.1fV")},
    {14,       2, "Max Torque",                  EEP, edUint,   0, 1023,    {}, eng(0.09775171065493646, "%.1f%%")},
    {16,       1, "Status Return Level",         EEP, edList,   0, 2,       NamesStatusReturn},
    {17,       1, "Alarm LED",                   EEP, edHex,    0, 255},
    {18,       1, "Alarm Shutdwon",              EEP, edHex,    0, 255},
    {19,       reserved},
    {20,       2, "Multi Turn Offset",           EEP, edSint,   -24576, 24576},
    {22,       1, "Resolution Divider",          EEP, edUint,   1, 4},
    {23,       reserved},
    {24,       1, "Torque Enable",               RAM, edList,   0, 1,       NamesOffOn},
    {25,       1, "LED",                         RAM, edList,   0, 1,       NamesOffOn},
    {26,       1, "D Gain",                      RAM, edUint,   0, 254},
    {27,       1, "I Gain",                      RAM, edUint,   0, 254},
    {28,       1, "P Gain",                      RAM, edUint,   0, 254},
    {29,       reserved},
    {30,       2, "Goal Position",               RAM, edUint,   0, 4095,    {}, eng(0.08791208791208792, "%.2fº")},
    {32,       2, "Moving Speed",                RAM, edSInt11, -1023, 1023, {}, eng(0.114, "%.2frpm")},
    {34,       2, "Torque Limit",                RAM, edUint,   0, 1023},
    {36,       2, "Present Position",            ROM, edUint,   0, 4095,    {}, eng(0.08791208791208792, "%.2fº")},
    {38,       2, "Present Speed",               ROM, edSInt11, -1023, 1023, {}, eng(0.114, "%.2frpm")},
    {40,       2, "Present Load",                ROM, edSInt11, -1023, 1023, {}, eng(0.09775171065493646, "%.1f%%")},
    {42,       1, "Present Voltage",             ROM, edUint,   0, 255,     {}, eng(0.1, "%.1fV")},
    {43,       1, "Present Temperature",         ROM, edUint,   0, 255,     {}, eng(1, "%.0fºC")},
    {44,       1, "Registed Instruction",        ROM, edList,   0, 1,       NamesOffOn},
    {45,       reserved},
    {46,       1, "Moving",                      ROM, edList,   0, 1,       NamesOffOn},
    {47,       1, "Lock",                        RAM, edList,   0, 1,       NamesUnlockLock},
    {48,       2, "Punch",                       RAM, edUint,   0, 1023},
    {{50, 55}, reserved},
    {56,       2, "Sensed Current",              ROM, edSint,   0, 65535,   {}, eng(10, "%.0fmA")},
    {{58, 67}, reserved},
    {68,       2, "Current",                     ROM, edUint,   0, 4095,    {}, engOffset(2048, 4.5, "%.0fmA")},
    {{70, 72}, reserved},
    {73,       1, "Goal Acceleration",           RAM, edUint,   0, 254,     {}, eng(8.583, "%.1fdeg/sec²")},
};

// MX-64: the MX-28 table with torque control at 70 to 72.
constexpr MapLine kMemMapMX64Lines[] = {
    {70,       1, "Torque Control Mode Enable",  RAM, edList,   0, 1,       NamesOffOn},
    {71,       2, "Goal Torque",                 RAM, edSInt11, -1023, 1023, {}, {}, {"Goal Torque(L)", "Goal Torque(H)"}},
};
// Just the text of the temperature changes, to a plain C without the degree sign. Range and gain
// are left out of the entry, so those of the MX-28 table stay in force and a raw 45 reads 45C.
constexpr ItemChange kMemMapMX64Changes[] = {
    {.address = 43, .caption = "Present Temperature", .format = "%.0fC"},
};

// MX-106: the MX-64 table with the drive mode at 10.
constexpr MapLine kMemMapMX106Lines[] = {
    kDriveMode,
};
// The MX-64 table below this one has already changed the temperature text, and that change is
// inherited. This entry puts the degree sign back, so that 45 reads 45ºC as on the MX-28. If the
// MX-64 entry were dropped, this one would have no effect.
constexpr ItemChange kMemMapMX106Changes[] = {
    {.address = 43, .caption = "Present Temperature", .format = "%.0fºC"},
};

// MX-12W: the MX-28 table without current sensing.
constexpr MapLine kMemMapMX12WLines[] = {
    {{50, 72}, reserved},
};
// Two gains are set more finely than in the MX-28 table. Goal acceleration uses 2180 / 254, so the
// top value 254 reads 2180.0 where the rounded 8.583 gives 2180.1. For moving speed, 1023 reads
// 116.96rpm instead of 116.62rpm. The formats are not listed and stay as they are.
constexpr ItemChange kMemMapMX12WChanges[] = {
    {.address = 32, .caption = "Moving Speed",      .gain = 0.114326171875},
    {.address = 73, .caption = "Goal Acceleration", .gain = 8.582677165354331},
};

// "Control Mode" at 11 pushes the limits one address up, so this layout parts from AX there and
// cannot be derived from it. Several two-byte fields start at odd addresses, such as "Max Torque"
// at 15 and "Present Position" at 37, so code must not assume even alignment. The LED is a number
// from 0 to 7 here, three bits, and not the off/on list of the other servos. Positions keep the
// 300º over 1023 counts of AX.
constexpr MapLine kMemMapXL320[] = {
    {0,        2, "Model Number",                ROM, edHex,    0, 65535},
    {2,        1, "Version of Firmware",         ROM, edHex,    0, 255},
    {3,        1, "ID",                          EEP, edUint,   0, 252},
    {4,        1, "Baudrate",                    EEP, edList,   0, 3,       {NamesBaudX, {{0, 3}}}},
    {5,        1, "Return Delay Time",           EEP, edUint,   0, 254,     {}, eng(2, "%.fus")},
    {6,        2, "CW Angle Limit",              EEP, edUint,   0, 1023,    {}, eng(0.2932551319648094, "%.2fº")},
    {8,        2, "CCW Angle Limit",             EEP, edUint,   0, 1023,    {}, eng(0.2932551319648094, "%.2fº")},
    {10,       reserved},
    {11,       1, "Control Mode",                EEP, edList,   1, 2,       {NamesControlModeXL, {{1, 2}}}},
    {12,       1, "Limit Temperature",           EEP, edUint,   10, 150,    {}, eng(1, "%fºC")},
    {13,       1, "Lowest Limit Voltage",        EEP, edUint,   50, 250,    {}, eng(0.1, "%.1fV")},
    {14,       1, "Highest Limit Voltage",       EEP, edUint,   50, 250,    {}, eng(0.1, "%.1fV")},
    {15,       2, "Max Torque",                  EEP, edUint,   0, 1023,    {}, eng(0.09775171065493646, "%.1f%%")},
    {17,       1, "Status Return Level",         EEP, edList,   0, 2,       NamesStatusReturn},
    {18,       1, "Alarm Shutdwon",              EEP, edHex,    0, 7},
    {{19, 23}, reserved},
    {24,       1, "Torque Enable",               RAM, edList,   0, 1,       NamesOffOn},
    {25,       1, "LED",                         RAM, edUint,   0, 7},
    {26,       1, "D Gain",                      RAM, edUint,   0, 254},
    {27,       1, "I Gain",                      RAM, edUint,   0, 254},
    {28,       1, "P Gain",                      RAM, edUint,   0, 254},
    {29,       reserved},
    {30,       2, "Goal Position",               RAM, edUint,   0, 1023,    {}, eng(0.2932551319648094, "%.2fº")},
    {32,       2, "Goal Velocity",               RAM, edSInt11, -1023, 1023, {}, eng(0.114, "%.2frpm")},
    {34,       reserved},
    {35,       2, "Goal Torque",                 RAM, edUint,   0, 1023},
    {37,       2, "Present Position",            ROM, edUint,   0, 1023,    {}, eng(0.2932551319648094, "%.2fº")},
    {39,       2, "Present Speed",               ROM, edSInt11, -1023, 1023, {}, eng(0.114, "%.2frpm")},
    {41,       2, "Present Load",                ROM, edSInt11, -1023, 1023, {}, eng(0.09775171065493646, "%.1f%%")},
    {{43, 44}, reserved},
    {45,       1, "Present Voltage",             ROM, edUint,   0, 255,     {}, eng(0.1, "%.1fV")},
    {46,       1, "Present Temperature",         ROM, edUint,   0, 255,     {}, eng(1, "%.0fºC")},
    {47,       1, "Registed Instruction",        ROM, edList,   0, 1,       NamesOffOn},
    {48,       reserved},
    {49,       1, "Moving",                      ROM, edList,   0, 1,       NamesOffOn},
    {50,       1, "Hardware Error Status",       ROM, edHex,    0, 255},
    {51,       2, "Punch",                       RAM, edUint,   0, 1023},
};

// The sensor shares the AX addresses for ID, limits, voltage, temperature and lock, and has
// reserved bytes where a servo keeps its angle limits and torque. Light and infrared readings use
// 100 / 255, so raw 255 reads 100.0% and 128 reads 50.2%. The compare values appear twice, at 20
// and 21 in EEP and at 52 and 53 in RAM. The remote-control data are two-byte items whose bytes
// have captions of their own.
constexpr MapLine kMemMapAXS1[] = {
    {0,        2, "Model Number",                ROM, edHex,    0, 65535},
    {2,        1, "Version of Firmware",         ROM, edHex,    0, 255},
    {3,        1, "ID",                          EEP, edUint,   0, 253},
    {4,        1, "Baudrate",                    EEP, edList,   0, 254,     NamesBaudDX},
    {5,        1, "Return Delay Time",           EEP, edUint,   0, 254,     {}, eng(2, "%.fus")},
    {{6, 10},  reserved},
    {11,       1, "Highest Limit Temperature",   EEP, edUint,   10, 99,     {}, eng(1, "%fºC")},
    {12,       1, "Lowest Limit Voltage",        EEP, edUint,   50, 250,    {}, eng(0.1, "%.1fV")},
    {13,       1, "Highest Limit Voltage",       EEP, edUint,   50, 250,    {}, eng(0.1, "%.1fV")},
    {{14, 15}, reserved},
    {16,       1, "Status Return Level",         EEP, edList,   0, 2,       NamesStatusReturn},
    {{17, 19}, reserved},
    {20,       1, "IR Obstacle Detect Compare Value", EEP, edUint, 0, 255,  {}, eng(0.39215686274509803, "%.1f%%")},
    {21,       1, "Light Detect Compare Value",  EEP, edUint,   0, 255,     {}, eng(0.39215686274509803, "%.1f%%")},
    {{22, 25}, reserved},
    {26,       1, "IR Left Fire Data",           ROM, edUint,   0, 255,     {}, eng(0.39215686274509803, "%.1f%%")},
    {27,       1, "IR Center Fire Data",         ROM, edUint,   0, 255,     {}, eng(0.39215686274509803, "%.1f%%")},
    {28,       1, "IR Right Fire Data",          ROM, edUint,   0, 254,     {}, eng(0.39215686274509803, "%.1f%%")},
    {29,       1, "Light Left Data",             ROM, edUint,   0, 254,     {}, eng(0.39215686274509803, "%.1f%%")},
    {30,       1, "Light Center Data",           ROM, edUint,   0, 255,     {}, eng(0.39215686274509803, "%.1f%%")},
    {31,       1, "Light Right Data",            ROM, edUint,   0, 255,     {}, eng(0.39215686274509803, "%.1f%%")},
    {32,       1, "IR Obstacle Detected",        ROM, edHex,    0, 255},
    {33,       1, "Light Detected",              ROM, edHex,    0, 255},
    {34,       reserved},
    {35,       1, "Sound Data",                  ROM, edUint,   -127, 128,  {}, engOffset(127, 1, "%.f")},
    {36,       1, "Sound Data Max Hold",         RAM, edUint,   0, 255},
    {37,       1, "Sound Detected Count",        RAM, edUint,   0, 255},
    {38,       2, "Sound Detected Time",         RAM, edUint,   0, 65535},
    {{40, 41}, 1, numbered("Buzzer Data ", 0, 1), RAM, edUint, 0, 255},
    {42,       1, "Present Voltage",             ROM, edUint,   0, 255,     {}, eng(0.1, "%.1fV")},
    {43,       1, "Present Temperature",         ROM, edUint,   0, 255,     {}, eng(1, "%.0fºC")},
    {44,       1, "Registered Instruction",      ROM, edList,   0, 1,       NamesOffOn},
    {45,       reserved},
    {46,       1, "Remocon Arrived",             ROM, edUint,   0, 255},
    {47,       1, "Lock",                        RAM, edList,   0, 1,       NamesUnlockLock},
    {48,       2, "Remocon RX Data 0",           ROM, edHex,    0, 65535,   {}, {}, {"Remocon RX Data 0", "Remocon RX Data 1"}},
    {50,       2, "Remocon TX Data 0",           RAM, edHex,    0, 65535,   {}, {}, {"Remocon TX Data 0", "Remocon TX Data 1"}},
    {52,       1, "IR Obstacle Detect Compare",  RAM, edUint,   0, 255,     {}, eng(0.39215686274509803, "%.1f%%")},
    {53,       1, "Light Detect Compare",        RAM, edUint,   0, 255,     {}, eng(0.39215686274509803, "%.1f%%")},
};

// The EEP thresholds are not one run, because "Status Return Level" keeps its usual address 16.
// Numbers 1 to 5 fill 6 to 15, number 6 follows at 17 and number 7 at 20, so the last two are
// written by hand. The RAM thresholds are continuous: number n is at 46 + 2n, which puts number 6
// at 58. Both sets have the same captions, so a caption alone does not identify a threshold here;
// the area or address is needed as well.
constexpr MapLine kMemMapIRArray[] = {
    {0,        2, "Model Number",                ROM, edHex,    0, 65535},
    {2,        1, "Version of Firmware",         ROM, edHex,    0, 255},
    {3,        1, "ID",                          EEP, edUint,   0, 253},
    {4,        1, "Baudrate",                    EEP, edList,   0, 254,     NamesBaudDX},
    {5,        1, "Return Delay Time",           EEP, edUint,   0, 254,     {}, eng(2, "%.fus")},
    {{6, 15},  2, numbered("IR Threshold", 1, 5),  EEP, edUint, 0, 65535},
    {16,       1, "Status Return Level",         EEP, edList,   0, 2,       NamesStatusReturn},
    {17,       2, "IR Threshold6",               EEP, edUint,   0, 65535},
    {19,       reserved},
    {20,       2, "IR Threshold7",               EEP, edUint,   0, 65535},
    {{22, 23}, reserved},
    {{24, 37}, 2, numbered("IR Fire Data", 1, 7),  ROM, edUint, 0, 65535},
    {{38, 39}, reserved},
    {{40, 41}, 1, numbered("Buzzer Data ", 0, 1),  RAM, edUint, 0, 255},
    {42,       1, "AUTO Threshold",              RAM, edUint,   0, 255},
    {43,       1, "IR Obstacle Detected",        ROM, edHex,    0, 255},
    {44,       1, "Registed Instruction",        ROM, edList,   0, 1,       NamesOffOn},
    {{45, 46}, reserved},
    {47,       1, "Lock",                        RAM, edList,   0, 1,       NamesUnlockLock},
    {{48, 61}, 2, numbered("IR Threshold", 1, 7),  RAM, edUint, 0, 65535},
};
// clang-format on

} // namespace

// Also the base of the EX-106+ table and of the table for unknown devices, so a change to the
// first lines alters what an unrecognised device shows. The position gain is 300 / 1023, so 512
// reads 150.15º, and a return delay of 250 reads 500us.
TMemMap BuildMemMapAX() { return Expand("MemMapAX", kMemMapAX); }

// An unknown protocol 1.0 device shows the header every classic servo shares.
TMemMap BuildMemMapUnknown1() { return Prefix(BuildMemMapAX(), 5); }

// Starts from a fresh AX table on each call, so corrections to AX fields carry over unless a line
// or change here replaces them.
TMemMap BuildMemMapEX106()
{
    // The added lines put "Drive Mode" where AX has a reserved byte at 10, and go on after
    // "Punch", which ends at 49. The reserved run from 50 to 55 bridges the gap up to 56. Sensed
    // current is centred on 512, so a raw 612 reads (612 - 512) x 10 = 1000mA.
    return Derive("MemMapEX106", BuildMemMapAX(), kMemMapEX106Lines, kMemMapEX106Changes);
}

// Expanded straight from its lines; the MX-64 and MX-12W builders call this directly, and the
// MX-106 builder reaches it through the MX-64.
TMemMap BuildMemMapMX28() { return Expand("MemMapMX28", kMemMapMX28); }

// Middle link of a chain: it builds on the MX-28 and is itself the base of the MX-106, so torque
// control added here is passed on to that table too.
TMemMap BuildMemMapMX64()
{
    // The new lines take up exactly the bytes that the MX-28 reserves from 70 to 72: one byte for
    // the enable switch and two for the goal torque at 71 and 72. "Goal Acceleration" at 73 is not
    // touched. A wider field here would run into it.
    return Derive("MemMapMX64", BuildMemMapMX28(), kMemMapMX64Lines, kMemMapMX64Changes);
}

// Two derivations deep: the MX-28 lines are expanded, changed into the MX-64 table and then
// changed again here.
TMemMap BuildMemMapMX106()
{
    // "Drive Mode" takes the reserved byte at 10, with the same line object that the EX-106+ uses,
    // so an edit to that line changes both servos. Torque control at 70 to 72 comes from the MX-64
    // and needs no line here.
    return Derive("MemMapMX106", BuildMemMapMX64(), kMemMapMX106Lines, kMemMapMX106Changes);
}

// Derived from the MX-28 and not from the MX-64, so there is no torque control block to take out
// again.
TMemMap BuildMemMapMX12W()
{
    // One reserved run from 50 to 72 replaces the two current readings at 56 and 68 together with
    // the reserved gaps around them. It has to stop at 72, because 73 still holds "Goal
    // Acceleration", which the change array then addresses.
    return Derive("MemMapMX12W", BuildMemMapMX28(), kMemMapMX12WLines, kMemMapMX12WChanges);
}

// Stands alone: no other table here derives from it, so its lines can be edited without an effect
// on the other servos.
TMemMap BuildMemMapXL320() { return Expand("MemMapXL320", kMemMapXL320); }

// Built from its own lines although its header matches AX, so a change to the AX header has to be
// repeated here by hand.
TMemMap BuildMemMapAXS1() { return Expand("MemMapAXS1", kMemMapAXS1); }

// Expands three runs of two-byte items and one of single bytes. "IR Fire Data" covers 24 to 37,
// seven items, so sensor n is at 22 + 2n and sensor 7 at 36.
TMemMap BuildMemMapIRArray() { return Expand("MemMapIRArray", kMemMapIRArray); }

} // namespace tarvik::maps
