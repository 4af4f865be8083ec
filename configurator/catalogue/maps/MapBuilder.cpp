/*
 * Maps are built here as vectors in which an entry's index is its control-table address. Expanding
 * one line into entries is the shared step: a full build appends the results, an overlay writes
 * them over finished entries, and the protocol 2.0 shift places them between two halves of a base.
 * Walking a finished map relies on each leading entry's count of following bytes, so that count
 * and the reserved flag must stay right for later overlays and changes. Any broken rule ends in a
 * std::logic_error that carries the map name and an address.
 */
#include "MapBuilder.h"

#include <algorithm>
#include <stdexcept>

namespace tarvik::maps {

namespace {

[[noreturn]] void fail(std::string_view mapName, size_t address, std::string_view what)
{
    throw std::logic_error(std::string(mapName) + ": address " + std::to_string(address) + ": " + std::string(what));
}

std::string byteCaption(const MapLine& line, const std::string& name, int byte)
{
    // The first caption decides for the whole item; appendItem has already checked that the other
    // bytes have theirs, because building a std::string from a null pointer is undefined.
    if (line.byteCaptions[0])
        return line.byteCaptions[static_cast<size_t>(byte)];
    static constexpr const char* kWord[] = {" (L)", " (H)"};
    static constexpr const char* kLong[] = {" (LL)", " (LH)", " (HL)", " (HH)"};
    switch (line.bytes) {
    case 2: return name + kWord[byte];
    case 4: return name + kLong[byte];
    default: return name;
    }
}

void appendItem(std::string_view mapName, const MapLine& line, const std::string& name, TMemMap& out)
{
    const size_t address = out.size();
    // Must run before byteCaption is called below. A line gives captions for all its bytes or for
    // none.
    for (int byte = 0; byte < line.bytes; ++byte)
        if (line.byteCaptions[0] && !line.byteCaptions[static_cast<size_t>(byte)])
            fail(mapName, address, "a byte caption is missing");
    // Checked both ways: an edList item without a list is refused, and so is a list on any other
    // edit type.
    if ((line.edit == edList) != (line.values.list != nullptr))
        fail(mapName, address, "a value list belongs to edList items and to no other");
    if (Utf16Length(line.eng.format) > static_cast<size_t>(kDispFormatChars))
        fail(mapName, address, "display format too long");

    TMemMapInfo leader;
    // Number of bytes that follow the leading one: 0, 1 or 3. ItemStart and Patch use it to find
    // where the item ends.
    leader.MargeNext = static_cast<int16_t>(line.bytes - 1);
    leader.ItemsDest = line.area;
    leader.MinValue = line.min;
    leader.MaxValue = line.max;
    leader.SetConcrete = line.values.allowed.set();
    leader.EditType = line.edit;
    leader.DataList = line.values.list;
    leader.EUConvOffset = line.eng.offset;
    leader.EUConvGain = line.eng.gain;
    leader.EUDispFormat = line.eng.format;
    for (int byte = 0; byte < line.bytes; ++byte) {
        // The following bytes carry their caption and area only: nothing else of them is read.
        TMemMapInfo entry;
        if (byte == 0)
            entry = leader;
        else
            entry.ItemsDest = line.area;
        entry.Caption = byteCaption(line, name, byte);
        if (Utf16Length(entry.Caption) > static_cast<size_t>(kCaptionChars))
            fail(mapName, out.size(), "caption too long");
        out.push_back(std::move(entry));
    }
}

// The entries of one line, appended to `out` (whose size is the line's address).
void expandLine(std::string_view mapName, const MapLine& line, TMemMap& out)
{
    const auto first = static_cast<size_t>(line.at.first);
    // Reserved addresses become single entries with no item structure, so a run of them can later
    // be overlaid from any address inside it.
    if (line.bytes == reserved) {
        const size_t last = line.at.last < 0 ? first : static_cast<size_t>(line.at.last);
        if (last < first)
            fail(mapName, first, "reserved run ends before it starts");
        for (size_t a = first; a <= last; ++a) {
            TMemMapInfo entry;
            entry.Caption = "(Reserved)";
            entry.nonsense = true;
            out.push_back(std::move(entry));
        }
        return;
    }
    if (line.bytes != 1 && line.bytes != 2 && line.bytes != 4)
        fail(mapName, first, "items are 1, 2 or 4 bytes wide");
    if (!line.caption.text)
        fail(mapName, first, "item without caption");
    // Without a last address the line covers one item: 4 bytes at 2 end at 5. With a run such as
    // 50 to 57 and 2 bytes per item, the width is 8 and the count 4.
    const int last = line.at.last < 0 ? line.at.first + line.bytes - 1 : line.at.last;
    const int width = last - line.at.first + 1;
    // The sign test is needed besides the remainder, since a reversed run can have a negative
    // width that still divides evenly.
    if (width <= 0 || width % line.bytes != 0)
        fail(mapName, first, "run is not a whole number of items");
    const int count = width / line.bytes;
    if (line.caption.numbered() && line.caption.last - line.caption.first + 1 != count)
        fail(mapName, first, "run numbering does not match its addresses");
    // The same captions would otherwise be repeated on each item of the run.
    if (count > 1 && line.byteCaptions[0])
        fail(mapName, first, "byte captions are given for single items only");
    for (int i = 0; i < count; ++i) {
        std::string name = line.caption.text;
        if (line.caption.numbered())
            name += std::to_string(line.caption.first + i);
        appendItem(mapName, line, name, out);
    }
}

} // namespace

// Spans include both ends, so {0, 2} and 5 give 0, 1, 2 and 5. Values outside 0 to 255 are skipped
// without an error, and no spans give an empty set.
TSetConcrete Allowed::set() const
{
    TSetConcrete s;
    for (int i = 0; i < count; ++i)
        for (int v = spans[static_cast<size_t>(i)].lo; v <= spans[static_cast<size_t>(i)].hi; ++v)
            if (v >= 0 && v < 256)
                s.set(static_cast<size_t>(v));
    return s;
}

size_t Utf16Length(std::string_view utf8)
{
    size_t units = 0;
    for (const char c : utf8) {
        const auto b = static_cast<unsigned char>(c);
        // Continuation bytes (10xxxxxx) add nothing. A lead byte from 0xF0 starts a four-byte
        // sequence, which takes a surrogate pair in UTF-16. "%.2fº" is 6 bytes but 5 units.
        if ((b & 0xC0) != 0x80)
            units += b >= 0xF0 ? 2 : 1;
    }
    return units;
}

TMemMap Expand(std::string_view mapName, std::span<const MapLine> lines)
{
    TMemMap map;
    for (const MapLine& line : lines) {
        // The map's size is the next free address, so the first line must start at 0 and each
        // later one exactly where the previous ended.
        if (static_cast<size_t>(line.at.first) != map.size())
            fail(mapName, static_cast<size_t>(line.at.first),
                 line.at.first < static_cast<int>(map.size()) ? "overlaps the item before it"
                                                              : "leaves a gap after address " + std::to_string(map.size() - 1));
        expandLine(mapName, line, map);
    }
    return map;
}

// A count beyond the base returns the whole base. The cut is not checked against item boundaries,
// so the caller picks a count that ends behind a whole item.
TMemMap Prefix(const TMemMap& base, size_t count)
{
    return TMemMap(base.begin(), base.begin() + static_cast<std::ptrdiff_t>(std::min(count, base.size())));
}

// Walks item by item from address 0, because a following byte does not record its leader. For an
// item at 28 to 31, address 30 gives 28. An address past the end comes back unchanged, which lets
// Overlay append there.
size_t ItemStart(const TMemMap& map, size_t address)
{
    size_t a = 0;
    while (a < map.size()) {
        const size_t next = a + (map[a].nonsense ? 1 : static_cast<size_t>(map[a].MargeNext) + 1);
        if (address < next)
            return a;
        a = next;
    }
    return address;
}

void Overlay(std::string_view mapName, TMemMap& map, std::span<const MapLine> lines)
{
    for (const MapLine& line : lines) {
        const auto first = static_cast<size_t>(line.at.first);
        TMemMap entries;
        expandLine(mapName, line, entries);
        const size_t end = first + entries.size();
        if (first > map.size())
            fail(mapName, first, "overlay leaves a gap after the end of the map");
        // Both edges must fall on item starts. If the base has a 2-byte item at 11, a line
        // covering 10 and 11 is refused because address 12 belongs to the item at 11.
        if (ItemStart(map, first) != first || (end < map.size() && ItemStart(map, end) != end))
            fail(mapName, first, "overlay cuts an item apart");
        // The destination must exist before the entries are moved into it.
        if (end > map.size())
            map.resize(end);
        std::move(entries.begin(), entries.end(), map.begin() + static_cast<std::ptrdiff_t>(first));
    }
}

// Only the attributes present in a change are touched. Edit type, width, caption and allowed
// values have no field here; altering those takes a line through Overlay.
void Patch(std::string_view mapName, TMemMap& map, std::span<const ItemChange> changes)
{
    for (const ItemChange& change : changes) {
        const auto a = static_cast<size_t>(change.address);
        if (a >= map.size() || map[a].nonsense || ItemStart(map, a) != a)
            fail(mapName, a, "change does not name the leading address of an item");
        TMemMapInfo& item = map[a];
        const std::string_view expected(change.caption);
        // A prefix is enough, so "Pulse Count" matches "Pulse Count (LL)". An empty caption is
        // refused, as it would match everything.
        if (expected.empty() || std::string_view(item.Caption).substr(0, expected.size()) != expected)
            fail(mapName, a, "change names \"" + std::string(expected) + "\" but the item is \"" + item.Caption + "\"");
        // The area is stored in every byte's entry, while the attributes below live in the leading
        // entry alone.
        if (change.area)
            for (size_t b = a; b <= a + static_cast<size_t>(item.MargeNext); ++b)
                map[b].ItemsDest = *change.area;
        if (change.range) {
            item.MinValue = change.range->first;
            item.MaxValue = change.range->second;
        }
        if (change.list) {
            if (item.EditType != edList)
                fail(mapName, a, "a value list belongs to edList items only");
            item.DataList = change.list;
        }
        if (change.gain)
            item.EUConvGain = *change.gain;
        if (change.format)
            item.EUDispFormat = change.format;
    }
}

// The base is taken by value and changed in place. Lines go first, so a change can address an item
// that a line has just written, and its caption is checked against the new one.
TMemMap Derive(std::string_view mapName, TMemMap base, std::span<const MapLine> lines,
               std::span<const ItemChange> changes)
{
    Overlay(mapName, base, lines);
    Patch(mapName, base, changes);
    return base;
}

TMemMap InsertAtAddress2(std::string_view mapName, const TMemMap& protocol1, const MapLine& modelInformation)
{
    // An item covering addresses 1 and 2 would be split by the insertion, so it is refused.
    if (protocol1.size() < 2 || ItemStart(protocol1, 2) != 2 || modelInformation.at.first != 2)
        fail(mapName, 2, "the inserted item must start where an item of the base starts");
    TMemMap map = Prefix(protocol1, 2);
    expandLine(mapName, modelInformation, map);
    map.insert(map.end(), protocol1.begin() + 2, protocol1.end());
    return map;
}

} // namespace tarvik::maps
