// Control tables of the maker's own boards. A board that speaks both protocols has one table
// written for protocol 1.0; its protocol 2.0 table carries "Model Information" at address 2,
// everything from "Version of Firmware" on four addresses higher, and the few differences
// listed with it.
#include "Families.h"
#include "ValueLists.h"

namespace tarvik::maps {

namespace {

// clang-format off
// Columns: address, bytes, caption, area, edit, range (min, max), values, engineering value.

// Multi-I/O board.
constexpr MapLine kMemMapMorvane1[] = {
    {0,          2, "Model Number",              ROM, edHex,  0, 65535},
    {2,          1, "Version of Firmware",       ROM, edHex,  0, 255},
    {3,          1, "ID",                        EEP, edUint, 0, 253},
    {4,          1, "Baudrate",                  EEP, edList, 0, 254,         NamesBaudDX},
    {5,          1, "WriteNVM",                  RAM, edList, 0, 1,           NamesOffOn},
    {6,          1, "LED",                       RAM, edList, 0, 1,           NamesOffOn},
    {{7, 18},    1, numbered("Pin Config ", 0, 11), EEP, edUint, 0, 20},
    {19,         reserved},
    {20,         2, "PWM Frequency",             EEP, edUint, 0, 50000,       {}, eng(1, "%.0fHz")},
    {{22, 33},   2, numbered("PWM Duty ", 0, 5), EEP, edUint, 0, 65535,      {}, eng(0.0015259021896696422, "%.2f%%")},
    {{34, 43},   reserved},
    {{44, 51},   2, numbered("Capture ", 0, 3),  RAM, edUint, 0, 65535},
    {52,         2, "OUT",                       RAM, edHex,  0, 4095},
    {54,         2, "IN",                        ROM, edHex,  0, 4095},
    {{56, 79},   2, numbered("ADV ", 0, 11),     ROM, edUint, 0, 4095},
    {{80, 95},   1, numbered("USER ", 0, 15),    RAM, edHex,  0, 255},
};

// Multi-I/O board with IMU.
constexpr MapLine kMemMapMorvaneIMU1[] = {
    {0,          2, "Model Number",              ROM, edHex,  0, 65535},
    {2,          1, "Version of Firmware",       ROM, edHex,  0, 255},
    {3,          1, "ID",                        EEP, edUint, 0, 253},
    {4,          1, "Baudrate",                  EEP, edList, 0, 254,         NamesBaudDX},
    {5,          1, "WriteNVM",                  RAM, edList, 0, 1,           NamesOffOn},
    {6,          1, "LED",                       RAM, edList, 0, 1,           NamesOffOn},
    {7,          1, "Terminator",                EEP, edList, 0, 1,           NamesOffOn},
    {{8, 19},    1, numbered("Pin Config ", 0, 11), EEP, edList, 0, 21,    NamesPinMode},
    {20,         2, "PWM Frequency",             EEP, edUint, 0, 50000,       {}, eng(1, "%.0fHz")},
    {{22, 33},   2, numbered("PWM Duty ", 0, 5), EEP, edUint, 0, 65535,      {}, eng(0.0015259021896696422, "%.2f%%")},
    {{34, 43},   reserved},
    {{44, 51},   2, numbered("Capture ", 0, 3),  RAM, edUint, 0, 65535},
    {52,         2, "OUT",                       RAM, edHex,  0, 4095},
    {54,         2, "IN",                        ROM, edHex,  0, 4095},
    {{56, 79},   2, numbered("ADV ", 0, 11),     ROM, edUint, 0, 4095},
    {{80, 97},   reserved},
    {98,         2, "DAV",                       RAM, edUint, 0, 1023},
    {{100, 103}, reserved},
    {104,        1, "OPR MODE",                  EEP, edList, 0, 12,          NamesImuMode},
    {105,        1, "Axis Place",                EEP, edList, 0, 7,           NamesAxisPlace},
    {106,        2, "Accel X",                   ROM, edSint, 0, 4095,        {}, eng(0.01, "%.2fm/s²")},
    {108,        2, "Accel Y",                   ROM, edSint, 0, 4095,        {}, eng(0.01, "%.2fm/s²"), {"Accel Y (L)", "Axcel Y (H)"}},
    {110,        2, "Accel Z",                   ROM, edSint, 0, 4095,        {}, eng(0.01, "%.2fm/s²")},
    {112,        2, "Magnet X",                  ROM, edSint, 0, 4095,        {}, eng(0.0625, "%.2fuT")},
    {114,        2, "Magnet Y",                  ROM, edSint, 0, 4095,        {}, eng(0.0625, "%.2fuT")},
    {116,        2, "Magnet Z",                  ROM, edSint, 0, 4095,        {}, eng(0.0625, "%.2fuT")},
    {118,        2, "Gyro x",                    ROM, edSint, 0, 4095,        {}, eng(0.0625, "%.2fdeg/s")},
    {120,        2, "Gyro y",                    ROM, edSint, 0, 4095,        {}, eng(0.0625, "%.2fdeg/s")},
    {122,        2, "Gyro z",                    ROM, edSint, 0, 4095,        {}, eng(0.0625, "%.2fdeg/s")},
    {124,        2, "Heading",                   ROM, edSint, 0, 4095,        {}, eng(0.0625, "%.2fdeg")},
    {126,        2, "Roll",                      ROM, edSint, 0, 4095,        {}, eng(0.0625, "%.2fdeg")},
    {128,        2, "Pitch",                     ROM, edSint, 0, 4095,        {}, eng(0.0625, "%.2fdeg")},
    {130,        2, "Quaternion W",              ROM, edSint, 0, 4095,        {}, eng(6.103515625e-05, "%.3f")},
    {132,        2, "Quaternion X",              ROM, edSint, 0, 4095,        {}, eng(6.103515625e-05, "%.3f")},
    {134,        2, "Quaternion Y",              ROM, edSint, 0, 4095,        {}, eng(6.103515625e-05, "%.3f")},
    {136,        2, "Quaternion Z",              ROM, edSint, 0, 4095,        {}, eng(6.103515625e-05, "%.3f")},
    {138,        2, "Linear Acc X",              ROM, edSint, 0, 4095,        {}, eng(0.01, "%.2fm/s²")},
    {140,        2, "Linear Acc Y",              ROM, edSint, 0, 4095,        {}, eng(0.01, "%.2fm/s²")},
    {142,        2, "Linear Acc Z",              ROM, edSint, 0, 4095,        {}, eng(0.01, "%.2fm/s²")},
    {144,        2, "Gravity Vect X",            ROM, edSint, 0, 4095,        {}, eng(0.01, "%.2fm/s²")},
    {146,        2, "Gravity Vect Y",            ROM, edSint, 0, 4095,        {}, eng(0.01, "%.2fm/s²")},
    {148,        2, "Gravity Vect Z",            ROM, edSint, 0, 4095,        {}, eng(0.01, "%.2fm/s²")},
    {150,        1, "Temperature",               ROM, edSint, 0, 4095,        {}, eng(1, "%.0fºC")},
    {151,        1, "SYS STAT",                  ROM, edUint, 0, 4095},
    {152,        1, "SYS ERR",                   ROM, edUint, 0, 4095},
    {{153, 172}, 1, numbered("USER ", 0, 19),    RAM, edHex,  0, 255},
};

// Distance sensor.
constexpr MapLine kMemMapPelliq1[] = {
    {0,          2, "Model Number",              ROM, edHex,  0, 65535},
    {2,          1, "Version of Firmware",       ROM, edHex,  0, 255},
    {3,          1, "ID",                        EEP, edUint, 0, 253},
    {4,          1, "Baudrate",                  EEP, edList, 0, 253,         NamesBaudDX},
    {5,          1, "WriteNVM",                  RAM, edList, 0, 1,           NamesOffOn},
    {6,          1, "Terminator",                EEP, edList, 0, 1,           NamesOffOn},
    {7,          reserved},
    {8,          1, "LED",                       EEP, edList, 0, 2,           NamesOffOnStat},
    {9,          1, "Range Profile",             EEP, edUint, 0, 3},
    {10,         1, "Average Number",            EEP, edUint, 0, 19},
    {11,         1, "Normal Number",             EEP, edUint, 0, 4},
    {12,         2, "Analog Out Gain",           EEP, edUint, 0, 65535},
    {14,         2, "Digital Out Threshhold",    EEP, edUint, 0, 4095},
    {16,         2, "Effective SPAD Return Count", ROM, edHex, 0, 65535},
    {18,         2, "Signal Rate",               ROM, edHex,  0, 65535},
    {20,         2, "Ambient Rate",              ROM, edHex,  0, 65535},
    {22,         reserved},
    {23,         1, "Status",                    ROM, edUint, 0, 255},
    {24,         2, "Distance",                  ROM, edUint, 0, 65535,       {}, eng(8.583, "%.0fmm")},
};

// Thermal camera module (protocol 2.0 only): a header and 4800 signed 16-bit pixels.
constexpr MapLine kMemMapQuellin2[] = {
    {0,          2, "Model Number",              ROM, edHex,  0, 65535},
    {2,          4, "Model Information",         ROM, edHex,  0, 4294967295},
    {6,          1, "Version of Firmware",       ROM, edHex,  0, 255},
    {7,          1, "ID",                        EEP, edUint, 0, 252},
    {8,          1, "Baudrate",                  EEP, edList, 0, 5,           NamesBaudPRO},
    {9,          1, "WriteNVM",                  RAM, edList, 0, 1,           NamesOffOn},
    {10,         1, "LED",                       RAM, edList, 0, 1,           NamesOffOn},
    {11,         1, "AGC",                       RAM, edList, 0, 1,           NamesOffOn},
    {12,         1, "FFCN",                      RAM, edList, 0, 1,           NamesOffOn},
    {13,         1, "SYNC",                      RAM, edList, 0, 1,           NamesOffOn},
    {14,         1, "ONE SHOT",                  RAM, edList, 0, 1,           NamesOffOn},
    {15,         reserved},
    {16,         4, "Uptime",                    ROM, edUint, 0, 4294967295},
    {20,         2, "AUX Temp",                  ROM, edSint, -32768, 32767},
    {22,         2, "FPA Temp",                  ROM, edSint, -32768, 32767},
    {{24, 9623}, 2, "Data",                      ROM, edSint, -32768, 32767},
};

// IMU module.
constexpr MapLine kMemMapTessiro1[] = {
    {0,          2, "Model Number",              ROM, edHex,  0, 65535},
    {2,          1, "Version of Firmware",       ROM, edHex,  0, 255},
    {3,          1, "ID",                        EEP, edUint, 0, 253},
    {4,          1, "Baudrate",                  EEP, edList, 0, 254,         NamesBaudDX},
    {5,          1, "WriteNVM",                  RAM, edList, 0, 1,           NamesOffOn},
    {6,          1, "LED",                       RAM, edList, 0, 1,           NamesOffOn},
    {7,          1, "Output mode",               EEP, edList, 0, 1,           NamesOutputMode},
    {8,          1, "Magnet Rate",               EEP, edUint, 0, 255},
    {9,          1, "Accel Rate",                EEP, edUint, 0, 255},
    {10,         1, "Gyro Rate",                 EEP, edUint, 0, 255},
    {11,         1, "Q Rate Div",                EEP, edUint, 0, 255},
    {12,         1, "Accel Range",               EEP, edList, 0, 1,           NamesAccelRange},
    {13,         1, "Bluetooth",                 ROM, edList, 0, 255,         NamesOffOn},
    {14,         2, "RAMVersion",                ROM, edHex,  0, 65535,       {}, {}, {"RAMVersion", "RAMVersion"}},
    {16,         4, "QX",                        ROM, edFloat32, 0, 255},
    {20,         4, "QY",                        ROM, edFloat32, 0, 255},
    {24,         4, "QZ",                        ROM, edFloat32, 0, 255},
    {28,         4, "QW",                        ROM, edFloat32, 0, 255},
    {32,         2, "Q Timestamp",               ROM, edUint, 0, 255},
    {34,         2, "MX",                        ROM, edSint, 0, 255,         {}, eng(0.030517578125, "%8.2fuT")},
    {36,         2, "MY",                        ROM, edSint, 0, 255,         {}, eng(0.030517578125, "%8.2fuT")},
    {38,         2, "MZ",                        ROM, edSint, 0, 255,         {}, eng(0.030517578125, "%8.2fuT")},
    {40,         2, "M Timestamp",               ROM, edUint, 0, 255},
    {42,         2, "AX",                        ROM, edSint, 0, 255,         {}, eng(0.00048828125, "%7.4fG")},
    {44,         2, "AY",                        ROM, edSint, 0, 255,         {}, eng(0.00048828125, "%7.4fG")},
    {46,         2, "AZ",                        ROM, edSint, 0, 255,         {}, eng(0.00048828125, "%7.4fG")},
    {48,         2, "A Timestamp",               ROM, edUint, 0, 255},
    {50,         2, "GX",                        ROM, edSint, 0, 255,         {}, eng(0.030517578125, "%8.2fdeg/s")},
    {52,         2, "GY",                        ROM, edSint, 0, 255,         {}, eng(0.030517578125, "%8.2fdeg/s")},
    {54,         2, "GZ",                        ROM, edSint, 0, 255,         {}, eng(0.030517578125, "%8.2fdeg/s")},
    {56,         2, "G Timestamp",               ROM, edUint, 0, 255},
};

// Motor-controller board.
constexpr MapLine kMemMapZ233[] = {
    {0,          2, "Model Number",              ROM, edHex,  0, 65535},
    {2,          1, "Version of Firmware",       ROM, edHex,  0, 255},
    {3,          1, "ID",                        EEP, edUint, 0, 253},
    {4,          1, "Baudrate",                  EEP, edList, 0, 254,         NamesBaudDX},
    {5,          1, "WriteNVM",                  RAM, edList, 0, 1,           NamesOffOn},
    {6,          2, "CW Angle Limit",            EEP, edUint, 0, 3600,        {}, eng(0.1, "%.1fº")},
    {8,          2, "CCW Angle Limit",           EEP, edUint, 0, 3600,        {}, eng(0.1, "%.1fº")},
    {10,         1, "Lowest Alarm Voltage",      EEP, edUint, 50, 160,        {}, eng(0.1, "%.1fV")},
    {11,         1, "Highest Alarm Voltage",     EEP, edUint, 50, 160,        {}, eng(0.1, "%.1fV")},
    {12,         1, "Lowest Alarm Temperature",  EEP, edUint, 0, 100,         {}, eng(1, "%.0fºC")},
    {13,         1, "Highest Alarm Temperature", EEP, edUint, 0, 100,         {}, eng(1, "%.0fºC")},
    {14,         2, "CW Alarm Duty",             EEP, edUint, 0, 1000,        {}, eng(0.1, "%.1f%%")},
    {16,         2, "CCW Alarm Duty",            EEP, edUint, 0, 1000,        {}, eng(0.1, "%.1f%%")},
    {18,         2, "Stall Timer",               EEP, edUint, 0, 60000,       {}, eng(1, "%.0fms")},
    {20,         2, "CW Duty Limit",             EEP, edUint, 0, 1000,        {}, eng(0.1, "%.1f%%")},
    {22,         2, "CCW Duty Limit",            EEP, edUint, 0, 1000,        {}, eng(0.1, "%.1f%%")},
    {24,         1, "PWM Frequency",             EEP, edUint, 1, 100,         {}, eng(1, "%.0fkHz")},
    {25,         1, "Enable Control",            RAM, edList, 0, 2,           NamesEnableControl},
    {26,         1, "P Gain",                    EEP, edUint, 0, 254},
    {27,         1, "I Gain",                    EEP, edUint, 0, 254},
    {28,         1, "D Gain",                    EEP, edUint, 0, 254},
    {29,         1, "Compliance Offset",         EEP, edUint, 0, 254,         {}, eng(0.1, "%.1f%%")},
    {30,         1, "CW Compliance Margin",      EEP, edUint, 0, 254,         {}, eng(0.1, "%.1fº")},
    {31,         1, "CCW Compliance Margin",     EEP, edUint, 0, 254,         {}, eng(0.1, "%.1fº")},
    {32,         1, "CW Compliance Slope",       EEP, edUint, 0, 254,         {}, eng(1, "%.0fº")},
    {33,         1, "CCW Compliance Slope",      EEP, edUint, 0, 254,         {}, eng(1, "%.0fº")},
    {34,         2, "Goal Position",             RAM, edUint, 0, 3600,        {}, eng(0.1, "%.1fº")},
    {36,         2, "Transition Time",           RAM, edUint, 0, 60000,       {}, eng(1, "%.0fms")},
    {38,         2, "Torque FF",                 RAM, edSint, -1000, 1000,    {}, eng(0.1, "%.1f%%")},
    {40,         2, "Present Angle",             ROM, edUint, 0, 3600,        {}, eng(0.1, "%.1fº")},
    {42,         2, "Present Speed",             ROM, edSint, -3600, 3600,    {}, eng(0.1, "%.2fº/ms")},
    {44,         2, "Present Load",              ROM, edSint, 0, 10000,       {}, eng(1, "%.0fmA")},
    {46,         1, "Present Voltage",           ROM, edUint, 0, 255,         {}, eng(0.1, "%.1fV")},
    {47,         1, "Present Temperature",       ROM, edUint, 0, 255,         {}, eng(1, "%.0fºC")},
    {48,         2, "Until Alarm Stop Time",     ROM, edUint, 0, 65535,       {}, eng(1, "%.0fms")},
    {50,         1, "KeepAlive Timeout",         EEP, edUint, 0, 254,         {}, eng(1, "%.0fs")},
    {51,         reserved},
    {52,         2, "Raw Position Value",        ROM, edUint, 0, 4095},
    {{54, 67},   2, numbered("ADVCalibration ", 0, 6), EEP, edUint, 0, 4095},
    {{68, 81},   2, numbered("DEGCalibration ", 0, 6), EEP, edUint, 0, 36000},
    {82,         1, "Option Byte",               EEP, edHex,  0, 255},
};

// Motor-controller board, second kind.
constexpr MapLine kMemMapZ268[] = {
    {0,          2, "Model Number",              ROM, edHex,  0, 65535},
    {2,          1, "Version of Firmware",       ROM, edHex,  0, 255},
    {3,          1, "ID",                        EEP, edUint, 0, 253},
    {4,          1, "Baudrate",                  EEP, edList, 0, 254,         NamesBaudDX},
    {5,          1, "WriteNVM",                  RAM, edList, 0, 1,           NamesOffOn},
    {6,          2, "CW Angle Limit",            EEP, edUint, 0, 3600,        {}, eng(0.1, "%.1fº")},
    {8,          2, "CCW Angle Limit",           EEP, edUint, 0, 3600,        {}, eng(0.1, "%.1fº")},
    {10,         1, "Lowest Alarm Voltage",      EEP, edUint, 50, 160,        {}, eng(0.1, "%.1fV")},
    {11,         1, "Highest Alarm Voltage",     EEP, edUint, 50, 160,        {}, eng(0.1, "%.1fV")},
    {12,         1, "Lowest Alarm Temperature",  EEP, edUint, 0, 100,         {}, eng(1, "%.0fºC")},
    {13,         1, "Highest Alarm Temperature", EEP, edUint, 0, 100,         {}, eng(1, "%.0fºC")},
    {14,         2, "CW Alarm Duty",             EEP, edUint, 0, 1000,        {}, eng(0.1, "%.1f%%")},
    {16,         2, "CCW Alarm Duty",            EEP, edUint, 0, 1000,        {}, eng(0.1, "%.1f%%")},
    {18,         2, "Highest Alarm Current",     EEP, edUint, 0, 10000,       {}, eng(1, "%.0fmA")},
    {20,         2, "Stall Timer",               EEP, edUint, 0, 60000,       {}, eng(1, "%.0fms")},
    {22,         1, "Enable Control",            RAM, edList, 0, 2,           NamesEnableControl},
    {23,         1, "P Gain",                    EEP, edUint, 0, 254},
    {24,         1, "I Gain",                    EEP, edUint, 0, 254},
    {25,         1, "D Gain",                    EEP, edUint, 0, 254},
    {26,         1, "PWM Frequency",             EEP, edUint, 1, 100,         {}, eng(1, "%.0fkHz")},
    {27,         1, "Compliance Offset",         EEP, edUint, 0, 254,         {}, eng(0.1, "%.1f%%")},
    {28,         2, "CW Duty Limit",             EEP, edUint, 0, 1000,        {}, eng(0.1, "%.1f%%")},
    {30,         2, "CCW Duty Limit",            EEP, edUint, 0, 1000,        {}, eng(0.1, "%.1f%%")},
    {32,         1, "CW Compliance Margin",      EEP, edUint, 0, 254,         {}, eng(0.1, "%.1fº")},
    {33,         1, "CCW Compliance Margin",     EEP, edUint, 0, 254,         {}, eng(0.1, "%.1fº")},
    {34,         1, "CW Compliance Slope",       EEP, edUint, 0, 254,         {}, eng(1, "%.0fº")},
    {35,         1, "CCW Compliance Slope",      EEP, edUint, 0, 254,         {}, eng(1, "%.0fº")},
    {36,         2, "Goal Position",             RAM, edUint, 0, 3600,        {}, eng(0.1, "%.1fº")},
    {38,         2, "Transition Time",           RAM, edUint, 0, 60000,       {}, eng(1, "%.0fms")},
    {40,         2, "Torque FF",                 RAM, edSint, -1000, 1000,    {}, eng(0.1, "%.1f%%")},
    {42,         2, "Present Angle",             ROM, edUint, 0, 3600,        {}, eng(0.1, "%.1fº")},
    {44,         2, "Present Speed",             ROM, edSint, -3600, 3600,    {}, eng(0.1, "%.2fº/ms")},
    {46,         2, "Present Duty",              ROM, edSint, -1000, 1000,    {}, eng(0.1, "%.1f%%")},
    {48,         2, "Present Current",           ROM, edSint, 0, 10000,       {}, eng(1, "%.0fmA")},
    {50,         1, "Present Voltage",           ROM, edUint, 0, 255,         {}, eng(0.1, "%.1fV")},
    {51,         1, "Present Temperature",       ROM, edUint, 0, 255,         {}, eng(1, "%.0fºC")},
    {52,         1, "Present HWOC",              ROM, edList, 0, 1,           NamesOffOn},
    {53,         1, "KeepAlive Timeout",         EEP, edUint, 0, 254,         {}, eng(1, "%.0fs")},
    {54,         2, "Until Alarm Stop Time",     ROM, edUint, 0, 65535,       {}, eng(1, "%.0fms")},
    {56,         2, "Raw Position Value",        ROM, edUint, 0, 4095},
    {{58, 71},   2, numbered("ADVCalibration ", 0, 6), EEP, edUint, 0, 4095},
    {{72, 85},   2, numbered("DEGCalibration ", 0, 6), EEP, edUint, 0, 36000},
    {86,         1, "Option Byte",               EEP, edHex,  0, 255},
};

// Game-pad interface board.
constexpr MapLine kMemMapZ285[] = {
    {0,          2, "Model Number",              ROM, edHex,  0, 65535},
    {2,          1, "Version of Firmware",       ROM, edHex,  0, 255},
    {3,          1, "ID",                        EEP, edUint, 0, 253},
    {4,          1, "Baudrate",                  EEP, edList, 0, 254,         NamesBaudDX},
    {5,          1, "WriteNVM",                  RAM, edList, 0, 1,           NamesOffOn},
    {6,          2, "GPIO DIR",                  EEP, edHex,  0, 65535},
    {8,          1, "LED",                       RAM, edList, 0, 1,           NamesOffOn},
    {9,          1, "BTConnected",               ROM, edList, 0, 1,           NamesOffOn},
    {10,         2, "PAD Realtime Tick",         ROM, edUint, 0, 65535},
    {12,         2, "PAD Buttons",               ROM, edHex,  0, 65535},
    {14,         2, "PAD Analog L X",            ROM, edUint, 0, 4095},
    {16,         2, "PAD Analog L Y",            ROM, edUint, 0, 4095},
    {18,         2, "PAD Analog R X",            ROM, edUint, 0, 4095},
    {20,         2, "PAD Analog R Y",            ROM, edUint, 0, 4095},
    {22,         2, "PAD DIP",                   ROM, edHex,  0, 65535},
    {24,         1, "GPIO IN",                   ROM, edHex,  0, 65535,       {}, {}, {"GPIO IN (L)"}},
    {25,         1, "GPIO OUT",                  RAM, edHex,  0, 65535,       {}, {}, {"GPIO OUT (L)"}},
    {26,         1, "PAD MATRIX 3",              RAM, edHex,  0, 255},
    {27,         1, "PAD MATRIX 2",              RAM, edHex,  0, 255},
    {28,         1, "PAD MATRIX 1",              RAM, edHex,  0, 255},
    {29,         1, "PAD MATRIX 0",              RAM, edHex,  0, 255},
    {30,         1, "PAD BZ Tone",               RAM, edUint, 0, 107},
    {31,         1, "PAD BZ Length",             RAM, edUint, 0, 255},
    {32,         1, "PAD LED",                   RAM, edHex,  0, 15},
};

// Wheel-encoder board.
constexpr MapLine kMemMapEncoder1[] = {
    {0,          2, "Model Number",              ROM, edHex,  0, 65535},
    {2,          1, "Version of Firmware",       ROM, edHex,  0, 255},
    {3,          1, "ID",                        EEP, edUint, 0, 253},
    {4,          1, "Baudrate",                  EEP, edList, 0, 4,           NamesBaudDX},
    {5,          1, "WriteNVM",                  RAM, edList, 0, 1,           NamesOffOn},
    {6,          1, "LED",                       EEP, edList, 0, 3,           NamesLedMode},
    {7,          1, "HW Config",                 EEP, edHex,  0, 255},
    {8,          4, "Wheel Diameter",            EEP, edFloat32, 0, 4294967295, {}, eng(1, "%.5fm")},
    {12,         4, "Reduction Ratio",           EEP, edFloat32, 0, 4294967295},
    {16,         4, "Encoder Pulse Count",       EEP, edSint, -2147483648, 2147483647},
    {20,         2, "Frequency",                 EEP, edUint, 0, 1000,        {}, eng(1, "%.0fHz")},
    {22,         2, "Tick Count",                ROM, edUint, 0, 65535},
    {24,         4, "Pulse Count",               RAM, edSint, -2147483648, 2147483647},
    {28,         4, "Angle",                     ROM, edFloat32, 0, 4294967295, {}, eng(1, "%.5frad")},
    {32,         4, "Angle Velocity",            ROM, edFloat32, 0, 4294967295, {}, eng(1, "%.5frad/s²")},
    {36,         4, "Angular Acceleration",      ROM, edFloat32, 0, 4294967295, {}, eng(1, "%.5frad/s²")},
    {40,         4, "Distance",                  ROM, edFloat32, 0, 4294967295, {}, eng(1, "%.5fm")},
    {44,         4, "Linear Velocity",           ROM, edFloat32, 0, 4294967295, {}, eng(1, "%.5fm/s")},
    {48,         4, "Linear Acceleration",       ROM, edFloat32, 0, 4294967295, {}, eng(1, "%.5fm/s²")},
    {52,         1, "HW State",                  RAM, edHex,  0, 255},
};

// Protocol 2.0 differences beyond the shift, at the shifted addresses.
constexpr ItemChange kMemMapMorvane2Changes[] = {
    {.address = 8, .caption = "Baudrate", .range = {{0, 4}}, .list = &NamesBaudX},
};
// The entry is written for the table after the four-byte shift. In the protocol 1.0 table the baud
// rate sits at 4 and address 8 is "Pin Config 0", so used before the shift this change would land
// on a pin setting. The list runs from 0 to 6, two values further than for the plain multi-I/O
// board, which is why the two boards do not share one change array.
constexpr ItemChange kMemMapMorvaneIMU2Changes[] = {
    {.address = 8, .caption = "Baudrate", .range = {{0, 6}}, .list = &NamesBaudX},
};
// Address 8 is the baud rate at 4 plus the shift of 4; in the unshifted table 8 is the LED, which
// ends up at 12. The range and the value list are replaced together, because the 0 to 253 of the
// protocol 1.0 table belongs to NamesBaudDX. Changing one without the other would pair raw values
// with names from a different coding.
constexpr ItemChange kMemMapPelliq2Changes[] = {
    {.address = 8, .caption = "Baudrate", .range = {{0, 4}}, .list = &NamesBaudX},
};
// Besides the baud rate this board narrows the ID from 253 to 252, the highest device ID that
// protocol 2.0 allows. The baud rate takes NamesBaudPRO with 0 to 5, as the thermal camera table
// does, and not the NamesBaudX of the other boards. Addresses 7 and 8 are the former 3 and 4; in
// the protocol 1.0 table they hold "Output mode" and "Magnet Rate".
constexpr ItemChange kMemMapTessiro2Changes[] = {
    {.address = 7, .caption = "ID",       .range = {{0, 252}}},
    {.address = 8, .caption = "Baudrate", .range = {{0, 5}}, .list = &NamesBaudPRO},
};
// Address 28 shows why these entries must use shifted addresses: "Pulse Count" is at 24 in the
// protocol 1.0 table and 24 + 4 = 28 here, while 28 in the protocol 1.0 table is "Angle". The area
// of the count goes from RAM to ROM, the area that the measured values after it already have. Its
// size, signed editing and 32-bit range are not listed and so stay as inherited.
constexpr ItemChange kMemMapEncoder2Changes[] = {
    {.address = 8,  .caption = "Baudrate",    .range = {{0, 4}}, .list = &NamesBaudX},
    {.address = 28, .caption = "Pulse Count", .area = ROM},
};
// clang-format on

TMemMap protocol2(std::string_view name, const TMemMap& protocol1, std::span<const ItemChange> changes)
{
    // The insertion has to run first, since the changes address fields by their place in the
    // shifted table. A field at 4 moves to 8 and is then found by a change for 8; in the other
    // order that change would meet whatever protocol 1.0 keeps at 8. The empty third argument
    // means that no new lines are added, so fields are altered but not laid out again. Both steps
    // get the protocol 2.0 name, and the argument table may be a temporary, as it lives until the
    // call ends.
    return Derive(name, InsertAtAddress2(name, protocol1, kModelInformation), {}, changes);
}

} // namespace

// A ranged line stands for a run of equal items, and its span divided by the byte count has to
// match the numbered captions. Duty covers 22 to 33 in steps of 2, which gives six items for
// captions 0 to 5, with "PWM Duty 3" at 28. The duty gain is 100 / 65535, so raw 65535 reads
// 100.00% and 32768 reads 50.00%. Reserved lines keep the addresses continuous from 0 to 95.
TMemMap BuildMemMapMorvane1() { return Expand("MemMapMorvane1", kMemMapMorvane1); }
// The base is built anew from the protocol 1.0 lines on each call, so an edit to those lines
// reaches both tables. After the shift "Pin Config 0" moves from 7 to 11 and the last USER byte
// from 95 to 99. An address in the change array must be counted on that shifted layout.
TMemMap BuildMemMapMorvane2() { return protocol2("MemMapMorvane2", BuildMemMapMorvane1(), kMemMapMorvane2Changes); }

// This board has lines of its own and does not derive from the plain multi-I/O table, because
// "Terminator" at 7 pushes the pin settings to 8 and the sensor block takes over the addresses
// from 98 on. The gains turn raw sensor counts into units: 5760 x 0.0625 reads 360.00deg for the
// heading, 981 x 0.01 reads 9.81m/s² for acceleration, and a quaternion part of 16384 reads 1.000,
// as its gain is 1 / 16384.
TMemMap BuildMemMapMorvaneIMU1() { return Expand("MemMapMorvaneIMU1", kMemMapMorvaneIMU1); }
TMemMap BuildMemMapMorvaneIMU2()
{
    // The shift moves the sensor block as a whole: "OPR MODE" goes from 104 to 108, "Accel X" from
    // 106 to 110 and the last USER byte from 172 to 176. Gains, formats and byte captions come
    // along unchanged, since the change array touches nothing but the baud rate.
    return protocol2("MemMapMorvaneIMU2", BuildMemMapMorvaneIMU1(), kMemMapMorvaneIMU2Changes);
}

// The start of this table is not interchangeable with that of the I/O boards: address 6 is
// "Terminator" and the LED sits at 8, in EEP and with three named values instead of two. The
// reserved bytes at 7 and 22 hold the place of unused addresses, so that the fields after them
// keep their real positions and the table runs without a gap up to the two bytes of "Distance" at
// 24.
TMemMap BuildMemMapPelliq1() { return Expand("MemMapPelliq1", kMemMapPelliq1); }
// With the four inserted bytes "Distance" moves from 24 to 28 and the reserved bytes from 7 and 22
// to 11 and 26. Code that reads this sensor by address therefore has to pick the table by
// protocol, as the same address means different fields in the two.
TMemMap BuildMemMapPelliq2() { return protocol2("MemMapPelliq2", BuildMemMapPelliq1(), kMemMapPelliq2Changes); }

// The lines already hold "Model Information" at 2 and the ID at 7, so this table goes straight
// through Expand. Sending it through protocol2 would insert the four bytes a second time and push
// the rest out of place. Pixel n starts at 24 + 2n, which puts the last one, 4799, at 9622 and
// ends the table at 9623. The pixels share the caption "Data", so a single pixel has to be told
// apart by its address.
TMemMap BuildMemMapQuellin2() { return Expand("MemMapQuellin2", kMemMapQuellin2); }

// The quaternion parts are 32-bit floats and carry no engineering value, while the other axes are
// signed 16-bit counts with a gain. Acceleration uses 1 / 2048, so raw 2048 reads 1.0000G; the
// magnetic and gyro axes use 1000 / 32768, so raw 16384 reads 500.00. The fixed widths in the
// formats, such as %8.2f, keep the text from changing length as values vary. "RAMVersion" gives
// its two bytes the same caption.
TMemMap BuildMemMapTessiro1() { return Expand("MemMapTessiro1", kMemMapTessiro1); }
// Everything past the header moves by four, for example "QX" from 16 to 20 and the last timestamp
// from 56 to 60. The result has the same ID limit and baud rate list as the thermal camera table,
// but gets there by changes on a protocol 1.0 base and not by lines of its own.
TMemMap BuildMemMapTessiro2() { return protocol2("MemMapTessiro2", BuildMemMapTessiro1(), kMemMapTessiro2Changes); }

// Angles are tenths of a degree, so the limit of 3600 reads 360.0º and a goal of 1800 reads
// 180.0º. The alarm voltages accept 50 to 160, which is 5.0V to 16.0V, and the signed "Torque FF"
// of -1000 to 1000 spans -100.0% to 100.0%. The two calibration runs hold seven two-byte entries
// each: entry 3 is at 54 + 6 = 60 in the first and at 68 + 6 = 74 in the second.
TMemMap BuildMemMapZ233() { return Expand("MemMapZ233", kMemMapZ233); }
// Much of this table matches the first motor controller by caption but not by address, and the
// offsets go both ways: "P Gain" moves from 26 down to 23, while "Goal Position" moves from 34 up
// to 36. No single shift could produce that, so the table is written out in full. It also adds a
// current alarm at 18, a duty reading at 46 and "Present HWOC" at 52. A correction to a field
// shared by both boards has to be made in both tables.
TMemMap BuildMemMapZ268() { return Expand("MemMapZ268", kMemMapZ268); }
// The matrix bytes run backwards: "PAD MATRIX 3" is at 26 and "PAD MATRIX 0" at 29, so row n is at
// 29 - n. They are therefore written as single lines, where the other tables use one ranged line
// with rising numbers. "PAD LED" stops at 15, which leaves four usable bits. The "PAD Analog"
// values go up to 4095 and carry no engineering value, so there is no unit to show for them.
TMemMap BuildMemMapZ285() { return Expand("MemMapZ285", kMemMapZ285); }

// The float fields already hold physical values, so their gain is 1 and the engineering value just
// adds five decimals and a unit: a wheel diameter of 0.065 reads 0.06500m. "Reduction Ratio" has
// no unit and so no engineering value. The two pulse counts are signed 32-bit and use the full
// range from -2147483648 to 2147483647, so a count may run below zero.
TMemMap BuildMemMapEncoder1() { return Expand("MemMapEncoder1", kMemMapEncoder1); }
// "Wheel Diameter" moves from 8 to 12, which frees 8 for the baud rate, and "HW State" at 52
// becomes 56. As this is the one board here whose change array also alters a memory area, code
// that writes "Pulse Count" has to look at the area in the table for the protocol in use: RAM in
// the first, ROM in this one.
TMemMap BuildMemMapEncoder2() { return protocol2("MemMapEncoder2", BuildMemMapEncoder1(), kMemMapEncoder2Changes); }

} // namespace tarvik::maps
