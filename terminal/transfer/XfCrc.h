#pragma once
// Check values of the XMODEM family: 8-bit sum, CRC-16/XMODEM, and the reflected CRC-32 of ZMODEM.
#include <array>
#include <cstddef>
#include <cstdint>

namespace brisel {

namespace detail {
constexpr std::array<uint16_t, 256> MakeCrc16Table()
{
    std::array<uint16_t, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        unsigned crc = i << 8;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1;
        table[i] = static_cast<uint16_t>(crc);
    }
    return table;
}
constexpr std::array<uint32_t, 256> MakeCrc32Table()
{
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t crc = i;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
        table[i] = crc;
    }
    return table;
}
inline constexpr auto kCrc16Table = MakeCrc16Table();
inline constexpr auto kCrc32Table = MakeCrc32Table();
} // namespace detail

// CRC-16/XMODEM: polynomial 0x1021, start 0, no reflection, no final XOR.
constexpr uint16_t UpdateCrc16(uint16_t crc, uint8_t byte)
{
    return static_cast<uint16_t>((crc << 8) ^ detail::kCrc16Table[((crc >> 8) ^ byte) & 0xFF]);
}

constexpr uint16_t Crc16(const uint8_t* data, size_t size, uint16_t crc = 0)
{
    for (size_t i = 0; i < size; ++i)
        crc = UpdateCrc16(crc, data[i]);
    return crc;
}

// The CRC-32 register; callers start at 0xFFFFFFFF and complement at the end where required.
constexpr uint32_t UpdateCrc32(uint32_t crc, uint8_t byte)
{
    return detail::kCrc32Table[(crc ^ byte) & 0xFF] ^ (crc >> 8);
}

constexpr uint32_t Crc32Register(const uint8_t* data, size_t size, uint32_t crc = 0xFFFFFFFFu)
{
    for (size_t i = 0; i < size; ++i)
        crc = UpdateCrc32(crc, data[i]);
    return crc;
}

constexpr uint8_t Checksum8(const uint8_t* data, size_t size)
{
    uint8_t sum = 0;
    for (size_t i = 0; i < size; ++i)
        sum = static_cast<uint8_t>(sum + data[i]);
    return sum;
}

} // namespace brisel
