#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik {

// Parses hex bytes separated by blanks or commas ("0C 00 1A", "0x0c,0x00", `xxd -p` lines).
// A token ending in ':' is an address label and is skipped. Returns false with a message
// naming the first bad token.
bool ParseHexDump(std::string_view text, std::vector<uint8_t>& bytes, std::string& error);

} // namespace tarvik
