// The index of the maps, the invariants every map keeps, and the checks of the map builder.
#include "catalogue/Decode.h"
#include "catalogue/Maps.h"
#include "catalogue/ModelTable.h"
#include "catalogue/maps/MapBuilder.h"
#include "catalogue/maps/MapIndex.h"
#include "catalogue/maps/ValueLists.h"

#include <gtest/gtest.h>
#include <map>
#include <stdexcept>

using namespace tarvik;
using namespace tarvik::maps;
using N = TMemMapName;

namespace {

// Both ends are included: rowsFromTo(26, 52, 2) gives 26, 28 and so on up to 52, fourteen rows.
// The step must be positive, or the loop does not move towards last.
std::vector<int> rowsFromTo(int first, int last, int step = 1)
{
    std::vector<int> rows;
    for (int r = first; r <= last; r += step)
        rows.push_back(r);
    return rows;
}

// Ties a map to the length it must have and to the device table rows that must point at it. The
// lengths are written out here a second time, so a changed length has to be changed in the index
// and in this list.
struct IndexCase {
    N map;
    size_t entries;
    std::vector<int> rows;
};

const std::vector<IndexCase>& indexCases()
{
    // Built once, on the first call. The X1 and X2 rows alternate in the device table, so they are
    // gathered in steps of two: X1 takes 18, 21, 24 and the even rows 26 to 52, X2 takes 19, 22,
    // 25 and the odd rows 27 to 53, which makes 17 rows each.
    static const std::vector<IndexCase> cases = [] {
        std::vector<int> x1 = {18, 21, 24};
        for (int r : rowsFromTo(26, 52, 2))
            x1.push_back(r);
        std::vector<int> x2 = {19, 22, 25};
        for (int r : rowsFromTo(27, 53, 2))
            x2.push_back(r);
        return std::vector<IndexCase>{
            {N::MemMapUnknown1, 5, {0}},
            {N::MemMapAX, 50, {2, 3, 5, 9, 10, 11, 12, 13, 14, 15}},
            {N::MemMapEX106, 58, {16}},
            {N::MemMapMX28, 74, {17}},
            {N::MemMapMX64, 74, {20}},
            {N::MemMapMX106, 74, {23}},
            {N::MemMapMX12W, 74, {4}},
            {N::MemMapXL320, 53, {6}},
            {N::MemMapAXS1, 54, {7}},
            {N::MemMapIRArray, 62, {8}},
            {N::MemMapUnknown2, 9, {1}},
            {N::MemMapX1, 252, x1},
            {N::MemMapX2, 662, x2},
            {N::MemMapPRO, 893, rowsFromTo(54, 64)},
            {N::MemMapPROP, 762, rowsFromTo(65, 76)},
            {N::MemMapMorvane1, 96, {77}},
            {N::MemMapMorvane2, 100, {78}},
            {N::MemMapMorvaneIMU1, 173, {79}},
            {N::MemMapMorvaneIMU2, 177, {80}},
            {N::MemMapPelliq1, 26, {81}},
            {N::MemMapPelliq2, 30, {82}},
            {N::MemMapQuellin2, 9624, {83}},
            {N::MemMapTessiro1, 58, {84}},
            {N::MemMapTessiro2, 62, {85}},
            {N::MemMapZ233, 83, {86}},
            {N::MemMapZ268, 87, {87}},
            {N::MemMapZ285, 33, {88}},
            {N::MemMapEncoder1, 53, {89}},
            {N::MemMapEncoder2, 57, {90}},
        };
    }();
    return cases;
}

// Items whose byte captions are not the caption with " (L)"/" (H)" or " (LL)".." (HH)".
const std::map<std::pair<N, size_t>, std::vector<std::string>>& deviatingByteCaptions()
{
    // The key is the map and the address of the item's first byte, and the vector holds one
    // caption for each byte of the item. The two MemMapZ285 items are one byte wide, so they have
    // one caption each; without their entries they would fail the rule that a one-byte caption
    // must not end in "(L)".
    static const std::map<std::pair<N, size_t>, std::vector<std::string>> captions = {
        {{N::MemMapAXS1, 48}, {"Remocon RX Data 0", "Remocon RX Data 1"}},
        {{N::MemMapAXS1, 50}, {"Remocon TX Data 0", "Remocon TX Data 1"}},
        {{N::MemMapMX64, 71}, {"Goal Torque(L)", "Goal Torque(H)"}},
        {{N::MemMapMX106, 71}, {"Goal Torque(L)", "Goal Torque(H)"}},
        {{N::MemMapX1, 88}, {"Feedforward 2nd Gain(L)", "Feedforward 2nd Gain(H)"}},
        {{N::MemMapX1, 90}, {"Feedforward 1st Gain(L)", "Feedforward 1st Gain(H)"}},
        {{N::MemMapX2, 88}, {"Feedforward 2nd Gain(L)", "Feedforward 2nd Gain(H)"}},
        {{N::MemMapX2, 90}, {"Feedforward 1st Gain(L)", "Feedforward 1st Gain(H)"}},
        {{N::MemMapPROP, 536}, {"Feedforward 2nd Gain(L)", "Feedforward 2nd Gain(H)"}},
        {{N::MemMapPROP, 538}, {"Feedforward 1st Gain(L)", "Feedforward 1st Gain(H)"}},
        {{N::MemMapMorvaneIMU1, 108}, {"Accel Y (L)", "Axcel Y (H)"}},
        {{N::MemMapMorvaneIMU2, 112}, {"Accel Y (L)", "Axcel Y (H)"}},
        {{N::MemMapTessiro1, 14}, {"RAMVersion", "RAMVersion"}},
        {{N::MemMapTessiro2, 18}, {"RAMVersion", "RAMVersion"}},
        {{N::MemMapZ285, 24}, {"GPIO IN (L)"}},
        {{N::MemMapZ285, 25}, {"GPIO OUT (L)"}},
    };
    return captions;
}

bool endsWith(const std::string& s, std::string_view tail)
{
    // The size test has to come first: with a tail longer than s the unsigned subtraction would
    // wrap round and substr would throw.
    return s.size() >= tail.size() && std::string_view(s).substr(s.size() - tail.size()) == tail;
}

// Every rule an entry of a map keeps; `where` names the map in failure messages.
void expectMapInvariants(N name, const std::vector<TMemMapInfo>& map)
{
    const std::string where(MemMapNameText(name));
    static const char* const kWord[] = {" (L)", " (H)"};
    static const char* const kLong[] = {" (LL)", " (LH)", " (HL)", " (HH)"};
    // The walk goes from item to item, not from byte to byte: a reserved address moves it on by
    // one, an item by its full width. A failed ASSERT leaves this function only, so the caller
    // still goes on to its next map.
    size_t a = 0;
    while (a < map.size()) {
        const TMemMapInfo& e = map[a];
        SCOPED_TRACE(where + " address " + std::to_string(a) + " \"" + e.Caption + "\"");
        // These three fields stay at zero or empty in every entry that starts an item, both in a
        // fresh map and in the shared one.
        EXPECT_EQ(e.realrow, 0);
        EXPECT_EQ(e.ArraySize, 0);
        EXPECT_TRUE(e.MargeCaption.empty());
        EXPECT_LE(Utf16Length(e.Caption), 41u);
        EXPECT_LE(Utf16Length(e.EUDispFormat), 21u);
        // A reserved address stands alone: it has the fixed caption, merges with no neighbour and
        // carries no list.
        if (e.nonsense) {
            EXPECT_EQ(e.Caption, "(Reserved)");
            EXPECT_EQ(e.MargeNext, 0);
            EXPECT_EQ(e.DataList, nullptr);
            ++a;
            continue;
        }
        // MargeNext counts the bytes that follow the first one, so 0, 1 and 3 stand for items of
        // 1, 2 and 4 bytes. A value of 2 would give three bytes and stops the check.
        const int bytes = e.MargeNext + 1;
        ASSERT_TRUE(bytes == 1 || bytes == 2 || bytes == 4);
        // Must hold before the byte loop below, which reads map[a + b] up to the item's last byte.
        ASSERT_LE(a + static_cast<size_t>(bytes), map.size()) << "merged bytes run past the end";
        // Works in both directions: a list item without a list fails, and so does a number item
        // that has one.
        EXPECT_EQ(e.EditType == edList, e.DataList != nullptr);
        if (e.DataList) {
            // DataListName finds a list by its address, so a pointer to a copy of a list's text
            // would give an empty name and fail.
            EXPECT_FALSE(DataListName(e.DataList).empty()) << "a list of the catalogue";
            EXPECT_GT(DataListLines(*e.DataList).size(), 1u);
        }
        if (!e.EUDispFormat.empty()) {
            // Tries the format on a sample number; a format that cannot be used gives no value.
            EXPECT_TRUE(FormatEngineeringValue(e.EUDispFormat, 1.5).has_value()) << e.EUDispFormat;
        }

        std::vector<std::string> expected;
        // A listed deviation replaces the suffix rule for the whole item, so the captions in that
        // table must be complete.
        const auto deviation = deviatingByteCaptions().find({name, a});
        if (deviation != deviatingByteCaptions().end()) {
            expected = deviation->second;
        } else if (bytes == 1) {
            // Catches an item that was given the caption of a low byte but the width of a single
            // one.
            EXPECT_FALSE(endsWith(e.Caption, "(L)")) << "a 1-byte item named like a merged one";
            expected = {e.Caption};
        } else {
            const char* const* suffix = bytes == 2 ? kWord : kLong;
            ASSERT_TRUE(endsWith(e.Caption, suffix[0]));
            // Cuts the first suffix off to get the common part. "Extra (L)" loses four characters
            // and leaves "Extra", from which "Extra (L)" and "Extra (H)" are expected; a 4-byte
            // item loses the five characters of " (LL)" and gets four captions.
            const std::string stem = e.Caption.substr(0, e.Caption.size() - std::string_view(suffix[0]).size());
            for (int b = 0; b < bytes; ++b)
                expected.push_back(stem + suffix[b]);
        }
        // Guards expected[b] below, since a deviation entry could list fewer captions than the
        // item has bytes.
        ASSERT_EQ(expected.size(), static_cast<size_t>(bytes));
        for (int b = 0; b < bytes; ++b) {
            const TMemMapInfo& byte = map[a + static_cast<size_t>(b)];
            EXPECT_EQ(byte.Caption, expected[static_cast<size_t>(b)]) << "byte " << b;
            // The remaining checks are for the following bytes: the first byte alone carries the
            // width and the list, while ItemsDest is repeated on each byte.
            if (b == 0)
                continue;
            EXPECT_EQ(byte.MargeNext, 0) << "byte " << b;
            EXPECT_FALSE(byte.nonsense) << "byte " << b;
            EXPECT_EQ(byte.DataList, nullptr) << "byte " << b;
            EXPECT_EQ(byte.ItemsDest, e.ItemsDest) << "byte " << b;
        }
        a += static_cast<size_t>(bytes);
    }
}

} // namespace

TEST(MapIndex, EveryMapHasTheIndexLengthAndEveryRowPointsAtItsMap)
{
    const auto& table = DXDeviceInfoTable();
    // Counts how often each device row is claimed by a case. At the end 0 means a row was
    // forgotten and 2 means it was listed under two maps or twice under one.
    std::vector<int> covered(kDXDeviceInfoCount, 0);
    for (const auto& c : indexCases()) {
        SCOPED_TRACE(std::string(MemMapNameText(c.map)));
        const auto& map = CatalogueMap(c.map);
        EXPECT_EQ(map.size(), c.entries);
        EXPECT_EQ(MapIndex()[static_cast<size_t>(c.map)].entries, c.entries);
        for (int row : c.rows) {
            const auto& info = table[static_cast<size_t>(row)];
            EXPECT_EQ(DeviceInfoMapName(row), c.map) << "row " << row;
            // Compares addresses, not contents: the device row must point into the shared map
            // itself, so an equal copy would fail.
            EXPECT_EQ(info.MemMapInfo, map.data()) << "row " << row;
            EXPECT_EQ(info.MemMapInfoLength, static_cast<int32_t>(c.entries)) << "row " << row;
            ++covered[static_cast<size_t>(row)];
        }
    }
    // With fewer cases than names, a new map could be added without its length or rows being
    // tested.
    EXPECT_EQ(indexCases().size(), static_cast<size_t>(kMemMapCount));
    for (int row = 0; row < kDXDeviceInfoCount; ++row)
        EXPECT_EQ(covered[static_cast<size_t>(row)], 1) << "row " << row << " belongs to exactly one map";
}

TEST(MapIndex, TheSharedMapsAreBuiltOnceAndKeepTheirAddress)
{
    // Device rows hold raw pointers to this data, so a second request must not rebuild or move the
    // map.
    const TMemMapInfo* before = CatalogueMap(N::MemMapQuellin2).data();
    EXPECT_EQ(CatalogueMap(N::MemMapQuellin2).data(), before);
    // The shared map is still alive while the fresh one exists, so the two cannot have the same
    // address.
    EXPECT_NE(BuildMemMap(N::MemMapQuellin2).data(), before) << "a fresh build is a copy";
}

TEST(MapInvariants, HoldForEveryMapAsBuiltAndAsShared)
{
    // The shared map is checked as well as the fresh one, so a change made on the way from builder
    // to catalogue would show up.
    for (const auto& entry : MapIndex()) {
        expectMapInvariants(entry.name, BuildMemMap(entry.name));
        expectMapInvariants(entry.name, CatalogueMap(entry.name));
    }
}

TEST(MapBuilder, RefusesLinesThatBreakTheMapLayout)
{
    // Each case breaks one layout rule, and message is a part of the text expected in the
    // exception, so a refusal for another reason does not pass. In "gap", A fills addresses 0 and
    // 1 and B starts at 3, leaving 2 empty; in "overlap", B starts at 1, inside A. The run 0 to 4
    // has five addresses, which two-byte items cannot fill evenly; the run 0 to 5 holds three
    // items but has only two numbers.
    struct Case {
        const char* what;
        std::vector<MapLine> lines;
        const char* message;
    } cases[] = {
        {"gap", {{0, 2, "A", ROM, edHex, 0, 65535}, {3, 1, "B", ROM, edUint, 0, 255}}, "gap"},
        {"overlap", {{0, 2, "A", ROM, edHex, 0, 65535}, {1, 1, "B", ROM, edUint, 0, 255}}, "overlaps"},
        {"three bytes", {{0, 3, "A", ROM, edUint, 0, 255}}, "1, 2 or 4"},
        {"ragged run", {{{0, 4}, 2, numbered("A ", 1, 2), ROM, edUint, 0, 255}}, "whole number"},
        {"numbering", {{{0, 5}, 2, numbered("A ", 1, 2), ROM, edUint, 0, 255}}, "numbering"},
        {"list on a number", {{0, 1, "A", ROM, edUint, 0, 1, NamesOffOn}}, "value list"},
        {"list missing", {{0, 1, "A", ROM, edList, 0, 1}}, "value list"},
        {"byte caption missing", {{0, 2, "A", ROM, edUint, 0, 1, {}, {}, {"A lo"}}}, "byte caption"},
        {"caption too long", {{0, 1, "An item caption with more than forty-one chars", ROM, edUint, 0, 1}}, "too long"},
        {"no caption", {{0, 1, nullptr, ROM, edUint, 0, 1}}, "without caption"},
    };
    for (const auto& c : cases) {
        try {
            // Returning normally is the failure here; the line after it is reached only when
            // nothing was thrown.
            Expand("Test", c.lines);
            ADD_FAILURE() << c.what << " was accepted";
        } catch (const std::logic_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.what << ": " << e.what();
            // The message must also name the map and an address, so that a bad line can be found
            // among many.
            EXPECT_NE(std::string(e.what()).find("Test: address"), std::string::npos) << e.what();
        }
    }
}

TEST(MapBuilder, RefusesChangesThatMissTheirItem)
{
    const MapLine base[] = {{0, 2, "Model Number", ROM, edHex, 0, 65535}, {2, 1, "ID", EEP, edUint, 0, 253}, {3, 1, "Baudrate", EEP, edList, 0, 254, NamesBaudDX}};
    const TMemMap map = Expand("Test", base);
    const MapLine cutsTheModelNumber[] = {{1, 1, "X", ROM, edUint, 0, 1}};
    const MapLine leavesAGap[] = {{5, 1, "X", ROM, edUint, 0, 1}};
    const ItemChange wrongCaption[] = {{.address = 2, .caption = "Baudrate", .range = {{0, 5}}}};
    const ItemChange followingByte[] = {{.address = 1, .caption = "Model Number", .range = {{0, 5}}}};
    const ItemChange listOnANumber[] = {{.address = 2, .caption = "ID", .list = &NamesBaudX}};
    EXPECT_THROW(Derive("Test", map, cutsTheModelNumber, {}), std::logic_error);
    EXPECT_THROW(Derive("Test", map, leavesAGap, {}), std::logic_error);
    EXPECT_THROW(Derive("Test", map, {}, wrongCaption), std::logic_error);
    EXPECT_THROW(Derive("Test", map, {}, followingByte), std::logic_error);
    EXPECT_THROW(Derive("Test", map, {}, listOnANumber), std::logic_error);

    const MapLine extends[] = {{4, 2, "Extra", RAM, edUint, 0, 9}};
    const ItemChange rightCaption[] = {{.address = 3, .caption = "Baudrate", .range = {{0, 4}}, .list = &NamesBaudX}};
    const TMemMap derived = Derive("Test", map, extends, rightCaption);
    ASSERT_EQ(derived.size(), 6u);
    EXPECT_EQ(derived[3].DataList, &NamesBaudX);
    EXPECT_EQ(derived[3].MaxValue, 4);
    EXPECT_EQ(derived[5].Caption, "Extra (H)");
}
