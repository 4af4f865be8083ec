#include "Maps.h"

#include <array>

namespace tarvik {

std::string_view MemMapNameText(TMemMapName map)
{
    static constexpr std::string_view kNames[kMemMapCount] = {
        "MemMapUnknown1", "MemMapAX", "MemMapEX106", "MemMapMX28", "MemMapMX64", "MemMapMX106",
        "MemMapMX12W", "MemMapXL320", "MemMapAXS1", "MemMapIRArray", "MemMapUnknown2", "MemMapX1",
        "MemMapX2", "MemMapPRO", "MemMapPROP", "MemMapMorvane1", "MemMapMorvane2",
        "MemMapMorvaneIMU1", "MemMapMorvaneIMU2", "MemMapPelliq1", "MemMapPelliq2",
        "MemMapQuellin2", "MemMapTessiro1", "MemMapTessiro2", "MemMapZ233", "MemMapZ268",
        "MemMapZ285", "MemMapEncoder1", "MemMapEncoder2",
    };
    return kNames[static_cast<size_t>(map)];
}

std::vector<TMemMapInfo>& CatalogueMap(TMemMapName map)
{
    static std::array<std::vector<TMemMapInfo>, kMemMapCount> maps;
    return maps[static_cast<size_t>(map)];
}

std::string_view DataListName(const std::string*)
{
    return {};
}

} // namespace tarvik
