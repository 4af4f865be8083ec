/*
 * Turns catalogue data into tab-separated text or JSON on a caller's stream, and turns raw
 * control-table bytes into readable rows. The Print functions build their cells as text and hand
 * them to a local Table, which alone knows the two output formats. Decoding is a separate step:
 * DecodeControlTable lays the bytes into a memory image, walks the items by address and leaves
 * value rules to the functions of Decode.h; PrintDecoded then prints the resulting rows. Keys,
 * cells and quoting flags are matched by position alone, so a new column means editing all three
 * lists in step.
 */
#include "CataloguePrint.h"

#include "catalogue/Decode.h"

#include <algorithm>
#include <cstdio>
#include <strings.h>

namespace tarvik {

namespace {

// The enumerator's value is the array index, without a bounds check, so the names must stand in
// enum order and a new enumerator needs its name here. The three functions below work the same
// way.
const char* areaName(TItemsDest d)
{
    static const char* const kNames[] = {"ROM", "EEP", "RAM"};
    return kNames[d];
}
const char* editName(TEditStype e)
{
    static const char* const kNames[] = {"edUint", "edSint", "edHex", "edFloat32", "edSInt11", "edList"};
    return kNames[e];
}
const char* baudTypeName(TDXBaudrateType t)
{
    static const char* const kNames[] = {"bdTypeDX", "bdTypeMX", "bdTypeX", "bdTypePRO"};
    return kNames[t];
}
const char* modeTypeName(TDXCtrlModeType t)
{
    static const char* const kNames[] = {"cmdTypeNONE", "cmdTypeDX", "cmdTypeRX", "cmdTypeEX", "cmdTypeAX",
                                         "cmdTypeMX28", "cmdTypeMX64", "cmdTypeMX106", "cmdTypeXL320", "cmdTypeX", "cmdTypePRO"};
    return kNames[t];
}

// Seventeen significant digits are enough for a double to read back as exactly the same value, so
// printed gains can be compared without loss.
std::string number(double v)
{
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

// "0..249,252": the set's members as ranges.
std::string setText(const TSetConcrete& set)
{
    std::string text;
    for (int v = 0; v < 256; ++v) {
        if (!set.test(static_cast<size_t>(v)))
            continue;
        int last = v;
        // Extends the run to its last consecutive member: with 0 to 249 and 252 set, the first run
        // ends at 249 and gives "0..249", and the second is 252 alone and gives "252".
        while (last + 1 < 256 && set.test(static_cast<size_t>(last + 1)))
            ++last;
        if (!text.empty())
            text += ',';
        text += std::to_string(v);
        if (last > v)
            text += ".." + std::to_string(last);
        // Resumes after the run. The loop's own increment then skips last + 1, which is already
        // known to be absent or past 255.
        v = last;
    }
    return text;
}

// An item without a list gives empty text. A list that has no registered name is shown by its size
// instead, such as "(12 lines)".
std::string listName(const TMemMapInfo& e)
{
    if (!e.DataList)
        return {};
    std::string name(DataListName(e.DataList));
    return name.empty() ? "(" + std::to_string(DataListLines(*e.DataList).size()) + " lines)" : name;
}

// One table or JSON array of objects with the same keys.
class Table {
public:
    // The opening goes out at once: the header line for TSV, the bracket for JSON. A table without
    // rows is therefore still complete output.
    Table(std::ostream& out, TPrintFormat format, std::vector<std::string> keys)
        : out_(out), format_(format), keys_(std::move(keys))
    {
        if (format_ == TPrintFormat::Tsv) {
            for (size_t i = 0; i < keys_.size(); ++i)
                out_ << (i ? "\t" : "") << keys_[i];
            out_ << '\n';
        } else {
            out_ << "[";
        }
    }
    // Closes the JSON array, so the output is valid only after the Table has gone out of scope.
    // Without rows the result is "[]" on one line.
    ~Table()
    {
        if (format_ == TPrintFormat::Json)
            out_ << (rows_ ? "\n]\n" : "]\n");
    }
    // A copy would write the closing bracket a second time from its own destructor.
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;

    // Values are given as text; `quoted` says which are JSON strings rather than numbers/booleans.
    void row(const std::vector<std::string>& values, const std::vector<bool>& quoted)
    {
        // Cells are matched to keys_ by index, so values may not be longer than the key list, and
        // for JSON quoted needs a flag per value.
        if (format_ == TPrintFormat::Tsv) {
            for (size_t i = 0; i < values.size(); ++i) {
                std::string v = values[i];
                // A tab inside a cell would shift the columns after it, so it becomes a blank.
                std::replace(v.begin(), v.end(), '\t', ' ');
                out_ << (i ? "\t" : "") << v;
            }
            out_ << '\n';
        } else {
            out_ << (rows_ ? ",\n  {" : "\n  {");
            // An unquoted empty cell becomes null, because nothing between the colon and the comma
            // would be invalid JSON. A quoted empty cell stays an empty string.
            for (size_t i = 0; i < values.size(); ++i)
                out_ << (i ? ", " : "") << JsonString(keys_[i]) << ": "
                     << (quoted[i] ? JsonString(values[i]) : (values[i].empty() ? "null" : values[i]));
            out_ << "}";
        }
        // Counted after writing, since the JSON branch reads it to choose between the first row's
        // line break and the comma that separates later rows.
        ++rows_;
    }

private:
    std::ostream& out_;
    TPrintFormat format_;
    std::vector<std::string> keys_;
    int rows_ = 0;
};

} // namespace

std::string JsonString(std::string_view text)
{
    std::string out = "\"";
    // Reading the bytes as unsigned keeps UTF-8 bytes from 0x80 up out of the control-character
    // test below. As signed chars they would be negative and get escaped one by one.
    for (unsigned char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        default:
            if (c < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out += buf;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out + "\"";
}

void PrintModels(std::ostream& out, TPrintFormat format)
{
    Table table(out, format, {"row", "modelno", "name", "protocol", "reset_id", "reset_baudrate", "address_id", "address_baudrate", "baudrate_type", "ctrl_mode_type", "map", "map_length", "goal_position_min", "goal_position_max", "goal_position_gain", "goal_position_ex1_min", "goal_position_ex1_max"});
    const auto& rows = DXDeviceInfoTable();
    for (int i = 0; i < kDXDeviceInfoCount; ++i) {
        const TDXDeviceInfo& r = rows[static_cast<size_t>(i)];
        const auto& fd = r.FactoryDefault;
        table.row({std::to_string(i), std::to_string(r.modelno), r.name, std::to_string(r.protocol),
                   std::to_string(fd.ID), std::to_string(fd.Baudrate), std::to_string(r.address_id),
                   std::to_string(r.address_baudrate), baudTypeName(r.DXBaudrateType),
                   modeTypeName(r.CtrlModeType), std::string(MemMapNameText(DeviceInfoMapName(i))),
                   std::to_string(r.MemMapInfoLength), std::to_string(fd.GoalPosition.min),
                   std::to_string(fd.GoalPosition.max), number(fd.GoalPosition.EUConvGain),
                   std::to_string(fd.GoalPositionEx1.min), std::to_string(fd.GoalPositionEx1.max)},
                  {false, false, true, false, false, false, false, false, true, true, true, false, false, false, false,
                   false, false});
    }
}

void PrintMapIndex(std::ostream& out, TPrintFormat format)
{
    Table table(out, format, {"map", "entries", "rows"});
    for (int m = 0; m < kMemMapCount; ++m) {
        const auto map = static_cast<TMemMapName>(m);
        std::string rows;
        // Scans the whole model table for each map and joins the matching row numbers, for example
        // "3,4,7". The cell is quoted as a string, so a map that no row uses shows empty text
        // rather than null.
        for (int i = 0; i < kDXDeviceInfoCount; ++i)
            if (DeviceInfoMapName(i) == map)
                rows += (rows.empty() ? "" : ",") + std::to_string(i);
        table.row({std::string(MemMapNameText(map)), std::to_string(CatalogueMap(map).size()), rows},
                  {true, false, true});
    }
}

void PrintMap(std::ostream& out, TMemMapName map, TPrintFormat format)
{
    Table table(out, format, {"address", "caption", "bytes", "area", "edit", "min", "max", "values", "allowed", "offset", "gain", "format", "nonsense"});
    const auto& entries = CatalogueMap(map);
    // Addresses still to come that belong to the value begun earlier. An entry with MargeNext 3
    // leads with 4 bytes and sets this to 3; the next three entries show 0 bytes while it falls to
    // 0, and the one after them leads again.
    int follower = 0;
    for (size_t a = 0; a < entries.size(); ++a) {
        const TMemMapInfo& e = entries[a];
        const bool leads = follower == 0;
        std::string bytes = leads ? std::to_string(e.MargeNext + 1) : "0";
        follower = leads ? e.MargeNext : follower - 1;
        // Reserved addresses and the trailing bytes of a wider value have no rules of their own to
        // show. Their blank cells come out in JSON as null in the number columns and as "" in the
        // text columns.
        if (e.nonsense || !leads) {
            table.row({std::to_string(a), e.Caption, bytes, "", "", "", "", "", "", "", "", "",
                       e.nonsense ? "true" : "false"},
                      {false, true, false, true, true, false, false, true, true, false, false, true, false});
            continue;
        }
        table.row({std::to_string(a), e.Caption, bytes, areaName(e.ItemsDest), editName(e.EditType),
                   std::to_string(e.MinValue), std::to_string(e.MaxValue), listName(e), setText(e.SetConcrete),
                   std::to_string(e.EUConvOffset), number(e.EUConvGain), e.EUDispFormat, "false"},
                  {false, true, false, true, true, false, false, true, true, false, false, true, false});
    }
}

// Lengths are compared first because strncasecmp looks at no more than name.size() characters:
// without that check a mere prefix of a map name would match.
std::optional<TMemMapName> MapByName(std::string_view name)
{
    for (int m = 0; m < kMemMapCount; ++m) {
        const auto map = static_cast<TMemMapName>(m);
        const auto text = MemMapNameText(map);
        if (text.size() == name.size() && strncasecmp(text.data(), name.data(), name.size()) == 0)
            return map;
    }
    return std::nullopt;
}

// Yields a row for each non-reserved item whose bytes lie wholly inside the dump. With a start of
// 30 and two bytes, end is 32, so a two-byte item at 30 is decoded and one at 31 is left out.
// startAddress must not be negative, since it is used as an index into the image.
std::vector<TDecodedRow> DecodeControlTable(const std::vector<TMemMapInfo>& items, const std::vector<uint8_t>& bytes,
                                            int startAddress)
{
    std::vector<TDecodedRow> rows;
    TDXAXRXMemoryMap image;
    // Bytes that would fall past the end of the image are dropped.
    for (size_t i = 0; i < bytes.size() && startAddress + static_cast<int>(i) < TDXAXRXMemoryMap::kSize; ++i)
        image.Byte[static_cast<size_t>(startAddress) + i] = bytes[i];
    const int end = startAddress + static_cast<int>(bytes.size());
    for (int a = 0; a < static_cast<int>(items.size());) {
        const TMemMapInfo& e = items[static_cast<size_t>(a)];
        // A reserved entry advances by one address whatever its MargeNext says. ItemByteCount
        // never returns less than 1, so the walk always moves on.
        const int width = e.nonsense ? 1 : ItemByteCount(e);
        if (!e.nonsense && a >= startAddress && a + width <= end) {
            rows.push_back({a, e.Caption, width, ItemRawValue(e, &image.Byte[static_cast<size_t>(a)]),
                            ItemValueText(e, image, a)});
        }
        a += width;
    }
    return rows;
}

// Uses the catalogue's items for the model row, not the limits of a selected device's current
// mode.
std::vector<TDecodedRow> DecodeControlTable(int row, const std::vector<uint8_t>& bytes, int startAddress)
{
    return DecodeControlTable(CatalogueMap(DeviceInfoMapName(row)), bytes, startAddress);
}

void PrintDecoded(std::ostream& out, const std::vector<TDecodedRow>& rows, TPrintFormat format)
{
    Table table(out, format, {"address", "caption", "bytes", "raw", "value"});
    for (const auto& r : rows)
        table.row({std::to_string(r.address), r.caption, std::to_string(r.bytes), std::to_string(r.raw), r.text},
                  {false, true, false, false, true});
}

} // namespace tarvik
