#pragma once
// The control-table maps of every device family, by name. Each map is built once, on first
// use, and shared by every model row of its family.
#include "dxtypes.h"

#include <string_view>
#include <vector>

namespace tarvik {

enum class TMemMapName : uint8_t {
    MemMapUnknown1,
    MemMapAX,
    MemMapEX106,
    MemMapMX28,
    MemMapMX64,
    MemMapMX106,
    MemMapMX12W,
    MemMapXL320,
    MemMapAXS1,
    MemMapIRArray,
    MemMapUnknown2,
    MemMapX1,
    MemMapX2,
    MemMapPRO,
    MemMapPROP,
    MemMapMorvane1,
    MemMapMorvane2,
    MemMapMorvaneIMU1,
    MemMapMorvaneIMU2,
    MemMapPelliq1,
    MemMapPelliq2,
    MemMapQuellin2,
    MemMapTessiro1,
    MemMapTessiro2,
    MemMapZ233,
    MemMapZ268,
    MemMapZ285,
    MemMapEncoder1,
    MemMapEncoder2,
};
constexpr int kMemMapCount = 29;

std::string_view MemMapNameText(TMemMapName map);
// Entries indexed by address. The vector never changes size after it is built, so pointers
// into it (the model rows' MemMapInfo) stay valid.
const std::vector<TMemMapInfo>& CatalogueMap(TMemMapName map);

// The name of a value list ("NamesOffOn"), or empty for a list the catalogue does not know.
std::string_view DataListName(const std::string* list);

} // namespace tarvik
