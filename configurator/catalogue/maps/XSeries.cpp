// Control tables of the X series and of the MX models on the newer firmware. Protocol 1.0
// reaches only the first 252 addresses; protocol 2.0 also the second indirect block.
#include "Families.h"
#include "ValueLists.h"

namespace tarvik::maps {

namespace {

// clang-format off
// Columns: address, bytes, caption, area, edit, range (min, max), values, engineering value.
constexpr MapLine kMemMapX2[] = {
    {0,          2, "Model Number",              ROM, edHex,  0, 65535},
    {2,          4, "Model Information",         ROM, edHex,  0, 4294967295},
    {6,          1, "Version of Firmware",       ROM, edHex,  0, 255},
    {7,          1, "ID",                        EEP, edUint, 0, 252},
    {8,          1, "Baudrate",                  EEP, edList, 0, 7,           NamesBaudX},
    {9,          1, "Return Delay Time",         EEP, edUint, 0, 254,         {}, eng(2, "%.fus")},
    {10,         1, "Drive Mode",                EEP, edHex,  0, 255},
    {11,         1, "Operating Mode",            EEP, edList, 0, 16,          NamesOperatingModeX},
    {12,         1, "Secondary ID",              EEP, edUint, 0, 255},
    {13,         1, "Protocol Version",          EEP, edSint, 1, 2},
    {{14, 19},   reserved},
    {20,         4, "Homing offse",              EEP, edSint, -1044479, 1044479, {}, eng(0.087890625, "%.3fo")},
    {24,         4, "Moving threshold",          EEP, edSint, 0, 1023,        {}, eng(0.229, "%.3frpm")},
    {{28, 30},   reserved},
    {31,         1, "Temperature Limit",         EEP, edUint, 0, 100,         {}, eng(1, "%.0foC")},
    {32,         2, "MAX Voltage Limit",         EEP, edUint, 60, 300,        {}, eng(0.1, "%.1fV")},
    {34,         2, "MIN Voltage Limit",         EEP, edUint, 60, 300,        {}, eng(0.1, "%.1fV")},
    {36,         2, "PWM Limit",                 EEP, edUint, 0, 885,         {}, eng(0.11299435028248588, "%.1f%%")},
    {38,         2, "Current Limit",             EEP, edSint, 0, 1223,        {}, eng(2.69, "%.2fmA")},
    {40,         4, "Acceleration Limit",        EEP, edUint, 0, 2147483647,  {}, eng(0.0036, "%.2frev/min2")},
    {44,         4, "Velocity Limit",            EEP, edUint, 0, 2147483647,  {}, eng(0.229, "%.3frpm")},
    {48,         4, "Max Position Limit",        EEP, edSint, -2147483648, 2147483647, {}, eng(0.087890625, "%.3fo")},
    {52,         4, "Min Position Limit",        EEP, edSint, -2147483648, 2147483647, {}, eng(0.087890625, "%.3fo")},
    {{56, 62},   reserved},
    {63,         1, "Shutdown",                  EEP, edHex,  0, 255},
    {64,         1, "Torque Enable",             RAM, edList, 0, 1,           NamesOffOn},
    {65,         1, "LED",                       RAM, edList, 0, 1,           NamesOffOn},
    {{66, 67},   reserved},
    {68,         1, "Status Return Level",       RAM, edList, 0, 2,           NamesStatusReturn},
    {69,         1, "Registed Instruction",      ROM, edList, 0, 1,           NamesOffOn},
    {70,         1, "Hardware error status",     ROM, edHex,  0, 255},
    {{71, 75},   reserved},
    {76,         2, "Velocity I Gain",           RAM, edUint, 0, 32767},
    {78,         2, "Velocity P Gain",           RAM, edUint, 0, 32767},
    {80,         2, "Position D Gain",           RAM, edUint, 0, 32767},
    {82,         2, "Position I Gain",           RAM, edUint, 0, 32767},
    {84,         2, "Position P Gain",           RAM, edUint, 0, 32767},
    {{86, 87},   reserved},
    {88,         2, "Feedforward 2nd Gain",      RAM, edUint, 0, 32767,       {}, {}, {"Feedforward 2nd Gain(L)", "Feedforward 2nd Gain(H)"}},
    {90,         2, "Feedforward 1st Gain",      RAM, edUint, 0, 32767,       {}, {}, {"Feedforward 1st Gain(L)", "Feedforward 1st Gain(H)"}},
    {{92, 99},   reserved},
    {100,        2, "Goal PWM",                  RAM, edSint, -885, 885,      {}, eng(0.11299435028248588, "%.1f%%")},
    {102,        2, "Goal Current",              RAM, edSint, -1193, 1193,    {}, eng(2.69, "%.2fmA")},
    {104,        4, "Goal Velocity",             RAM, edUint, 0, 1223,        {}, eng(0.229, "%.3frpm")},
    {108,        4, "Profile Acceleration",      RAM, edSint, -251000, 251000, {}, eng(1, "%.3fo")},
    {112,        4, "Profile Velocity",          RAM, edSint, -251000, 251000},
    {116,        4, "Goal Position",             RAM, edSint, -1048575, 1048575, {}, eng(0.088, "%.3fo")},
    {120,        2, "Realtime Tick",             ROM, edUint, 0, 65535},
    {122,        1, "Moving",                    ROM, edList, 0, 255,         NamesOffOn},
    {123,        1, "Moving Status",             ROM, edHex,  0, 255},
    {124,        2, "Present PWM",               ROM, edUint, 0, 885,         {}, eng(0.11299435028248588, "%.1f%%")},
    {126,        2, "Present Current",           ROM, edSint, 0, 1223,        {}, eng(2.69, "%.2fmA")},
    {128,        4, "Present Velocity",          ROM, edSint, 0, 1223,        {}, eng(0.229, "%.2frpm")},
    {132,        4, "Present Position",          ROM, edSint, -251000, 251000, {}, eng(1, "%.3fo")},
    {136,        4, "Velocity Trajectory",       ROM, edSint, -251000, 251000, {}, eng(1, "%.3fo")},
    {140,        4, "Position Trajectory",       ROM, edSint, -251000, 251000, {}, eng(1, "%.3fo")},
    {144,        2, "Present Input Voltage",     ROM, edUint, 0, 65535,       {}, eng(0.1, "%.1fV")},
    {146,        1, "Present Temperature",       ROM, edSint, 0, 255,         {}, eng(1, "%.0foC")},
    {{147, 167}, reserved},
    {{168, 223}, 2, numbered("Indirect Address ", 1, 28),  EEP, edHex, 64, 661},
    {{224, 251}, 1, numbered("Indirect Data ", 1, 28),     RAM, edHex, 0, 255},
    {{252, 577}, reserved},
    {{578, 633}, 2, numbered("Indirect Address ", 29, 56), EEP, edHex, 64, 661},
    {{634, 661}, 1, numbered("Indirect Data ", 29, 56),    RAM, edHex, 0, 255},
};
// clang-format on

// Protocol 1.0 ends with "Indirect Data 28".
constexpr size_t kProtocol1Entries = 252;

// The single change that turns the start of the X map into the map for an unknown device. In the X
// table address 8 runs from 0 to 7 with names from NamesBaudX; here it runs from 0 to 8 with names
// from NamesBaudPRO. Range and list have to change together, because line n of a list names value
// n, so a range that outgrows its list leaves values without a name. The changed address must also
// lie in the part that BuildMemMapUnknown2 keeps: its prefix of 9 entries covers addresses 0 to 8,
// which makes this the last one.
constexpr ItemChange kMemMapUnknown2Changes[] = {
    {.address = 8, .caption = "Baudrate", .range = {{0, 8}}, .list = &NamesBaudPRO},
};

} // namespace

// Expands the table above into the full map, addresses 0 to 661. The rows run in address order
// without a gap, each starting where the one before ends, and unused bytes have reserved rows;
// keep it so, since the prefixes below are cut by entry count. A numbered row must have as many
// names as items: 168 to 223 is 56 bytes, at 2 bytes each 28 items, named 1 to 28. The factor in
// eng scales the raw value for display: a PWM of 885 times 0.11299435 reads 100.0%, and a position
// limit of 1024 times 0.087890625 reads 90.000.
TMemMap BuildMemMapX2() { return Expand("MemMapX2", kMemMapX2); }

// Takes the first 252 entries of the full map, addresses 0 to 251, so a correction to a row in
// that part reaches both maps. The count works as an address limit because there is one entry for
// each byte address: entry 251 is "Indirect Data 28", the last of the row 224 to 251. The cut
// falls exactly between two rows, so no item of several bytes is split; a limit of 223, say, would
// leave half of "Indirect Address 28", which fills 222 and 223. The reserved stretch from 252 and
// the second indirect block stay out.
TMemMap BuildMemMapX1() { return Prefix(BuildMemMapX2(), kProtocol1Entries); }

// An unknown protocol 2.0 device shows the common header, its speed read by the widest list.
TMemMap BuildMemMapUnknown2() { return Derive("MemMapUnknown2", Prefix(BuildMemMapX2(), 9), {}, kMemMapUnknown2Changes); }

} // namespace tarvik::maps
