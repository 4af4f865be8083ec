#pragma once
// What the packet monitor shows of one thing the bus library sent or received: a row decoded
// from a tap record, with the request it answers.
#include "link/BusApi.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tarvik {

// A tap record copied out of the library's call.
struct TTapRecord {
    uint64_t handle = 0;
    uint64_t timeUs = 0;
    uint8_t kind = 0; // VBUS_TAP_*
    uint8_t protocol = 1;
    std::vector<uint8_t> bytes;
};

enum class TPacketDirection : uint8_t { Sent,
                                        Received };
enum class TChecksumState : uint8_t { None,
                                      Good,
                                      Bad };

struct TMonitorRow {
    double timeMs = 0; // since the monitor was made
    TPacketDirection direction = TPacketDirection::Sent;
    uint8_t protocol = 1;
    int id = -1;                        // -1: none could be read
    std::optional<uint8_t> instruction; // a status row: the instruction it answers
    std::string error;                  // status rows: the error bits by name; or what went wrong
    int address = -1;
    int length = -1;
    std::vector<uint8_t> params; // unstuffed; noise and malformed rows: the bytes seen
    TChecksumState checksum = TChecksumState::None;
    std::optional<double> replyMs; // status and time-out rows: since the request went out
};

// "Read", "Sync Write", ... or "0x42" for an instruction without a name.
std::string InstructionName(uint8_t instruction);
// The instructions the filter offers, in their numeric order.
const std::vector<uint8_t>& NamedInstructions();
// Protocol 1.0: the alarm bits by name; protocol 2.0: the error number and the alert bit.
std::string StatusErrorText(uint8_t protocol, uint8_t error);
std::string HexBytes(const std::vector<uint8_t>& bytes);
std::string DirectionText(TPacketDirection direction);
std::string ChecksumText(TChecksumState state);

// Turns records into rows, remembering each port's last request to pair its answers with.
class TPacketDecoder {
public:
    TMonitorRow Decode(const TTapRecord& record);
    void Reset() { requests_.clear(); }

private:
    struct TRequest {
        uint8_t id = 0;
        uint8_t instruction = 0;
        int address = -1;
        int length = -1;
        uint64_t timeUs = 0;
    };
    std::map<uint64_t, TRequest> requests_;
};

} // namespace tarvik
