#pragma once
// The index of the control-table maps: every map's name, its number of entries and its builder.
#include "MapBuilder.h"
#include "catalogue/Maps.h"

#include <span>

namespace tarvik::maps {

struct MapIndexEntry {
    TMemMapName name;
    size_t entries; // MemMapInfoLength of every row using the map
    TMemMap (*build)();
};

// In TMemMapName order.
std::span<const MapIndexEntry> MapIndex();

// A fresh copy of a map, built from its lines; throws std::logic_error when the built map does
// not have the index's number of entries.
TMemMap BuildMemMap(TMemMapName map);

} // namespace tarvik::maps
