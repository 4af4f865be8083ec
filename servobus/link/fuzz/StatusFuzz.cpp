// Fuzz target: the packet parser of both ends of the line. Any byte stream, under any choice of
// protocols, packet kind and length limit, gives packets that say what their bytes say: built
// again from its parts, a packet parses to the same parts.
#include <cstdint>
#include <cstdlib>

#include "link/Packet.h"

namespace {

using namespace virelo::bus;

void Check(bool ok)
{
    if (!ok)
        std::abort();
}

void CheckRebuilt(PacketParser::Kind kind, const Packet& packet)
{
    const std::vector<uint8_t> again = kind == PacketParser::Kind::Status
        ? buildStatus(packet.protocol, packet.id, packet.error, packet.params)
        : buildInstruction(packet.protocol, packet.id, packet.instruction, packet.params);
    PacketParser parser(kind, true, true);
    PacketParser::Result result = PacketParser::Result::NeedMore;
    for (uint8_t b : again)
        result = parser.step(b);
    Check(result == PacketParser::Result::Packet);
    const Packet& copy = parser.packet();
    Check(copy.protocol == packet.protocol && copy.id == packet.id && copy.params == packet.params);
    Check(copy.instruction == packet.instruction && copy.error == packet.error);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const auto kind = (data[0] & 1) ? PacketParser::Kind::Status : PacketParser::Kind::Instruction;
    const bool v1 = (data[0] & 2) != 0;
    const bool v2 = (data[0] & 4) != 0 || !v1;
    const size_t maxLength = 8 + size_t{data[1]} * 4;
    PacketParser parser(kind, v1, v2, maxLength);
    for (size_t i = 2; i < size; ++i) {
        const PacketParser::Result result = parser.step(data[i]);
        const Packet& packet = parser.packet();
        if (result == PacketParser::Result::NeedMore) {
            Check(parser.pending() <= i - 1);
            continue;
        }
        if (result != PacketParser::Result::Packet)
            continue;
        Check(packet.protocol == Protocol::V1 ? v1 : v2);
        Check(packet.params.size() < packet.raw.size());
        // A protocol 1.0 packet cannot carry more than its length byte counts.
        if (packet.protocol == Protocol::V1)
            Check(packet.params.size() <= kMaxParams1);
        // The simulator answers what it parsed; the libraries act on it.
        if (packet.protocol == Protocol::V2 || packet.params.size() <= kMaxParams1)
            CheckRebuilt(kind, packet);
    }
    return 0;
}
