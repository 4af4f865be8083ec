#pragma once
// The rules that give catalogue data its meaning: line speeds, control modes, value texts and
// the limits an edited value must keep.
#include "dxtypes.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik {

// Bits per second for a baud-rate index byte; 0 = unknown speed.
uint32_t BaudIndToRealbaudrate(TDXBaudrateType type, uint8_t index);
inline uint32_t BaudIndToRealbaudrate(const TDXDeviceInfo& row, uint8_t index)
{
    return BaudIndToRealbaudrate(row.DXBaudrateType, index);
}

TDXCtrlMode DeriveCtrlMode(TDXCtrlModeType type, const TDXAXRXMemoryMap& image);

// The item's bytes from its leading address, little-endian, MargeNext + 1 bytes wide.
uint64_t ItemRawValue(const TMemMapInfo& item, const uint8_t* itemBytes);
int ItemByteCount(const TMemMapInfo& item);

// A value decoded by EditType: integers keep their sign, edFloat32 is a float.
struct TDecodedValue {
    bool isFloat = false;
    int64_t integer = 0; // edSint, edSInt11 (signed); edUint, edHex, edList (fits 63 bits)
    uint64_t unsignedValue = 0;
    double real = 0;
    double asDouble() const;
};
TDecodedValue DecodeItem(const TMemMapInfo& item, uint64_t raw);

// The value cell's text: decoded number plus " (engineering value)" or " (list name)".
std::string ItemValueText(const TMemMapInfo& item, uint64_t raw);
std::string ItemValueText(const TMemMapInfo& item, const TDXAXRXMemoryMap& image, int address);

// EUDispFormat: literal text with one "%[width][.precision]f"; no precision = 2 decimals,
// "." alone = none, "%%" a percent sign. nullopt when the format cannot be applied.
std::optional<std::string> FormatEngineeringValue(std::string_view format, double value);

// Line n of an LF-separated value list, if there is one.
std::optional<std::string_view> DataListLine(const std::string& list, uint64_t n);
std::vector<std::string_view> DataListLines(const std::string& list);

// Limits applied when the user commits a new raw value.
bool ItemEditable(const TMemMapInfo& item);
struct TConstrainedValue {
    int64_t value = 0;
    double real = 0;
    int beeps = 0; // default beeps the caller sounds
};
TConstrainedValue ConstrainEditValue(const TMemMapInfo& item, int64_t value);
TConstrainedValue ConstrainEditValue(const TMemMapInfo& item, double value); // edFloat32

enum class TEditorKind { Spin,
                         Text,
                         DropDown,
                         None };
struct TEditorSetup {
    TEditorKind kind = TEditorKind::None;
    int32_t min = 0;
    int32_t max = 0;
    int maxLength = 0;
    std::vector<std::string> entries; // drop-down lines "n (name)"
};
TEditorSetup EditorFor(const TMemMapInfo& item);

// Cell colour by area: a system colour role or a fixed 0xBBGGRR colour.
enum class TCellColourRole { ThreeDLight,
                             Fixed,
                             Window };
struct TCellColour {
    TCellColourRole role;
    uint32_t bgr = 0;
};
TCellColour CellColour(TItemsDest dest);

} // namespace tarvik
