#pragma once
// Text and JSON forms of the model table, the maps and decoded control tables, for people
// checking the catalogue against a manual and for tests comparing maps in bulk.
#include "catalogue/ModelTable.h"

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik {

enum class TPrintFormat { Tsv,
                          Json };

void PrintModels(std::ostream& out, TPrintFormat format);
void PrintMapIndex(std::ostream& out, TPrintFormat format);
void PrintMap(std::ostream& out, TMemMapName map, TPrintFormat format);

// A map by its name ("MemMapAX"), case-insensitive.
std::optional<TMemMapName> MapByName(std::string_view name);

// Grid rows of a control table: one per item, value text decoded by the item's rules.
struct TDecodedRow {
    int address;
    std::string caption;
    int bytes;
    uint64_t raw;
    std::string text;
};
std::vector<TDecodedRow> DecodeControlTable(int row, const std::vector<uint8_t>& bytes, int startAddress);
// The same with a device's own items (Items of a selected TCurrentDevice: its mode's limits).
std::vector<TDecodedRow> DecodeControlTable(const std::vector<TMemMapInfo>& items, const std::vector<uint8_t>& bytes,
                                            int startAddress);
void PrintDecoded(std::ostream& out, const std::vector<TDecodedRow>& rows, TPrintFormat format);

std::string JsonString(std::string_view text);

} // namespace tarvik
