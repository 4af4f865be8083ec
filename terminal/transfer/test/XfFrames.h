/*
 * Builds complete frames as byte vectors that a test can join with Concat and feed to an engine.
 * The check values come from the functions in XfCrc.h and are computed over the plain bytes; for
 * binary ZMODEM frames, escaping follows afterwards. Block and Subpacket can spoil their check
 * value on request, so that the data stays intact but the receiver must reject the frame.
 */
#pragma once
// Frames a test peer sends: XMODEM blocks and ZMODEM headers and data subpackets.
#include <cstdint>
#include <string>
#include <vector>

#include "transfer/XfCrc.h"

namespace brisel::test {

using Bytes = std::vector<uint8_t>;
inline constexpr uint8_t ZDLE = 0x18;
// The values follow from the order, from ZRQINIT = 0 to ZCOMMAND = 18, and go out as the header's
// type byte, so no entry may be moved or inserted.
enum : uint8_t { ZRQINIT = 0,
                 ZRINIT,
                 ZSINIT,
                 ZACK,
                 ZFILE,
                 ZSKIP,
                 ZNAK,
                 ZABORT,
                 ZFIN,
                 ZRPOS,
                 ZDATA,
                 ZEOF,
                 ZFERR,
                 ZCRC,
                 ZCHALLENGE,
                 ZCOMPL,
                 ZCAN,
                 ZFREECNT,
                 ZCOMMAND };

// Type, four data bytes and CRC make 7 bytes, written as 14 hex digits. ZRINIT with zero data
// starts "01" and then has eight zeros. Hex digits need no escaping.
inline Bytes HexHeader(uint8_t type, Bytes data = {0, 0, 0, 0})
{
    static const char digits[] = "0123456789abcdef";
    Bytes raw{type};
    raw.insert(raw.end(), data.begin(), data.end());
    uint16_t crc = Crc16(raw.data(), raw.size());
    raw.push_back(static_cast<uint8_t>(crc >> 8));
    raw.push_back(static_cast<uint8_t>(crc));
    Bytes out{'*', '*', ZDLE, 'B'};
    for (uint8_t b : raw) {
        out.push_back(static_cast<uint8_t>(digits[b >> 4]));
        out.push_back(static_cast<uint8_t>(digits[b & 15]));
    }
    out.push_back('\r');
    out.push_back('\n');
    return out;
}

inline void Escape(Bytes& out, uint8_t b)
{
    int low = b & 0x7F;
    // Bit 7 is ignored in the test, so 0x11 and 0x91 are both escaped: they become ZDLE 0x51 and
    // ZDLE 0xD1.
    if (low == 0x10 || low == 0x11 || low == 0x13 || low == 0x18) {
        out.push_back(ZDLE);
        b ^= 0x40;
    }
    out.push_back(b);
}

inline Bytes BinHeader(uint8_t type, Bytes data = {0, 0, 0, 0})
{
    Bytes raw{type};
    raw.insert(raw.end(), data.begin(), data.end());
    uint16_t crc = Crc16(raw.data(), raw.size());
    raw.push_back(static_cast<uint8_t>(crc >> 8));
    raw.push_back(static_cast<uint8_t>(crc));
    Bytes out{'*', ZDLE, 'A'};
    for (uint8_t b : raw)
        Escape(out, b);
    return out;
}

inline Bytes Subpacket(const Bytes& data, uint8_t end, bool damage = false)
{
    Bytes out;
    for (uint8_t b : data)
        Escape(out, b);
    out.push_back(ZDLE);
    out.push_back(end);
    // The CRC covers the data and the end byte, but neither the ZDLE before it nor any added by
    // escaping.
    uint16_t crc = UpdateCrc16(Crc16(data.data(), data.size()), end);
    if (damage)
        crc ^= 0x0101;
    Escape(out, static_cast<uint8_t>(crc >> 8));
    Escape(out, static_cast<uint8_t>(crc));
    return out;
}

inline Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

inline constexpr uint8_t SOH = 1, STX = 2, EOT = 4, ACK = 6, NAK = 21, CAN = 24;

// Exactly 1024 bytes give an STX block, any other length SOH; the caller must supply full blocks,
// as nothing is padded here. Block 1 is sent as 1 and its complement 254.
inline Bytes Block(uint8_t number, const Bytes& data, bool crc, bool damage = false)
{
    Bytes b{data.size() == 1024 ? STX : SOH, number, static_cast<uint8_t>(255 - number)};
    b.insert(b.end(), data.begin(), data.end());
    if (crc) {
        uint16_t c = Crc16(data.data(), data.size());
        b.push_back(static_cast<uint8_t>(c >> 8));
        b.push_back(static_cast<uint8_t>(c));
    } else {
        b.push_back(Checksum8(data.data(), data.size()));
    }
    if (damage)
        b.back() ^= 0x55;
    return b;
}

} // namespace brisel::test
