/*
 * Pairs each map name with its expected length and its builder, and turns a name into a newly
 * built map. The table is subscripted by the enum value, so its rows must stand in enum order,
 * which is checked at compile time. A build then runs the row's function and compares the result's
 * length with the row before handing the map over.
 */
#include "MapIndex.h"

#include "Families.h"

#include <stdexcept>

namespace tarvik::maps {

namespace {

using N = TMemMapName;

// clang-format off
constexpr MapIndexEntry kMapIndex[kMemMapCount] = {
    {N::MemMapUnknown1,    5,    BuildMemMapUnknown1},
    {N::MemMapAX,          50,   BuildMemMapAX},
    {N::MemMapEX106,       58,   BuildMemMapEX106},
    {N::MemMapMX28,        74,   BuildMemMapMX28},
    {N::MemMapMX64,        74,   BuildMemMapMX64},
    {N::MemMapMX106,       74,   BuildMemMapMX106},
    {N::MemMapMX12W,       74,   BuildMemMapMX12W},
    {N::MemMapXL320,       53,   BuildMemMapXL320},
    {N::MemMapAXS1,        54,   BuildMemMapAXS1},
    {N::MemMapIRArray,     62,   BuildMemMapIRArray},
    {N::MemMapUnknown2,    9,    BuildMemMapUnknown2},
    {N::MemMapX1,          252,  BuildMemMapX1},
    {N::MemMapX2,          662,  BuildMemMapX2},
    {N::MemMapPRO,         893,  BuildMemMapPRO},
    {N::MemMapPROP,        762,  BuildMemMapPROP},
    {N::MemMapMorvane1,    96,   BuildMemMapMorvane1},
    {N::MemMapMorvane2,    100,  BuildMemMapMorvane2},
    {N::MemMapMorvaneIMU1, 173,  BuildMemMapMorvaneIMU1},
    {N::MemMapMorvaneIMU2, 177,  BuildMemMapMorvaneIMU2},
    {N::MemMapPelliq1,     26,   BuildMemMapPelliq1},
    {N::MemMapPelliq2,     30,   BuildMemMapPelliq2},
    {N::MemMapQuellin2,    9624, BuildMemMapQuellin2},
    {N::MemMapTessiro1,    58,   BuildMemMapTessiro1},
    {N::MemMapTessiro2,    62,   BuildMemMapTessiro2},
    {N::MemMapZ233,        83,   BuildMemMapZ233},
    {N::MemMapZ268,        87,   BuildMemMapZ268},
    {N::MemMapZ285,        33,   BuildMemMapZ285},
    {N::MemMapEncoder1,    53,   BuildMemMapEncoder1},
    {N::MemMapEncoder2,    57,   BuildMemMapEncoder2},
};
// clang-format on

constexpr bool indexFollowsTheNames()
{
    // A missing row fails here too: the unfilled tail of the array is zeroed, so its name is value
    // 0 and not its own position.
    for (int i = 0; i < kMemMapCount; ++i)
        if (static_cast<int>(kMapIndex[i].name) != i)
            return false;
    return true;
}
static_assert(indexFollowsTheNames(), "the index is looked up by TMemMapName");

} // namespace

// The span views the constant array, so it stays valid for the whole run.
std::span<const MapIndexEntry> MapIndex() { return kMapIndex; }

TMemMap BuildMemMap(TMemMapName map)
{
    // The subscript has no range check; map must be one of the kMemMapCount names.
    const MapIndexEntry& entry = kMapIndex[static_cast<size_t>(map)];
    TMemMap built = entry.build();
    // A MemMapAX builder that gave 49 entries would throw here, as its row says 50.
    if (built.size() != entry.entries)
        throw std::logic_error(std::string(MemMapNameText(map)) + ": built " + std::to_string(built.size())
                               + " entries, the index has " + std::to_string(entry.entries));
    return built;
}

} // namespace tarvik::maps
