#pragma once
// Packet framing of the servo bus, protocol 1.0 and 2.0, for both ends of the line: the
// libraries build instruction packets and parse status packets, the simulator the reverse.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace virelo::bus {

enum class Protocol : uint8_t { V1 = 1,
                                V2 = 2 };

constexpr uint8_t kBroadcastId = 0xFE;
constexpr uint8_t kMaxDeviceId = 253;

namespace instruction {
constexpr uint8_t Ping = 0x01;
constexpr uint8_t Read = 0x02;
constexpr uint8_t Write = 0x03;
constexpr uint8_t RegWrite = 0x04;
constexpr uint8_t Action = 0x05;
constexpr uint8_t FactoryReset = 0x06;
constexpr uint8_t Reboot = 0x08;
constexpr uint8_t SystemWrite = 0x0D;
constexpr uint8_t Status = 0x55; // protocol 2.0 status packets
constexpr uint8_t SyncWrite = 0x83;
} // namespace instruction

// Protocol 1.0 error bits.
namespace error1 {
constexpr uint8_t InputVoltage = 0x01;
constexpr uint8_t AngleLimit = 0x02;
constexpr uint8_t Overheating = 0x04;
constexpr uint8_t Range = 0x08;
constexpr uint8_t Checksum = 0x10;
constexpr uint8_t Overload = 0x20;
constexpr uint8_t Instruction = 0x40;
} // namespace error1

// Protocol 2.0 error numbers (bits 0-6; bit 7 is the hardware alert).
namespace error2 {
constexpr uint8_t ResultFail = 0x01;
constexpr uint8_t Instruction = 0x02;
constexpr uint8_t Crc = 0x03;
constexpr uint8_t DataRange = 0x04;
constexpr uint8_t DataLength = 0x05;
constexpr uint8_t DataLimit = 0x06;
constexpr uint8_t Access = 0x07;
constexpr uint8_t Alert = 0x80;
} // namespace error2

// Whether the device's error byte says the instruction was not carried out.
bool deviceRefused(Protocol protocol, uint8_t error);

// CRC-16 of protocol 2.0: polynomial 0x8005, initial 0, not reflected.
uint16_t crc16(std::span<const uint8_t> bytes, uint16_t crc = 0);

// Protocol 2.0 byte stuffing of the instruction/parameter field: FF FF FD -> FF FF FD FD.
std::vector<uint8_t> stuff(std::span<const uint8_t> field);

// Bytes on the wire: headers of both protocols, packet overhead and the longest parameter
// field a protocol 1.0 packet can carry (its length byte counts parameters + 2).
constexpr size_t kOverhead1 = 6;  // FF FF id len inst/err ... sum
constexpr size_t kOverhead2 = 10; // FF FF FD 00 id lenL lenH inst ... crcL crcH
constexpr size_t kMaxParams1 = 253;

// An instruction packet (first byte `instruction`) or a status packet (error byte `error`).
std::vector<uint8_t> buildInstruction(Protocol protocol, uint8_t id, uint8_t inst,
                                      std::span<const uint8_t> params);
std::vector<uint8_t> buildStatus(Protocol protocol, uint8_t id, uint8_t error,
                                 std::span<const uint8_t> params);

struct Packet {
    Protocol protocol = Protocol::V1;
    uint8_t id = 0;
    // Instruction packets: the instruction; protocol 2.0 status packets: 0x55; protocol 1.0
    // status packets: the error byte (1.0 cannot tell the two kinds apart on the wire).
    uint8_t instruction = 0;
    uint8_t error = 0; // status packets only
    std::vector<uint8_t> params;
    std::vector<uint8_t> raw; // the packet as received, header included
};

// Finds packets in a byte stream: skips bytes until a header, then collects one packet and
// checks it. Protocols it accepts are chosen at construction (the simulator takes both).
class PacketParser {
public:
    enum class Kind : uint8_t { Instruction,
                                Status };
    enum class Result : uint8_t { NeedMore,
                                  Packet,
                                  BadChecksum,
                                  Malformed };

    PacketParser(Kind kind, bool acceptV1, bool acceptV2, size_t maxLength = 65535);

    // One byte in; Packet/BadChecksum/Malformed end the current packet (packet() holds it).
    Result step(uint8_t byte);
    const Packet& packet() const { return packet_; }
    // Bytes of an unfinished packet collected so far (0 while looking for a header).
    size_t pending() const { return state_ == State::Header1 ? 0 : packet_.raw.size(); }
    void reset();

private:
    enum class State : uint8_t { Header1,
                                 Header2,
                                 Header3,
                                 Reserved,
                                 Id2,
                                 LengthLow2,
                                 LengthHigh2,
                                 Length1,
                                 Body };

    Result length1(uint8_t byte);
    Result finish();
    Result fail(Result result);

    Kind kind_;
    bool acceptV1_;
    bool acceptV2_;
    size_t maxLength_;
    State state_ = State::Header1;
    size_t remaining_ = 0;
    Packet packet_;
};

} // namespace virelo::bus
