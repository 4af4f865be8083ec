/*
 * Builds, at static initialisation, strings whose line n (counted from 0) is the text for value n,
 * and finds the identifier of such a string from its address. Three helpers join names: lines
 * takes a written-out list, repeated fills a run of equal entries, and baudList computes its
 * entries. The position of a name is its meaning, so inserting or dropping one in the middle
 * renames the values after it. Definitions run from top to bottom, and a list built from another
 * must stay below it.
 */
#include "ValueLists.h"

#include "catalogue/Decode.h"

#include <initializer_list>

namespace tarvik {

namespace {

// Puts the separator before each name except the first, so the result has no trailing newline and
// no extra last entry. The first name must not be empty: the text would still be empty at the
// second name, no separator would be added, and later names would move up by one.
std::string lines(std::initializer_list<const char*> names)
{
    std::string text;
    for (const char* name : names) {
        if (!text.empty())
            text += '\n';
        text += name;
    }
    return text;
}

// With times 3 and "Reserved" this gives three lines joined by two newlines. Zero or a negative
// count gives an empty string, so a caller adds its own separators around the block.
std::string repeated(const char* name, int times)
{
    std::string text;
    for (int i = 0; i < times; ++i)
        text += (i ? "\n" : "") + std::string(name);
    return text;
}

// Indices 0..254 named by the speed the baud-rate rule gives them, so that the list the grid
// shows and the speed the scan uses can never disagree.
std::string baudList(TDXBaudrateType type)
{
    std::string text;
    // The counter is an int that stops at 254, so the cast to uint8_t below loses nothing and the
    // list has 255 lines.
    for (int index = 0; index <= 254; ++index) {
        if (index)
            text += '\n';
        text += std::to_string(BaudIndToRealbaudrate(type, static_cast<uint8_t>(index))) + "bps";
    }
    return text;
}

} // namespace

const std::string NamesOffOn = lines({"off", "on"});
const std::string NamesUnlockLock = lines({"unlock", "lock"});
const std::string NamesStatusReturn = lines({"nothing", "only read inst.", "all"});
const std::string NamesBaudDX = baudList(bdTypeDX);
const std::string NamesBaudMX = baudList(bdTypeMX);
const std::string NamesBaudX = lines({"9600bps", "57600bps", "115200bps", "1000000bps", "2000000bps", "3000000bps",
                                      "4000000bps", "4500000bps"});
// NamesBaudX fills indices 0 to 7, so the appended speed becomes index 8. This reads the finished
// string, so it has to stay after NamesBaudX.
const std::string NamesBaudPRO = NamesBaudX + "\n10500000bps";
// Written out in full because it departs from NamesBaudX at index 7: 4421053bps instead of
// 4500000bps, followed by 6000000bps at 8 and 10500000bps at 9.
const std::string NamesBaudPROP = lines({"9600bps", "57600bps", "115200bps", "1000000bps", "2000000bps", "3000000bps",
                                         "4000000bps", "4421053bps", "6000000bps", "10500000bps"});
const std::string NamesDriveMode = lines({"Master:Normal", "Master:Reverse", "Slave:Normal", "Slave:Reverse"});
const std::string NamesControlModeXL = lines({"NON", "Wheel Mode", "Join Mode"});
// The six names take values 0 to 5 and the ten fillers 6 to 15, which puts PWM at 16. Changing the
// filler count would move PWM to another value.
const std::string NamesOperatingModeX = lines({"Torque", "Velocity", "Reserved", "Position", "Ex Position", "Cur.&Pos"})
    + "\n" + repeated("Reserved", 10) + "\nPWM";
const std::string NamesOperatingModePRO = lines({"Torque", "Velocity", "Reserved", "Position", "Ex Position"});
const std::string NamesExtPortMode = lines({"Analog input", "Output (Pushpull)", "Input (PullUp)", "Output (OpenDrain)"});
// Counting from 0, PWM0 is value 6, MPW0 is 12, MPC0 is 16 and SPFUNC is 21.
const std::string NamesPinMode = lines({"DIN", "DIN_PU", "DIN_PD", "DOUT", "DOUT_OC", "AIN", "PWM0", "PWM1", "PWM2",
                                        "PWM3", "PWM4", "PWM5", "MPW0", "MPW1", "MPW2", "MPW3", "MPC0", "MPC1", "MPC2",
                                        "MPC3", "AOUT", "SPFUNC"});
const std::string NamesImuMode = lines({"OFF", "ACCONLY", "MAGONLY", "GYRONLY", "ACCMAG", "ACCGYRO", "MAGGYRO", "AMG",
                                        "IMUPLUS", "COMPASS", "M4G", "NDOF_FMC_OFF", "NDOF"});
const std::string NamesAxisPlace = lines({"P0", "P1", "P2", "P3", "P4", "P5", "P6", "P7"});
const std::string NamesEnableControl = lines({"free", "on", "brake"});
const std::string NamesOffOnStat = lines({"off", "on", "stat"});
const std::string NamesLedMode = lines({"off", "on", "freq", "pluse"});
const std::string NamesOutputMode = lines({"Quaternion", "HPR"});
const std::string NamesAccelRange = lines({"2G", "4G"});

// Compares addresses, not text, so a copy of a list with equal contents is not found, and neither
// is null. The returned view points at a string literal and stays valid for the whole run.
std::string_view ValueListName(const std::string* list)
{
    struct Named {
        const std::string* list;
        std::string_view name;
    };
// Takes the address and the spelling from the same argument, so an entry's name cannot drift from
// its variable.
#define VALUE_LIST(name) \
    Named { &(name), #name }
    // Holds just addresses and literals, so it does not depend on the contents of the strings. A
    // new list has to be entered here too, or the lookup returns an empty view for it.
    static const Named kNamed[] = {
        VALUE_LIST(NamesOffOn),
        VALUE_LIST(NamesUnlockLock),
        VALUE_LIST(NamesStatusReturn),
        VALUE_LIST(NamesBaudDX),
        VALUE_LIST(NamesBaudMX),
        VALUE_LIST(NamesBaudX),
        VALUE_LIST(NamesBaudPRO),
        VALUE_LIST(NamesBaudPROP),
        VALUE_LIST(NamesDriveMode),
        VALUE_LIST(NamesControlModeXL),
        VALUE_LIST(NamesOperatingModeX),
        VALUE_LIST(NamesOperatingModePRO),
        VALUE_LIST(NamesExtPortMode),
        VALUE_LIST(NamesPinMode),
        VALUE_LIST(NamesImuMode),
        VALUE_LIST(NamesAxisPlace),
        VALUE_LIST(NamesEnableControl),
        VALUE_LIST(NamesOffOnStat),
        VALUE_LIST(NamesLedMode),
        VALUE_LIST(NamesOutputMode),
        VALUE_LIST(NamesAccelRange),
    };
#undef VALUE_LIST
    for (const Named& n : kNamed)
        if (n.list == list)
            return n.name;
    return {};
}

} // namespace tarvik
