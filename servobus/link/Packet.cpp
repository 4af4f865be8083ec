/*
 * Builds and parses the packets of both servo protocols. Building joins the leading bytes with the
 * parameters, stuffs them for 2.0, then adds header, length and checksum or CRC. Parsing is the
 * reverse, fed one byte at a time: step() walks a state machine that collects the raw packet and
 * counts down its length, and finish() checks it and fills in the fields. A result other than
 * NeedMore leaves the parser looking for the next header, while the packet keeps its contents
 * until further input overwrites them.
 */
#include "link/Packet.h"

#include <array>

namespace virelo::bus {

// In 1.0 the error byte is a set of flags, and only these three mean the instruction was not
// carried out; a device may raise others and still obey. In 2.0 the top bit is a separate flag, so
// 0x80 alone is no refusal while 0x81 is.
bool deviceRefused(Protocol protocol, uint8_t error)
{
    if (protocol == Protocol::V1)
        return (error & (error1::Instruction | error1::Checksum | error1::Range)) != 0;
    return (error & 0x7F) != 0;
}

namespace {

// CRC with polynomial 0x8005, highest bit first. Entry 1 starts as 0x0100, reaches 0x8000 after
// seven shifts and becomes 0x8005 with the eighth.
constexpr std::array<uint16_t, 256> makeCrcTable()
{
    std::array<uint16_t, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        auto c = static_cast<uint16_t>(i << 8);
        for (int bit = 0; bit < 8; ++bit)
            c = static_cast<uint16_t>((c & 0x8000) ? (c << 1) ^ 0x8005 : c << 1);
        table[i] = c;
    }
    return table;
}
constexpr auto kCrcTable = makeCrcTable();

bool endsWithHeader(const std::vector<uint8_t>& v)
{
    const size_t n = v.size();
    return n >= 3 && v[n - 3] == 0xFF && v[n - 2] == 0xFF && v[n - 1] == 0xFD;
}

// Undoes stuff(): FF FF FD FD 01 becomes FF FF FD 01. The pattern is sought in the output, so a
// dropped byte cannot take part in the next match.
std::vector<uint8_t> unstuff(std::span<const uint8_t> field)
{
    std::vector<uint8_t> out;
    out.reserve(field.size());
    for (size_t i = 0; i < field.size(); ++i) {
        out.push_back(field[i]);
        if (endsWithHeader(out) && i + 1 < field.size() && field[i + 1] == 0xFD)
            ++i;
    }
    return out;
}

uint8_t sum1(std::span<const uint8_t> bytes)
{
    unsigned sum = 0;
    for (uint8_t b : bytes)
        sum += b;
    return static_cast<uint8_t>(~sum);
}

// First byte after the length field: the instruction, or the error byte of a 1.0 status.
std::vector<uint8_t> buildPacket(Protocol protocol, uint8_t id, std::span<const uint8_t> head,
                                 std::span<const uint8_t> params)
{
    std::vector<uint8_t> field(head.begin(), head.end());
    field.insert(field.end(), params.begin(), params.end());
    // Sized up front and filled by index: gcc 12 warns wrongly about inserts of short ranges.
    const std::vector<uint8_t> body = protocol == Protocol::V1 ? field : stuff(field);
    const size_t headerBytes = protocol == Protocol::V1 ? 4 : 7;
    const size_t tailBytes = protocol == Protocol::V1 ? 1 : 2;
    std::vector<uint8_t> out(headerBytes + body.size() + tailBytes);
    out[0] = 0xFF;
    out[1] = 0xFF;
    if (protocol == Protocol::V1) {
        out[2] = id;
        // Counts the checksum too. The field is one byte, so instruction or error byte and
        // parameters together must not exceed 254.
        out[3] = static_cast<uint8_t>(body.size() + 1);
    } else {
        const size_t length = body.size() + 2;
        out[2] = 0xFD;
        out[3] = 0x00;
        out[4] = id;
        out[5] = static_cast<uint8_t>(length);
        out[6] = static_cast<uint8_t>(length >> 8);
    }
    for (size_t i = 0; i < body.size(); ++i)
        out[headerBytes + i] = body[i];
    const std::span<const uint8_t> covered = std::span(out).first(out.size() - tailBytes);
    if (protocol == Protocol::V1) {
        // The 1.0 checksum leaves out the two FF bytes, whereas the 2.0 CRC covers the header as
        // well.
        out.back() = sum1(covered.subspan(2));
        return out;
    }
    const uint16_t crc = crc16(covered);
    out[out.size() - 2] = static_cast<uint8_t>(crc);
    out[out.size() - 1] = static_cast<uint8_t>(crc >> 8);
    return out;
}

} // namespace

// Passing the result of one call as crc for the next continues the sum, so a packet may be covered
// in pieces.
uint16_t crc16(std::span<const uint8_t> bytes, uint16_t crc)
{
    for (uint8_t b : bytes)
        crc = static_cast<uint16_t>((crc << 8) ^ kCrcTable[((crc >> 8) ^ b) & 0xFF]);
    return crc;
}

std::vector<uint8_t> stuff(std::span<const uint8_t> field)
{
    std::vector<uint8_t> out;
    out.reserve(field.size() + field.size() / 3);
    for (uint8_t b : field) {
        out.push_back(b);
        // The added FD cannot set this off again, since the output then ends in FF FD FD.
        if (endsWithHeader(out))
            out.push_back(0xFD);
    }
    return out;
}

std::vector<uint8_t> buildInstruction(Protocol protocol, uint8_t id, uint8_t inst,
                                      std::span<const uint8_t> params)
{
    const uint8_t head[] = {inst};
    return buildPacket(protocol, id, head, params);
}

std::vector<uint8_t> buildStatus(Protocol protocol, uint8_t id, uint8_t error,
                                 std::span<const uint8_t> params)
{
    if (protocol == Protocol::V1) {
        const uint8_t head[] = {error};
        return buildPacket(protocol, id, head, params);
    }
    const uint8_t head[] = {instruction::Status, error};
    return buildPacket(protocol, id, head, params);
}

PacketParser::PacketParser(Kind kind, bool acceptV1, bool acceptV2, size_t maxLength)
    : kind_(kind), acceptV1_(acceptV1), acceptV2_(acceptV2), maxLength_(maxLength)
{
}

void PacketParser::reset()
{
    state_ = State::Header1;
    remaining_ = 0;
    packet_.raw.clear();
}

PacketParser::Result PacketParser::fail(Result result)
{
    state_ = State::Header1;
    return result;
}

// The length must cover at least the instruction or error byte and the checksum; finish() relies
// on this when it reads raw[4].
PacketParser::Result PacketParser::length1(uint8_t byte)
{
    if (byte < 2)
        return fail(Result::Malformed);
    remaining_ = byte;
    state_ = State::Body;
    return Result::NeedMore;
}

PacketParser::Result PacketParser::step(uint8_t byte)
{
    switch (state_) {
    case State::Header1:
        if (byte == 0xFF) {
            packet_.raw.assign(1, byte);
            state_ = State::Header2;
        }
        return Result::NeedMore;
    case State::Header2:
        if (byte != 0xFF) {
            state_ = State::Header1;
            return Result::NeedMore;
        }
        packet_.raw.push_back(byte);
        state_ = State::Header3;
        return Result::NeedMore;
    case State::Header3:
        // raw already holds two FFs, so further ones are dropped and the state stays: FF FF FF 01
        // is read as FF FF 01.
        if (byte == 0xFF) // a longer preamble: the last two FFs are the header
            return Result::NeedMore;
        packet_.raw.push_back(byte);
        // FD may be the third header byte of 2.0 or ID 253 in 1.0. The next byte decides: 00 can
        // only be 2.0, as a 1.0 length is at least 2.
        if (acceptV2_ && byte == 0xFD) {
            state_ = State::Reserved;
            return Result::NeedMore;
        }
        if (!acceptV1_) {
            state_ = State::Header1;
            return Result::NeedMore;
        }
        packet_.protocol = Protocol::V1;
        packet_.id = byte;
        state_ = State::Length1;
        return Result::NeedMore;
    case State::Reserved:
        packet_.raw.push_back(byte);
        if (byte == 0x00) {
            packet_.protocol = Protocol::V2;
            state_ = State::Id2;
            return Result::NeedMore;
        }
        if (!acceptV1_) {
            state_ = State::Header1;
            return Result::NeedMore;
        }
        // FF FF FD <len>: a protocol 1.0 packet for ID 253.
        packet_.protocol = Protocol::V1;
        packet_.id = 0xFD;
        return length1(byte);
    case State::Length1:
        packet_.raw.push_back(byte);
        return length1(byte);
    case State::Id2:
        packet_.raw.push_back(byte);
        packet_.id = byte;
        state_ = State::LengthLow2;
        return Result::NeedMore;
    case State::LengthLow2:
        packet_.raw.push_back(byte);
        remaining_ = byte;
        state_ = State::LengthHigh2;
        return Result::NeedMore;
    case State::LengthHigh2: {
        packet_.raw.push_back(byte);
        remaining_ |= static_cast<size_t>(byte) << 8;
        // A status needs instruction, error and two CRC bytes, other packets one byte less. The
        // upper limit keeps a false header in noise from claiming up to 65535 bytes of input.
        const size_t least = kind_ == Kind::Status ? 4 : 3;
        if (remaining_ < least || remaining_ > maxLength_)
            return fail(Result::Malformed);
        state_ = State::Body;
        return Result::NeedMore;
    }
    case State::Body:
        packet_.raw.push_back(byte);
        if (--remaining_ == 0)
            return finish();
        return Result::NeedMore;
    }
    return Result::NeedMore;
}

PacketParser::Result PacketParser::finish()
{
    state_ = State::Header1;
    const std::vector<uint8_t>& raw = packet_.raw;
    const std::span<const uint8_t> all(raw);
    if (packet_.protocol == Protocol::V1) {
        // Covers ID up to the last parameter: of an eight-byte packet, the five bytes after FF FF
        // and before the checksum.
        if (sum1(all.subspan(2, raw.size() - 3)) != raw.back())
            return Result::BadChecksum;
        const uint8_t first = raw[4];
        packet_.instruction = first;
        packet_.error = kind_ == Kind::Status ? first : 0;
        packet_.params.assign(raw.begin() + 5, raw.end() - 1);
        return Result::Packet;
    }
    const size_t n = raw.size();
    const auto crc = static_cast<uint16_t>(raw[n - 2] | raw[n - 1] << 8);
    // Checked before unstuffing, because the CRC was made over the stuffed bytes.
    if (crc16(all.first(n - 2)) != crc)
        return Result::BadChecksum;
    const std::vector<uint8_t> field = unstuff(all.subspan(7, n - 9));
    packet_.instruction = field[0];
    const bool isStatus = field[0] == instruction::Status;
    // A 2.0 packet shows its direction by its instruction byte, so a status met while expecting
    // instructions, or the reverse, is refused. A 1.0 packet carries no such mark, and kind_ alone
    // decides how its first byte is read.
    if (isStatus != (kind_ == Kind::Status) || field.size() < (isStatus ? 2u : 1u))
        return Result::Malformed;
    packet_.error = isStatus ? field[1] : 0;
    packet_.params.assign(field.begin() + (isStatus ? 2 : 1), field.end());
    return Result::Packet;
}

} // namespace virelo::bus
