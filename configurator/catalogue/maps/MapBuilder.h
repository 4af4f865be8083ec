#pragma once
// How a control-table map is written down and turned into its entries.
//
// A map is a list of MapLine, one per item at its leading address, in address order, with the
// columns of a device manual's control table: address, bytes, caption, area, edit, range,
// values, engineering value (and byte captions where a map deviates from the usual suffixes).
// A line may cover a run of identical items ("Indirect Address 1" to "Indirect Address 28") or
// a run of reserved addresses. Expand() turns the lines into one entry per address and refuses
// lines that leave a gap, overlap or break the entry invariants. Derived maps start from a
// built base and apply Overlay() (lines written over the base), Patch() (attributes of single
// items changed) and the protocol 2.0 shift of the boards.
#include "catalogue/dxtypes.h"

#include <array>
#include <initializer_list>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik::maps {

using TMemMap = std::vector<TMemMapInfo>;

// Short area names as a manual's table writes them.
constexpr TItemsDest ROM = dsROM;
constexpr TItemsDest EEP = dsEEP;
constexpr TItemsDest RAM = dsRAM;

// Bytes column of a reserved line.
constexpr int reserved = 0;

// Address column: one leading address, or the first and last address of a run.
struct Addr {
    int first = 0;
    int last = -1; // -1: the line's own width from `first`
    constexpr Addr(int address)
        : first(address) {}
    constexpr Addr(int firstAddress, int lastAddress)
        : first(firstAddress), last(lastAddress) {}
};

// Caption column. A run's items are numbered from `first`; a plain caption on a run repeats.
struct Caption {
    const char* text = nullptr;
    int first = 0;
    int last = -1; // -1: not numbered
    constexpr Caption() = default;
    constexpr Caption(const char* caption)
        : text(caption) {}
    constexpr Caption(const char* stem, int firstNumber, int lastNumber)
        : text(stem), first(firstNumber), last(lastNumber) {}
    constexpr bool numbered() const { return last >= 0; }
};
// "IR Threshold1" to "IR Threshold5" is numbered("IR Threshold", 1, 5).
constexpr Caption numbered(const char* stem, int first, int last) { return {stem, first, last}; }

// Members of SetConcrete, as spans of raw values.
struct Span {
    int lo = 0;
    int hi = 0;
    constexpr Span(int value)
        : lo(value), hi(value) {}
    constexpr Span(int low, int high)
        : lo(low), hi(high) {}
};
struct Allowed {
    std::array<Span, 4> spans{Span(0), Span(0), Span(0), Span(0)};
    int count = 0;
    constexpr Allowed() = default;
    // More spans than fit is a build error for the constexpr tables.
    constexpr Allowed(std::initializer_list<Span> list)
    {
        for (const Span& s : list) {
            if (count == static_cast<int>(spans.size()))
                throw std::logic_error("too many spans of allowed values");
            spans[static_cast<size_t>(count++)] = s;
        }
    }
    TSetConcrete set() const;
};

// Values column: the DataList and, where given, the allowed raw values.
struct Values {
    const std::string* list = nullptr;
    Allowed allowed;
    constexpr Values() = default;
    constexpr Values(const std::string& names, Allowed allowedValues = {})
        : list(&names), allowed(allowedValues) {}
    Values(std::string&&, Allowed = {}) = delete; // the entries keep a pointer to the shared list
};

// Engineering value column: (v - offset) x gain, shown with format.
struct Eng {
    int32_t offset = 0;
    double gain = 0;
    const char* format = "";
};
constexpr Eng eng(double gain, const char* format) { return {0, gain, format}; }
constexpr Eng engOffset(int32_t offset, double gain, const char* format) { return {offset, gain, format}; }

// Byte captions that deviate from " (L)"/" (H)" and " (LL)".." (HH)", in address order.
using ByteCaptions = std::array<const char*, 4>;

struct MapLine {
    Addr at;
    int bytes = 1; // per item; `reserved` for reserved addresses
    Caption caption;
    TItemsDest area = dsROM;
    TEditStype edit = edUint;
    int64_t min = 0;
    int64_t max = 0;
    Values values;
    Eng eng;
    ByteCaptions byteCaptions{};
};

// Lines to entries, starting at address 0. Throws std::logic_error naming the map and the
// address when lines leave a gap, overlap, or an item breaks the entry invariants.
TMemMap Expand(std::string_view mapName, std::span<const MapLine> lines);

// The first `count` entries of a built map, unchanged.
TMemMap Prefix(const TMemMap& base, size_t count);

// Writes lines over a built map; each line replaces whole items (or reserved addresses) and
// may extend the map at its end. Throws when a line would cut an item of the base apart.
void Overlay(std::string_view mapName, TMemMap& map, std::span<const MapLine> lines);

// Changes the attributes of one item, found by its leading address; `caption` must match the
// start of the item's caption so that a change can never land on a different item.
struct ItemChange {
    int address = 0;
    const char* caption = "";
    std::optional<TItemsDest> area;
    std::optional<std::pair<int64_t, int64_t>> range;
    const std::string* list = nullptr;
    std::optional<double> gain;
    const char* format = nullptr;
};
void Patch(std::string_view mapName, TMemMap& map, std::span<const ItemChange> changes);

// A derived map: its base with the lines written over it, then the item changes applied.
TMemMap Derive(std::string_view mapName, TMemMap base, std::span<const MapLine> lines,
               std::span<const ItemChange> changes);

// Protocol 2.0 layout of a board map: `modelInformation` (a 4-byte item) inserted at address 2
// and every entry from address 2 on moved up by its width.
TMemMap InsertAtAddress2(std::string_view mapName, const TMemMap& protocol1, const MapLine& modelInformation);

// Address of the leading entry of the item that covers `address` (the address itself for a
// 1-byte item or a reserved address).
size_t ItemStart(const TMemMap& map, size_t address);

// Width of a caption in UTF-16 code units (captions and formats are bounded in those).
size_t Utf16Length(std::string_view utf8);

} // namespace tarvik::maps
