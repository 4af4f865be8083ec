// Values read from real control tables decode to the texts the device manuals give, and the
// value lists name what the line-speed rule computes.
#include "catalogue/Decode.h"
#include "catalogue/maps/MapIndex.h"
#include "catalogue/maps/ValueLists.h"

#include <cstring>
#include <gtest/gtest.h>

using namespace tarvik;
using namespace tarvik::maps;
using N = TMemMapName;

// Follows a raw register value through the map's entry to the text shown. An entry with a unit
// format or a list gives the raw number followed by the reading in brackets; one with neither
// gives the number alone, as for MemMapX2 address 122.
TEST(MapValues, RawValuesShowTheirManualReadings)
{
    struct Case {
        N map;
        // The address of the item's first byte, whose entry decides how the whole item is shown.
        int address;
        // The unsigned bits of the item, which can stand for a negative number in two ways. 0x0500
        // at MemMapAX 32 has bit 10 as its sign: 1280 is 1024 + 256, shown as -256. 0xF800 at
        // MemMapTessiro1 42 is two's complement in 16 bits: 63488 - 65536 is -2048.
        uint64_t raw;
        // The reading may include an offset as well as a gain: 2048 at MemMapMX28 68 reads as 0mA
        // and 127 at MemMapAXS1 35 as 0. At MemMapX2 24 the gain alone turns 10 into 2.290rpm.
        const char* text;
    } cases[] = {
        {N::MemMapAX, 30, 512, "512 (150.15º)"},
        {N::MemMapAX, 11, 70, "70 (70.00ºC)"},
        {N::MemMapAX, 5, 250, "250 (500us)"},
        {N::MemMapAX, 32, 0x0500, "-256 (-29.18rpm)"},
        {N::MemMapAX, 24, 1, "1 (on)"},
        {N::MemMapAX, 4, 1, "1 (1000000bps)"},
        {N::MemMapEX106, 56, 612, "612 (1000mA)"},
        {N::MemMapEX106, 10, 3, "3 (Slave:Reverse)"},
        {N::MemMapMX28, 4, 252, "252 (3000000bps)"},
        {N::MemMapMX28, 68, 2048, "2048 (0mA)"},
        {N::MemMapMX64, 43, 40, "40 (40C)"},
        {N::MemMapAXS1, 35, 127, "127 (0)"},
        {N::MemMapXL320, 11, 2, "2 (Join Mode)"},
        {N::MemMapX2, 11, 16, "16 (PWM)"},
        {N::MemMapX2, 11, 6, "6 (Reserved)"},
        {N::MemMapX2, 11, 15, "15 (Reserved)"},
        {N::MemMapX2, 11, 5, "5 (Cur.&Pos)"},
        {N::MemMapX2, 116, 0xFFFFF000, "-4096 (-360.448o)"},
        {N::MemMapX2, 31, 80, "80 (80oC)"},
        {N::MemMapX2, 24, 10, "10 (2.290rpm)"},
        {N::MemMapX2, 122, 7, "7"},
        {N::MemMapUnknown2, 8, 8, "8 (10500000bps)"},
        {N::MemMapPROP, 8, 7, "7 (4421053bps)"},
        {N::MemMapPRO, 892, 0x80, "0x80"},
        {N::MemMapMorvaneIMU1, 8, 21, "21 (SPFUNC)"},
        {N::MemMapMorvane1, 22, 65535, "65535 (100.00%)"},
        {N::MemMapTessiro1, 42, 0xF800, "-2048 (-1.0000G)"},
        {N::MemMapQuellin2, 24, 0xFF9C, "-100"},
        {N::MemMapQuellin2, 9622, 0x7FFF, "32767"},
        {N::MemMapZ233, 42, 0xFFF6, "-10 (-1.00º/ms)"},
    };
    for (const auto& c : cases) {
        const auto map = BuildMemMap(c.map);
        EXPECT_EQ(ItemValueText(map[static_cast<size_t>(c.address)], c.raw), c.text)
            << MemMapNameText(c.map) << " address " << c.address;
    }
}

TEST(MapValues, AWheelDiameterHeldAsAFloatShowsInMetres)
{
    const auto map = BuildMemMap(N::MemMapEncoder1);
    TDXAXRXMemoryMap image;
    const float diameter = 0.05f;
    // Copies the four bytes of the float unchanged to addresses 8 to 11. Assigning the number to a
    // byte would convert it and lose the fraction.
    std::memcpy(&image.Byte[8], &diameter, sizeof diameter);
    // The raw float and the converted value have different numbers of decimals, seven and five.
    EXPECT_EQ(ItemValueText(map[8], image, 8), "0.0500000 (0.05000m)");
}

TEST(MapValues, CameraDataIsOneRunOfSignedPixels)
{
    const auto map = BuildMemMap(N::MemMapQuellin2);
    // Stops the test on a wrong size, because fixed addresses up to 9622 are read below.
    ASSERT_EQ(map.size(), 9624u);
    size_t dataItems = 0;
    size_t rows = 0;
    for (size_t a = 0; a < map.size(); ++a) {
        rows += map[a].nonsense ? 0 : 1;
        // Picks the first byte of each two-byte item, as its second byte has MargeNext 0. The last
        // match is at 9622, so reading a + 1 stays inside the map.
        if (a >= 24 && map[a].MargeNext == 1) {
            ++dataItems;
            EXPECT_EQ(map[a].Caption, "Data (L)") << a;
            EXPECT_EQ(map[a + 1].Caption, "Data (H)") << a;
            EXPECT_EQ(map[a].EditType, edSint) << a;
        }
    }
    // Addresses 24 to 9623 are 9600 bytes, which makes 4800 two-byte items.
    EXPECT_EQ(dataItems, 4800u);
    EXPECT_EQ(rows, 9623u) << "every address but the reserved 15 has a grid row";
    EXPECT_TRUE(map[15].nonsense);

    TDXAXRXMemoryMap image;
    // The low byte comes first: 0x18 and 0xFC form 0xFC18, which is 64536, and as a signed 16-bit
    // number 64536 - 65536 is -1000.
    image.Byte[9622] = 0x18;
    image.Byte[9623] = 0xFC;
    EXPECT_EQ(ItemValueText(map[9622], image, 9622), "-1000");
    image.setU16(20, 3000);
    EXPECT_EQ(ItemValueText(map[20], image, 20), "3000");
}

// Checks what is stored for a typed number and whether the user hears a beep. In these cases a
// number that is changed beeps once and one that is kept is silent.
TEST(MapValues, EditsKeepTheItemsLimits)
{
    // Mostly a number outside the limits moves to the nearer one: 254 at MemMapAX 3 becomes 253,
    // and -200 at MemMapAXS1 35 becomes -127. MemMapMX28 4 is different: 250 and 251 fall back to
    // 0 although 249 and 252 are both kept, so a plain clamp would not pass.
    struct Case {
        N map;
        int address;
        int64_t typed;
        int64_t stored;
        int beeps;
    } cases[] = {
        {N::MemMapMX28, 4, 250, 0, 1},
        {N::MemMapMX28, 4, 251, 0, 1},
        {N::MemMapMX28, 4, 252, 252, 0},
        {N::MemMapMX28, 4, 249, 249, 0},
        {N::MemMapXL320, 11, 0, 1, 1},
        {N::MemMapXL320, 4, 3, 3, 0},
        {N::MemMapPROP, 48, 400000, 303750, 1},
        {N::MemMapAX, 3, 254, 253, 1},
        {N::MemMapAXS1, 35, -200, -127, 1},
    };
    for (const auto& c : cases) {
        const auto map = BuildMemMap(c.map);
        const auto r = ConstrainEditValue(map[static_cast<size_t>(c.address)], c.typed);
        EXPECT_EQ(r.value, c.stored) << MemMapNameText(c.map) << " " << c.address << " " << c.typed;
        EXPECT_EQ(r.beeps, c.beeps) << MemMapNameText(c.map) << " " << c.address << " " << c.typed;
    }
}

TEST(MapValues, ReservedAddressesAreExactlyTheListedOnes)
{
    auto range = [](int first, int last) {
        std::vector<int> v;
        for (int a = first; a <= last; ++a)
            v.push_back(a);
        return v;
    };
    auto join = [](std::initializer_list<std::vector<int>> parts) {
        std::vector<int> all;
        for (const auto& p : parts)
            all.insert(all.end(), p.begin(), p.end());
        return all;
    };
    struct Case {
        N map;
        std::vector<int> reserved;
    } cases[] = {
        {N::MemMapAX, {10, 19, 45}},
        {N::MemMapMX28, join({{10, 19, 23, 29, 45}, range(50, 55), range(58, 67), range(70, 72)})},
        {N::MemMapXL320, join({{10}, range(19, 23), {29, 34, 43, 44, 48}})},
        {N::MemMapIRArray, {19, 22, 23, 38, 39, 45, 46}},
        {N::MemMapPRO, join({{10, 12, 561}, range(566, 585), range(590, 593), {619, 620}})},
        {N::MemMapX2, join({range(14, 19), range(28, 30), range(56, 62), {66, 67}, range(71, 75), {86, 87}, range(92, 99), range(147, 167), range(252, 577)})},
        {N::MemMapQuellin2, {15}},
        {N::MemMapZ285, {}},
    };
    for (const auto& c : cases) {
        const auto map = BuildMemMap(c.map);
        std::vector<int> nonsense;
        for (size_t a = 0; a < map.size(); ++a)
            if (map[a].nonsense)
                nonsense.push_back(static_cast<int>(a));
        EXPECT_EQ(nonsense, c.reserved) << MemMapNameText(c.map);
    }
}

// Checks numbered runs near their ends, where a wrong start, width or count would show. In
// MemMapPRO two-byte item 1 is at 49, so item 256 is at 49 + 2 * 255 = 559 and its high byte at
// 560. One-byte data item 1 is at 634, so item 256 is at 634 + 255 = 889.
TEST(MapValues, RunsCoverTheirAddressesWithNumberedCaptions)
{
    struct Case {
        N map;
        // May point at any byte of an item, since each byte has a caption of its own. The text is
        // compared letter for letter, so a changed spelling fails.
        int address;
        const char* caption;
    } cases[] = {
        {N::MemMapPRO, 49, "Indirect Address 1 (L)"},
        {N::MemMapPRO, 559, "Indirect Address 256 (L)"},
        {N::MemMapPRO, 560, "Indirect Address 256 (H)"},
        {N::MemMapPRO, 634, "Indirect Data 1"},
        {N::MemMapPRO, 889, "Indirect Data 256"},
        {N::MemMapPRO, 44, "External Port Mode 1"},
        {N::MemMapPRO, 633, "External Port Data 4 (H)"},
        {N::MemMapPROP, 168, "Indirect Address 1 (L)"},
        {N::MemMapPROP, 423, "Indirect Address 128 (H)"},
        {N::MemMapPROP, 634, "Indirect Data 1"},
        {N::MemMapPROP, 761, "Indirect Data 128"},
        {N::MemMapX2, 578, "Indirect Address 29 (L)"},
        {N::MemMapX2, 633, "Indirect Address 56 (H)"},
        {N::MemMapX2, 661, "Indirect Data 56"},
        {N::MemMapIRArray, 6, "IR Threshold1 (L)"},
        {N::MemMapIRArray, 14, "IR Threshold5 (L)"},
        {N::MemMapIRArray, 61, "IR Threshold7 (H)"},
        {N::MemMapAXS1, 41, "Buzzer Data 1"},
        {N::MemMapMorvane2, 6, "Version of Firmware"},
        {N::MemMapMorvane2, 99, "USER 15"},
        {N::MemMapMorvaneIMU1, 172, "USER 19"},
        {N::MemMapZ268, 84, "DEGCalibration 6 (L)"},
        {N::MemMapAX, 18, "Alarm Shutdwon"},
        {N::MemMapAX, 44, "Registed Instruction"},
        {N::MemMapX2, 20, "Homing offse (LL)"},
        {N::MemMapX2, 23, "Homing offse (HH)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BuildMemMap(c.map)[static_cast<size_t>(c.address)].Caption, c.caption)
            << MemMapNameText(c.map) << " " << c.address;

    const auto morvane = BuildMemMap(N::MemMapMorvane1);
    const auto withImu = BuildMemMap(N::MemMapMorvaneIMU1);
    // The pins stand one address higher in the second map, hence a + 1. They are plain numbers up
    // to 20 in the first map and a choice from NamesPinMode in the second.
    for (size_t a = 7; a <= 18; ++a) {
        EXPECT_EQ(morvane[a].EditType, edUint) << a;
        EXPECT_EQ(morvane[a].MaxValue, 20) << a;
        EXPECT_EQ(withImu[a + 1].DataList, &NamesPinMode) << a + 1;
    }
    EXPECT_EQ(DataListLines(NamesPinMode).size(), 22u);
}

TEST(ValueLists, BaudListsNameTheSpeedsOfTheBaudRateRule)
{
    struct Case {
        const std::string* list;
        TDXBaudrateType type;
        size_t lines;
    } cases[] = {
        {&NamesBaudDX, bdTypeDX, 255},
        {&NamesBaudMX, bdTypeMX, 255},
        {&NamesBaudX, bdTypeX, 8},
        {&NamesBaudPRO, bdTypePRO, 9},
    };
    for (const auto& c : cases) {
        const auto lines = DataListLines(*c.list);
        ASSERT_EQ(lines.size(), c.lines) << DataListName(c.list);
        for (size_t n = 0; n < lines.size(); ++n)
            EXPECT_EQ(lines[n], std::to_string(BaudIndToRealbaudrate(c.type, static_cast<uint8_t>(n))) + "bps")
                << DataListName(c.list) << " line " << n;
    }
    struct Line {
        const std::string* list;
        size_t n;
        const char* text;
    } lines[] = {
        {&NamesBaudDX, 0, "2000000bps"},
        {&NamesBaudDX, 1, "1000000bps"},
        {&NamesBaudDX, 2, "666667bps"},
        {&NamesBaudDX, 34, "57143bps"},
        {&NamesBaudDX, 254, "7843bps"},
        {&NamesBaudMX, 249, "8000bps"},
        {&NamesBaudMX, 250, "2250000bps"},
        {&NamesBaudMX, 251, "2500000bps"},
        {&NamesBaudMX, 252, "3000000bps"},
        {&NamesBaudMX, 253, "3500000bps"},
        {&NamesBaudMX, 254, "4000000bps"},
        {&NamesBaudPRO, 8, "10500000bps"},
        {&NamesBaudPROP, 0, "9600bps"},
        {&NamesBaudPROP, 8, "6000000bps"},
        {&NamesBaudPROP, 9, "10500000bps"},
        {&NamesOperatingModeX, 16, "PWM"},
        {&NamesOperatingModePRO, 4, "Ex Position"},
        {&NamesLedMode, 3, "pluse"},
        {&NamesImuMode, 12, "NDOF"},
        {&NamesExtPortMode, 3, "Output (OpenDrain)"},
    };
    for (const auto& l : lines)
        EXPECT_EQ(DataListLine(*l.list, l.n), l.text) << DataListName(l.list) << " line " << l.n;
    EXPECT_EQ(DataListLines(NamesBaudPROP).size(), 10u);
    EXPECT_EQ(DataListLines(NamesOperatingModeX).size(), 17u);
    EXPECT_EQ(DataListName(&NamesAccelRange), "NamesAccelRange");
    const std::string stranger = NamesOffOn;
    EXPECT_EQ(DataListName(&stranger), "");
}
