// Maps derived from other maps differ from their base exactly where the rules say.
#include "catalogue/maps/MapIndex.h"
#include "catalogue/maps/MapTestSupport.h"
#include "catalogue/maps/ValueLists.h"

#include <gtest/gtest.h>

using namespace tarvik;
using namespace tarvik::maps;
using namespace tarvik::maps::test;
using N = TMemMapName;

namespace {

// Lets an expected set mix single addresses with ranges; duplicates collapse.
std::set<size_t> join(std::initializer_list<std::set<size_t>> sets)
{
    std::set<size_t> all;
    for (const auto& s : sets)
        all.insert(s.begin(), s.end());
    return all;
}

} // namespace

// The length is asserted separately from the content, so a prefix cut at the wrong address fails
// even when its entries match the base.
TEST(MapDerivation, PrefixMapsAreTheirBasesFirstEntries)
{
    struct Case {
        N map, base;
        size_t entries;
    } cases[] = {
        {N::MemMapUnknown1, N::MemMapAX, 5},
        {N::MemMapX1, N::MemMapX2, 252},
    };
    for (const auto& c : cases) {
        const auto map = BuildMemMap(c.map);
        ASSERT_EQ(map.size(), c.entries) << MemMapNameText(c.map);
        EXPECT_EQ(DifferingAddresses(BuildMemMap(c.base), map), std::set<size_t>{}) << MemMapNameText(c.map);
    }
    // This caption has no byte suffix, which shows that the cut falls behind a complete item.
    EXPECT_EQ(BuildMemMap(N::MemMapX1).back().Caption, "Indirect Data 28");
}

// The sets are compared for equality, so a missing change fails just like an unintended one. A
// changed range, gain or format shows up at the leading address only, which is why EX106 lists 6
// and not 7. MX106 is compared with MX64, itself a derived map, so address 43 appears in both
// rows.
TEST(MapDerivation, DerivedMapsDifferFromTheirBaseOnlyWhereListed)
{
    struct Case {
        N map, base;
        std::set<size_t> differing;
    } cases[] = {
        {N::MemMapUnknown2, N::MemMapX2, {8}},
        {N::MemMapEX106, N::MemMapAX, join({{6, 8, 10, 30, 36}, AddressRange(50, 57)})},
        {N::MemMapMX64, N::MemMapMX28, join({{43}, AddressRange(70, 72)})},
        {N::MemMapMX106, N::MemMapMX64, {10, 43}},
        {N::MemMapMX12W, N::MemMapMX28, join({{32, 56, 57, 68, 69, 73}})},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DifferingAddresses(BuildMemMap(c.base), BuildMemMap(c.map)), c.differing) << MemMapNameText(c.map);
}

// The previous test fixes where the maps differ; this one fixes the values found there.
TEST(MapDerivation, ChangedItemsCarryTheirNewAttributes)
{
    const auto unknown2 = BuildMemMap(N::MemMapUnknown2);
    // Lists are compared by address: the entry has to point at the shared list itself, not at one
    // with equal text.
    EXPECT_EQ(unknown2[8].DataList, &NamesBaudPRO);
    EXPECT_EQ(unknown2[8].MaxValue, 8);

    const auto ex106 = BuildMemMap(N::MemMapEX106);
    for (size_t a : {6, 8, 30, 36}) {
        EXPECT_EQ(ex106[a].MaxValue, 4095) << a;
        // With a zero offset, the top raw value 4095 times this gain displays as about 250.92º.
        EXPECT_DOUBLE_EQ(ex106[a].EUConvGain, 0.06127472527472527) << a;
        EXPECT_EQ(ex106[a].EUDispFormat, "%.2fº") << a;
    }
    EXPECT_EQ(ex106[10].Caption, "Drive Mode");
    EXPECT_EQ(ex106[10].DataList, &NamesDriveMode);
    for (size_t a = 50; a <= 55; ++a)
        EXPECT_TRUE(ex106[a].nonsense) << a;
    EXPECT_EQ(ex106[56].Caption, "Sensed Current (L)");
    // The offset is subtracted before the gain is applied, so raw 512 displays as zero and smaller
    // values as negative.
    EXPECT_EQ(ex106[56].EUConvOffset, 512);

    const auto mx64 = BuildMemMap(N::MemMapMX64);
    EXPECT_EQ(mx64[43].EUDispFormat, "%.0fC");
    EXPECT_EQ(mx64[70].Caption, "Torque Control Mode Enable");
    EXPECT_EQ(mx64[71].EditType, edSInt11);
    EXPECT_EQ(mx64[71].MinValue, -1023);

    const auto mx106 = BuildMemMap(N::MemMapMX106);
    // MX64 drops the degree sign at this address and MX106 has it, so the format must be changed
    // again on top of the MX64 base.
    EXPECT_EQ(mx106[43].EUDispFormat, "%.0fºC");
    EXPECT_EQ(mx106[10].Caption, "Drive Mode");
    EXPECT_EQ(mx106[10].ItemsDest, dsEEP);

    const auto mx12w = BuildMemMap(N::MemMapMX12W);
    EXPECT_DOUBLE_EQ(mx12w[32].EUConvGain, 0.114326171875);
    EXPECT_DOUBLE_EQ(mx12w[73].EUConvGain, 8.582677165354331);
    for (size_t a = 50; a <= 72; ++a)
        EXPECT_TRUE(mx12w[a].nonsense) << a;
}

TEST(MapDerivation, BoardProtocol2MapsShiftTheProtocol1MapBehindModelInformation)
{
    struct Case {
        N protocol2, protocol1;
        std::set<size_t> differing; // protocol 2.0 addresses from 6 on
    } cases[] = {
        {N::MemMapMorvane2, N::MemMapMorvane1, {8}},
        {N::MemMapMorvaneIMU2, N::MemMapMorvaneIMU1, {8}},
        {N::MemMapPelliq2, N::MemMapPelliq1, {8}},
        {N::MemMapTessiro2, N::MemMapTessiro1, {7, 8}},
        {N::MemMapEncoder2, N::MemMapEncoder1, {8, 28, 29, 30, 31}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(MemMapNameText(c.protocol2)));
        const auto p1 = BuildMemMap(c.protocol1);
        const auto p2 = BuildMemMap(c.protocol2);
        ASSERT_EQ(p2.size(), p1.size() + 4);
        EXPECT_TRUE(SameEntry(p1[0], p2[0]));
        EXPECT_TRUE(SameEntry(p1[1], p2[1]));
        EXPECT_EQ(p2[2].Caption, "Model Information (LL)");
        EXPECT_EQ(p2[5].Caption, "Model Information (HH)");
        EXPECT_EQ(p2[2].MargeNext, 3);
        EXPECT_EQ(p2[2].EditType, edHex);
        EXPECT_EQ(p2[2].ItemsDest, dsROM);
        EXPECT_EQ(p2[2].MaxValue, 4294967295);
        EXPECT_EQ(p2[6].Caption, "Version of Firmware");
        EXPECT_EQ(DifferingAddresses(p1, p2, 4, 6), c.differing);
    }
    struct Difference {
        N map;
        size_t address;
        const std::string* list;
        int64_t max;
    } baud[] = {
        {N::MemMapMorvane2, 8, &NamesBaudX, 4},
        {N::MemMapMorvaneIMU2, 8, &NamesBaudX, 6},
        {N::MemMapPelliq2, 8, &NamesBaudX, 4},
        {N::MemMapTessiro2, 8, &NamesBaudPRO, 5},
        {N::MemMapEncoder2, 8, &NamesBaudX, 4},
    };
    for (const auto& d : baud) {
        const auto map = BuildMemMap(d.map);
        EXPECT_EQ(map[d.address].Caption, "Baudrate");
        EXPECT_EQ(map[d.address].DataList, d.list) << MemMapNameText(d.map);
        EXPECT_EQ(map[d.address].MaxValue, d.max) << MemMapNameText(d.map);
    }
    EXPECT_EQ(BuildMemMap(N::MemMapTessiro2)[7].MaxValue, 252);
    EXPECT_EQ(BuildMemMap(N::MemMapEncoder2)[28].Caption, "Pulse Count (LL)");
    EXPECT_EQ(BuildMemMap(N::MemMapEncoder2)[28].ItemsDest, dsROM);
    EXPECT_EQ(BuildMemMap(N::MemMapEncoder1)[24].ItemsDest, dsRAM);
}
