#include "link/BusPort.h"

#include "link/Tap.h"
#include "serial/PortMap.h"

#include <algorithm>
#include <cerrno>
#include <optional>
#include <poll.h>
#include <unistd.h>

namespace virelo::bus {

using std::chrono::microseconds;

microseconds wireTime(size_t bytes, uint32_t baudrate)
{
    if (baudrate == 0)
        return microseconds{0};
    const uint64_t bits = static_cast<uint64_t>(bytes) * kBitsPerByte;
    return microseconds{(bits * 1000000 + baudrate - 1) / baudrate};
}

BusPort::BusPort(Protocol protocol)
    : protocol_(protocol), parser_(PacketParser::Kind::Status, protocol == Protocol::V1, protocol == Protocol::V2)
{
}

bool BusPort::open(const std::string& nameOrPath, uint32_t baudrate)
{
    if (baudrate == 0)
        return false;
    LineSettings settings;
    settings.baudRate = baudrate;
    if (!port_.open(resolvePortName(nameOrPath), settings))
        return false;
    // Real UARTs answer sooner with it; ptys refuse it, which is harmless.
    port_.setLowLatency(true);
    input_.clear();
    parser_.reset();
    openedAt_ = Clock::now();
    return true;
}

void BusPort::close()
{
    port_.close();
    input_.clear();
    parser_.reset();
}

bool BusPort::setBaudrate(uint32_t baudrate)
{
    return baudrate != 0 && port_.isOpen() && port_.setBaudRate(baudrate);
}

size_t BusPort::statusBytes(size_t params) const
{
    return (protocol_ == Protocol::V1 ? kOverhead1 : kOverhead2 + 1) + params;
}

microseconds BusPort::replyAllowance(size_t requestBytes, size_t replyBytes) const
{
    return wireTime(requestBytes + replyBytes, baudrate()) + kReturnDelayAllowance + offset_;
}

long BusPort::readUntil(uint8_t* buffer, size_t size, Clock::time_point deadline)
{
    // Sleeping overshoots by the timer slack and the wake-up latency (50-200 us), a quarter
    // of a reply allowance at 1 Mbps; the last stretch is watched without sleeping instead.
    constexpr auto kWatch = std::chrono::microseconds(200);
    for (;;) {
        const ssize_t n = ::read(port_.fd(), buffer, size);
        if (n > 0)
            return n;
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return -1;
        const auto left = deadline - Clock::now();
        if (left <= Clock::duration::zero())
            return 0;
        const auto sleep = left > kWatch ? left - kWatch : Clock::duration::zero();
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(sleep).count();
        const timespec wait{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
        pollfd pfd{port_.fd(), POLLIN, 0};
        const int r = ppoll(&pfd, 1, &wait, nullptr);
        if (r < 0 && errno != EINTR)
            return -1;
        // Hang-up or error with nothing to read: the line has gone (adapter unplugged).
        if (r > 0 && (pfd.revents & POLLIN) == 0)
            return -1;
    }
}

ErrorWord BusPort::send(std::span<const uint8_t> packet)
{
    if (!port_.isOpen())
        return ErrorWord::make(Failure::Port);
    port_.purge(true, false);
    input_.clear();
    parser_.reset();
    if (port_.write(packet.data(), packet.size()) != static_cast<long>(packet.size()))
        return ErrorWord::make(Failure::Port);
    tap(VBUS_TAP_SENT, packet);
    return {};
}

void BusPort::tap(uint8_t kind, std::span<const uint8_t> bytes) const
{
    if (!PacketTap::active())
        return;
    PacketTap::report(handle_, protocol_, kind, bytes,
                      std::chrono::duration_cast<microseconds>(Clock::now() - openedAt_));
}

// Bytes looked at again sit at the front of the input; the watch mirrors the parser's open
// packet to tell which bytes the parser dropped.
struct BusPort::TapWatch {
    size_t seenAhead = 0;                       // bytes at the input's front reported before
    std::vector<std::pair<uint8_t, bool>> open; // the parser's open packet, byte and whether new
    std::vector<uint8_t> noise;
    std::vector<uint8_t> incomplete; // the first packet still open at the deadline

    bool take() { return seenAhead > 0 ? (--seenAhead, false) : true; }
    void dropOpen()
    {
        for (const auto& [byte, fresh] : open)
            if (fresh)
                noise.push_back(byte);
        open.clear();
    }
    // After one parser step that needs more: which bytes the parser kept.
    void stepped(uint8_t byte, bool fresh, size_t pending)
    {
        if (pending == 0) {
            open.emplace_back(byte, fresh);
            dropOpen();
        } else if (pending == open.size() + 1) {
            open.emplace_back(byte, fresh);
        } else if (fresh) {
            noise.push_back(byte); // a longer preamble: one 0xFF more than the header
        }
    }
    bool anyFreshOpen() const
    {
        return std::any_of(open.begin(), open.end(), [](const auto& b) { return b.second; });
    }
};

ErrorWord BusPort::receive(Packet& reply, int id, Clock::time_point deadline)
{
    if (!port_.isOpen())
        return ErrorWord::make(Failure::Port);
    // Followed only while a tap listens: otherwise the loop stays as lean as it was.
    std::optional<TapWatch> watch;
    if (PacketTap::active())
        watch.emplace();
    const auto flushNoise = [&] {
        if (watch && !watch->noise.empty()) {
            tap(VBUS_TAP_NOISE, watch->noise);
            watch->noise.clear();
        }
    };
    const auto lookAgain = [&](std::span<const uint8_t> bytes) {
        input_.insert(input_.begin(), bytes.begin(), bytes.end());
        if (watch)
            watch->seenAhead += bytes.size();
    };
    ErrorWord bad;
    bool partial = false;
    for (;;) {
        while (!input_.empty()) {
            const uint8_t byte = input_.front();
            input_.pop_front();
            const bool fresh = watch ? watch->take() : false;
            const PacketParser::Result r = parser_.step(byte);
            if (r == PacketParser::Result::NeedMore) {
                if (watch)
                    watch->stepped(byte, fresh, parser_.pending());
                continue;
            }
            const Packet& packet = parser_.packet();
            if (watch) {
                watch->open.emplace_back(byte, fresh);
                const bool report = r == PacketParser::Result::Packet || watch->anyFreshOpen();
                watch->open.clear();
                flushNoise();
                if (report)
                    tap(r == PacketParser::Result::Packet            ? VBUS_TAP_STATUS
                            : r == PacketParser::Result::BadChecksum ? VBUS_TAP_BAD_CHECKSUM
                                                                     : VBUS_TAP_MALFORMED,
                        packet.raw);
            }
            if (r == PacketParser::Result::Packet) {
                if (id == kAnyId || packet.id == id) {
                    reply = packet;
                    return ErrorWord::device(packet.error);
                }
                // A late answer to an earlier request, or a collision: the addressed device
                // may still answer in time.
                bad = bad | Failure::OtherId;
                continue;
            }
            bad = bad | (r == PacketParser::Result::BadChecksum ? Failure::Checksum : Failure::Malformed);
            // What looked like a header may have been noise in front of the real reply: look
            // again from the byte after it.
            const std::vector<uint8_t> raw = packet.raw;
            lookAgain(std::span(raw).subspan(1));
        }
        uint8_t chunk[1024];
        const long n = readUntil(chunk, sizeof chunk, deadline);
        if (n < 0) {
            flushNoise();
            return ErrorWord::make(Failure::Port);
        }
        if (n == 0) {
            // A packet still open at the deadline may have been noise that swallowed the
            // real reply: look again from the byte after its header.
            if (parser_.pending() > 0) {
                const std::vector<uint8_t> open = parser_.packet().raw;
                parser_.reset();
                partial = true;
                if (watch) {
                    if (watch->incomplete.empty() && watch->anyFreshOpen())
                        watch->incomplete = open;
                    watch->open.clear();
                }
                lookAgain(std::span(open).subspan(1));
                if (!input_.empty())
                    continue;
            }
            flushNoise();
            if (watch)
                tap(VBUS_TAP_TIMEOUT, watch->incomplete);
            ErrorWord e = bad.word ? bad : ErrorWord::make(Failure::Timeout);
            if (partial)
                e = e | Failure::Timeout | Failure::Malformed;
            return e;
        }
        input_.insert(input_.end(), chunk, chunk + n);
    }
}

ErrorWord BusPort::transact(uint8_t id, uint8_t inst, std::span<const uint8_t> params, size_t replyParams,
                            Packet& reply)
{
    const std::vector<uint8_t> packet = buildInstruction(protocol_, id, inst, params);
    if (const ErrorWord e = send(packet); e.exchangeFailed())
        return e;
    // Counted from the hand-over to the line: a thread held up before its write must not spend
    // the device's allowance.
    const Clock::time_point start = Clock::now();
    if (id == kBroadcastId)
        return {};
    return receive(reply, id, start + replyAllowance(packet.size(), statusBytes(replyParams)));
}

} // namespace virelo::bus
