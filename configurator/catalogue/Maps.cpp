#include "Maps.h"

#include "maps/MapIndex.h"
#include "maps/ValueLists.h"

#include <array>

namespace tarvik {

std::string_view MemMapNameText(TMemMapName map)
{
    static constexpr std::string_view kNames[kMemMapCount] = {
        "MemMapUnknown1",
        "MemMapAX",
        "MemMapEX106",
        "MemMapMX28",
        "MemMapMX64",
        "MemMapMX106",
        "MemMapMX12W",
        "MemMapXL320",
        "MemMapAXS1",
        "MemMapIRArray",
        "MemMapUnknown2",
        "MemMapX1",
        "MemMapX2",
        "MemMapPRO",
        "MemMapPROP",
        "MemMapMorvane1",
        "MemMapMorvane2",
        "MemMapMorvaneIMU1",
        "MemMapMorvaneIMU2",
        "MemMapPelliq1",
        "MemMapPelliq2",
        "MemMapQuellin2",
        "MemMapTessiro1",
        "MemMapTessiro2",
        "MemMapZ233",
        "MemMapZ268",
        "MemMapZ285",
        "MemMapEncoder1",
        "MemMapEncoder2",
    };
    return kNames[static_cast<size_t>(map)];
}

const std::vector<TMemMapInfo>& CatalogueMap(TMemMapName map)
{
    // Built together on first use (thread-safe) and never changed afterwards: model rows keep
    // pointers into these vectors, and the scan and monitoring threads read them unlocked.
    static const std::array<std::vector<TMemMapInfo>, kMemMapCount> catalogue = [] {
        std::array<std::vector<TMemMapInfo>, kMemMapCount> built;
        for (const auto& entry : maps::MapIndex())
            built[static_cast<size_t>(entry.name)] = maps::BuildMemMap(entry.name);
        return built;
    }();
    return catalogue[static_cast<size_t>(map)];
}

std::string_view DataListName(const std::string* list)
{
    return ValueListName(list);
}

} // namespace tarvik
