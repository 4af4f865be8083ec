/*
 * Pins the packet code to known byte sequences and then feeds it damaged and random input. The
 * builder tests compare CRC, stuffing and whole packets with fixed bytes; the parser tests mostly
 * use those builders to make their streams, so a builder fault can show up in both groups. Parser
 * streams go in one byte at a time through step(), whose last result decides the test, and
 * packet() is read only after a Packet result. Except for the two parsers fed with random bytes,
 * each parser sees a single stream.
 */
#include "link/Packet.h"

#include <gtest/gtest.h>

#include <random>
#include <string_view>

namespace virelo::bus {
namespace {

using Bytes = std::vector<uint8_t>;

TEST(Crc16, MatchesTheCheckValueOfThePolynomial)
{
    // The nine ASCII digits are the customary input for a CRC check value, so the result can be
    // compared with any other implementation of this CRC.
    constexpr std::string_view text = "123456789";
    const Bytes bytes(text.begin(), text.end());
    EXPECT_EQ(crc16(bytes), 0xFEE8);
}

struct GoldenPacket {
    const char* name;
    Bytes built;
    Bytes expected;
};

TEST(Packet, BuildsThePacketsOfThePublicExamples)
{
    const uint8_t readTemperature[] = {0x2B, 0x01};
    const uint8_t goal512[] = {0x74, 0x00, 0x00, 0x02, 0x00, 0x00};
    const uint8_t pingReply[] = {0x06, 0x04, 0x26};
    // The 1.0 sum is the inverted low byte of everything after the header: for the ping 01 + 02 +
    // 01 = 04, inverted FB. The 2.0 length counts instruction, parameters and CRC, plus the error
    // byte in a status packet: 1 + 6 + 2 = 9 for the write, 1 + 1 + 3 + 2 = 7 for the ping status.
    const GoldenPacket rows[] = {
        {"1.0 ping", buildInstruction(Protocol::V1, 1, instruction::Ping, {}), {0xFF, 0xFF, 0x01, 0x02, 0x01, 0xFB}},
        {"1.0 read", buildInstruction(Protocol::V1, 1, instruction::Read, readTemperature), {0xFF, 0xFF, 0x01, 0x04, 0x02, 0x2B, 0x01, 0xCC}},
        {"1.0 status", buildStatus(Protocol::V1, 1, 0, {}), {0xFF, 0xFF, 0x01, 0x02, 0x00, 0xFC}},
        {"2.0 ping", buildInstruction(Protocol::V2, 1, instruction::Ping, {}), {0xFF, 0xFF, 0xFD, 0x00, 0x01, 0x03, 0x00, 0x01, 0x19, 0x4E}},
        {"2.0 write", buildInstruction(Protocol::V2, 1, instruction::Write, goal512), {0xFF, 0xFF, 0xFD, 0x00, 0x01, 0x09, 0x00, 0x03, 0x74, 0x00, 0x00, 0x02, 0x00, 0x00, 0xCA, 0x89}},
        {"2.0 ping status", buildStatus(Protocol::V2, 1, 0, pingReply), {0xFF, 0xFF, 0xFD, 0x00, 0x01, 0x07, 0x00, 0x55, 0x00, 0x06, 0x04, 0x26, 0x65, 0x5D}},
    };
    for (const GoldenPacket& row : rows)
        EXPECT_EQ(row.built, row.expected) << row.name;
}

TEST(Packet, StuffsEveryHeaderPatternInTheParameters)
{
    EXPECT_EQ(stuff(Bytes{0xFF, 0xFF, 0xFD}), (Bytes{0xFF, 0xFF, 0xFD, 0xFD}));
    // The extra FD goes in even when an FD already follows; otherwise the receiver would drop a
    // byte that belongs to the data.
    EXPECT_EQ(stuff(Bytes{0xFF, 0xFF, 0xFD, 0xFD}), (Bytes{0xFF, 0xFF, 0xFD, 0xFD, 0xFD}));
    EXPECT_EQ(stuff(Bytes{0xFF, 0xFD, 0xFF, 0xFF}), (Bytes{0xFF, 0xFD, 0xFF, 0xFF}));
    // The length field counts the stuffed bytes.
    const Bytes params{0x00, 0x00, 0xFF, 0xFF, 0xFD, 0x01};
    const Bytes packet = buildInstruction(Protocol::V2, 3, instruction::Write, params);
    // Byte 5 is the low length byte: 1 instruction + 6 parameters + 1 stuffed FD + 2 CRC bytes =
    // 10.
    EXPECT_EQ(packet[5], 1 + params.size() + 1 + 2);
}

struct ParseRow {
    const char* name;
    bool v1;
    bool v2;
    PacketParser::Kind kind;
    Bytes stream;
    PacketParser::Result last; // result at the last byte
    Bytes params;              // of a parsed packet
    // Compared only for parsed packets, so rows that end in an error leave it out.
    uint8_t id = 0;
};

Bytes concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST(PacketParser, FindsPacketsAndRejectsDamagedOnes)
{
    using K = PacketParser::Kind;
    using R = PacketParser::Result;
    const Bytes stuffedParams{0x10, 0xFF, 0xFF, 0xFD, 0x20};
    Bytes badSum = buildStatus(Protocol::V1, 4, 0, Bytes{1, 2});
    // One flipped bit leaves the framing intact, so only the checksum comparison can reject the
    // packet.
    badSum.back() ^= 0x01;
    Bytes badCrc = buildStatus(Protocol::V2, 4, 0, Bytes{1, 2});
    // The CRC's low byte is the last but one on the wire.
    badCrc[badCrc.size() - 2] ^= 0x80;
    // In the ID 253 row the third byte is FD, as in a 2.0 header, and only the 02 after it, where
    // 2.0 has 00, marks protocol 1.0. The short length is 1, below the minimum of 2; the long one
    // is 65535, above the parser's limit of 4096.
    const ParseRow rows[] = {
        {"garbage before 1.0", true, false, K::Status, concat({{0x00, 0xFF, 0x13, 0xFF}, buildStatus(Protocol::V1, 7, 0, Bytes{9, 8})}), R::Packet, {9, 8}, 7},
        {"long preamble", true, true, K::Instruction, concat({{0xFF}, buildInstruction(Protocol::V1, 2, instruction::Ping, {})}), R::Packet, {}, 2},
        {"2.0 with stuffing", false, true, K::Status, buildStatus(Protocol::V2, 9, 0, stuffedParams), R::Packet,
         stuffedParams, 9},
        {"1.0 to ID 253 beside 2.0", true, true, K::Instruction, buildInstruction(Protocol::V1, 0xFD, instruction::Ping, {}), R::Packet, {}, 0xFD},
        {"bad checksum", true, false, K::Status, badSum, R::BadChecksum, {}},
        {"bad crc", false, true, K::Status, badCrc, R::BadChecksum, {}},
        {"1.0 length too short", true, false, K::Status, {0xFF, 0xFF, 0x01, 0x01}, R::Malformed, {}},
        {"2.0 status where an instruction is due", false, true, K::Instruction, buildStatus(Protocol::V2, 1, 0, {}), R::Malformed, {}},
        {"2.0 length too long", false, true, K::Status, {0xFF, 0xFF, 0xFD, 0x00, 0x01, 0xFF, 0xFF}, R::Malformed, {}},
    };
    for (const ParseRow& row : rows) {
        PacketParser parser(row.kind, row.v1, row.v2, 4096);
        R result = R::NeedMore;
        for (size_t i = 0; i < row.stream.size(); ++i) {
            result = parser.step(row.stream[i]);
            if (i + 1 < row.stream.size()) {
                // A result before the last byte would mean a packet was ended early or noise was
                // taken for one.
                ASSERT_EQ(result, R::NeedMore) << row.name << " at byte " << i;
            }
        }
        EXPECT_EQ(result, row.last) << row.name;
        if (result == R::Packet) {
            EXPECT_EQ(parser.packet().params, row.params) << row.name;
            EXPECT_EQ(parser.packet().id, row.id) << row.name;
        }
    }
}

TEST(PacketParser, ReportsTheErrorByteOfAStatusPacket)
{
    PacketParser parser(PacketParser::Kind::Status, false, true);
    PacketParser::Result r = PacketParser::Result::NeedMore;
    for (uint8_t b : buildStatus(Protocol::V2, 1, error2::DataRange | error2::Alert, {}))
        r = parser.step(b);
    ASSERT_EQ(r, PacketParser::Result::Packet);
    EXPECT_EQ(parser.packet().error, error2::DataRange | error2::Alert);
    EXPECT_TRUE(deviceRefused(Protocol::V2, parser.packet().error));
    // The alert bit alone does not count as a refusal; the number in the low seven bits does. In
    // 1.0 it depends on which bits are set.
    EXPECT_FALSE(deviceRefused(Protocol::V2, error2::Alert));
    EXPECT_FALSE(deviceRefused(Protocol::V1, error1::Overheating | error1::Overload));
    EXPECT_TRUE(deviceRefused(Protocol::V1, error1::Range));
}

TEST(PacketParser, RandomLinesNeverBreakIt)
{
    // Noise rich in header bytes; every packet found must be consistent with its raw bytes.
    std::mt19937 random(7);
    const uint8_t pool[] = {0xFF, 0xFF, 0xFD, 0x00, 0x01, 0x02, 0x03, 0x55, 0xFE, 0x7F};
    PacketParser both(PacketParser::Kind::Instruction, true, true, 512);
    PacketParser status(PacketParser::Kind::Status, false, true, 512);
    int packets = 0;
    for (int i = 0; i < 200000; ++i) {
        // About two draws in three come from the pool, where FF appears twice, so headers turn up
        // often; the rest are arbitrary bytes.
        const uint8_t b = random() % 3 ? pool[random() % sizeof pool] : static_cast<uint8_t>(random());
        for (PacketParser* parser : {&both, &status})
            if (parser->step(b) == PacketParser::Result::Packet) {
                ++packets;
                // Six bytes is a 1.0 packet without parameters, the shortest of either protocol.
                ASSERT_GE(parser->packet().raw.size(), 6u);
                ASSERT_LE(parser->packet().params.size(), parser->packet().raw.size());
            }
    }
    // Without this the test would also pass if no packet were ever found and nothing checked.
    EXPECT_GT(packets, 0);
}

} // namespace
} // namespace virelo::bus
