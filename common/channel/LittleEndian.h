#pragma once
// 32-bit little-endian fields of the wire frames and the dual-boot record.
#include <cstdint>

namespace virelo::channel {

inline void putU32(char* out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

inline uint32_t getU32(const char* in)
{
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= static_cast<uint32_t>(static_cast<unsigned char>(in[i])) << (8 * i);
    return v;
}

} // namespace virelo::channel
