#pragma once
// One open servo-bus port of a library: the serial line, its speed and time-out offset, the
// reply allowance, and the exchange of one instruction for one status packet.
#include "link/ErrorWord.h"
#include "link/Packet.h"
#include "serial/SerialPort.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <span>
#include <string>

namespace virelo::bus {

using Clock = std::chrono::steady_clock;

// 8N1: ten bit times per byte.
constexpr int kBitsPerByte = 10;
// The longest return delay a device can be set to (254 x 2 us), rounded up.
constexpr std::chrono::microseconds kReturnDelayAllowance{508};

std::chrono::microseconds wireTime(size_t bytes, uint32_t baudrate);

class BusPort {
public:
    explicit BusPort(Protocol protocol);

    Protocol protocol() const { return protocol_; }
    // A "COM<n>" name goes through the port map; anything else is a device path.
    bool open(const std::string& nameOrPath, uint32_t baudrate);
    void close();
    bool active() const { return port_.isOpen(); }
    bool setBaudrate(uint32_t baudrate);
    uint32_t baudrate() const { return port_.baudRate(); }
    void setTimeOutOffset(std::chrono::milliseconds offset) { offset_ = offset; }

    // Wire time of request and reply at the current speed + return delay + offset.
    std::chrono::microseconds replyAllowance(size_t requestBytes, size_t replyBytes) const;
    // Status packet size on the wire for a parameter count (stuffing aside).
    size_t statusBytes(size_t params) const;

    // Drops stale input, then sends one packet.
    ErrorWord send(std::span<const uint8_t> packet);
    // Waits until the deadline for one status packet; from any ID when id is kAnyId.
    static constexpr int kAnyId = -1;
    ErrorWord receive(Packet& reply, int id, Clock::time_point deadline);
    // Sends one instruction and, unless id is the broadcast ID, receives the reply of `id`
    // carrying replyParams parameter bytes.
    ErrorWord transact(uint8_t id, uint8_t inst, std::span<const uint8_t> params, size_t replyParams,
                       Packet& reply);

    // Serialises the calls of several threads on one handle.
    std::mutex& mutex() { return mutex_; }

    // The handle the packet tap names this port by.
    void setHandle(uint64_t handle) { handle_ = handle; }

private:
    // What the tap is told while receive() works through the input: which bytes it has seen
    // already (bytes looked at again after a failed header) and which belonged to no packet.
    struct TapWatch;
    void tap(uint8_t kind, std::span<const uint8_t> bytes) const;

    // Bytes read, 0 at the deadline, -1 on a port failure.
    long readUntil(uint8_t* buffer, size_t size, Clock::time_point deadline);

    Protocol protocol_;
    SerialPort port_;
    std::chrono::milliseconds offset_{0};
    PacketParser parser_;
    std::deque<uint8_t> input_; // received bytes not parsed yet
    std::mutex mutex_;
    uint64_t handle_ = 0;
    Clock::time_point openedAt_ = Clock::now();
};

} // namespace virelo::bus
