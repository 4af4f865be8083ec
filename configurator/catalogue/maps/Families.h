#pragma once
// Builders of the control-table maps, one per map, grouped by family in Classic.cpp,
// XSeries.cpp, Pro.cpp and Boards.cpp. Each call builds a fresh copy from the map's lines (and,
// for a derived map, from its base and the listed changes).
#include "MapBuilder.h"

namespace tarvik::maps {

// Classic protocol 1.0 families.
TMemMap BuildMemMapAX();
TMemMap BuildMemMapUnknown1();
TMemMap BuildMemMapEX106();
TMemMap BuildMemMapMX28();
TMemMap BuildMemMapMX64();
TMemMap BuildMemMapMX106();
TMemMap BuildMemMapMX12W();
TMemMap BuildMemMapXL320();
TMemMap BuildMemMapAXS1();
TMemMap BuildMemMapIRArray();

// X series and the MX models on the newer firmware.
TMemMap BuildMemMapX2();
TMemMap BuildMemMapX1();
TMemMap BuildMemMapUnknown2();

// PRO and PRO+ series.
TMemMap BuildMemMapPRO();
TMemMap BuildMemMapPROP();

// The maker's boards.
TMemMap BuildMemMapMorvane1();
TMemMap BuildMemMapMorvane2();
TMemMap BuildMemMapMorvaneIMU1();
TMemMap BuildMemMapMorvaneIMU2();
TMemMap BuildMemMapPelliq1();
TMemMap BuildMemMapPelliq2();
TMemMap BuildMemMapQuellin2();
TMemMap BuildMemMapTessiro1();
TMemMap BuildMemMapTessiro2();
TMemMap BuildMemMapZ233();
TMemMap BuildMemMapZ268();
TMemMap BuildMemMapZ285();
TMemMap BuildMemMapEncoder1();
TMemMap BuildMemMapEncoder2();

// The 4-byte item that protocol 2.0 tables carry at address 2.
inline constexpr MapLine kModelInformation{2, 4, "Model Information", ROM, edHex, 0, 4294967295};

} // namespace tarvik::maps
