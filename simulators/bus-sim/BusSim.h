#pragma once
// The simulated bus: devices of both protocols on one line. Bytes from the line go in with the
// line speed they were sent at; the status packets to send come out with their delays. Owns
// no port and no thread (PtyBus runs it on a pty).
#include "link/Packet.h"
#include "bus-sim/SimDevice.h"

#include <chrono>
#include <span>
#include <vector>

namespace virelo::bus::sim {

struct BusOptions {
    bool returnDelay = true; // answer after the device's return delay
    bool wireTime = false;   // also wait the wire time of request and answer at the line speed
    // Silence after which a half-received packet is dropped, as devices do.
    std::chrono::milliseconds packetGap{20};
};

struct Reply {
    std::vector<uint8_t> bytes;
    std::chrono::microseconds delay{0}; // after the request's last byte
};

// Devices understand a line speed within 0.2 % of their own; the neighbouring speeds of the
// protocol 1.0 table are at least 0.39 % apart.
bool speedsMatch(uint32_t device, uint32_t line);

class BusSim {
public:
    explicit BusSim(BusOptions options = {})
        : options_(options) {}

    // The reference stays valid until the next add.
    SimDevice& add(SimDevice device);
    std::vector<SimDevice>& devices() { return devices_; }
    // The first device of this protocol with this ID, or nullptr.
    SimDevice* find(Protocol protocol, uint8_t id);

    std::vector<Reply> feed(std::span<const uint8_t> bytes, uint32_t lineSpeed, Clock::time_point now);

    BusOptions& options() { return options_; }
    uint64_t packets() const { return packets_; }

private:
    void dispatch(const Packet& packet, bool checksumFailed, uint32_t lineSpeed, Clock::time_point now,
                  std::vector<Reply>& replies);
    static void spoil(Corruption how, std::vector<uint8_t>& bytes);

    BusOptions options_;
    std::vector<SimDevice> devices_;
    PacketParser parser_{PacketParser::Kind::Instruction, true, true};
    Clock::time_point lastByte_{};
    uint64_t packets_ = 0;
};

} // namespace virelo::bus::sim
