/*
 * Runs received bytes through one packet parser and hands each finished packet, good or with a bad
 * checksum, to the devices whose protocol, speed and ID it fits. Their answers come back as
 * replies with delays counted from the request. The parser and the time of the last bytes outlive
 * a call, so a packet may arrive in pieces over several feeds.
 */
#include "bus-sim/BusSim.h"

#include <algorithm>

namespace virelo::bus::sim {

// The tolerance is an integer test: 1000000 against 1001000 gives 1000 * 500 = 500000, which is
// within 1000000. The difference is 64 bits wide because the product can pass 32 bits. A speed of
// 0 matches nothing, not even another 0.
bool speedsMatch(uint32_t device, uint32_t line)
{
    if (device == 0 || line == 0)
        return false;
    const uint64_t diff = device > line ? device - line : line - device;
    return diff * 500 <= device;
}

SimDevice& BusSim::add(SimDevice device)
{
    devices_.push_back(std::move(device));
    return devices_.back();
}

SimDevice* BusSim::find(Protocol protocol, uint8_t id)
{
    for (SimDevice& d : devices_)
        if (d.protocol() == protocol && d.id() == id)
            return &d;
    return nullptr;
}

std::vector<Reply> BusSim::feed(std::span<const uint8_t> bytes, uint32_t lineSpeed, Clock::time_point now)
{
    std::vector<Reply> replies;
    // Silence is measured between calls, not inside one span, and must exceed the gap; exactly
    // packetGap still continues the packet.
    if (parser_.pending() > 0 && now - lastByte_ > options_.packetGap)
        parser_.reset();
    lastByte_ = now;
    for (uint8_t b : bytes) {
        const PacketParser::Result r = parser_.step(b);
        if (r == PacketParser::Result::Packet || r == PacketParser::Result::BadChecksum) {
            ++packets_;
            dispatch(parser_.packet(), r == PacketParser::Result::BadChecksum, lineSpeed, now, replies);
        }
    }
    return replies;
}

void BusSim::dispatch(const Packet& packet, bool checksumFailed, uint32_t lineSpeed, Clock::time_point now,
                      std::vector<Reply>& replies)
{
    using std::chrono::microseconds;
    // One running time for all answers: each device adds to it, so a later answer waits for those
    // before it.
    microseconds at = options_.wireTime ? wireTime(packet.raw.size(), lineSpeed) : microseconds{0};
    // Devices may change ID while handling; walk a snapshot of who is addressed.
    std::vector<SimDevice*> addressed;
    for (SimDevice& d : devices_)
        if (d.protocol() == packet.protocol && speedsMatch(d.baudrate(), lineSpeed) && !d.faults.silent
            && !d.restarting(now)
            && (d.id() == packet.id || packet.id == kBroadcastId))
            addressed.push_back(&d);
    // Broadcast answers go out in ID order.
    std::stable_sort(addressed.begin(), addressed.end(), [](const SimDevice* a, const SimDevice* b) { return a->id() < b->id(); });
    for (SimDevice* d : addressed) {
        // Taken before handling, so a write that changes the ID is still answered under the old
        // one.
        const uint8_t id = d->id();
        std::optional<SimDevice::Answer> answer;
        if (checksumFailed) {
            // A damaged broadcast gets no answer, otherwise all addressed devices would report the
            // same error.
            if (packet.id != kBroadcastId)
                answer = d->checksumError();
        } else {
            answer = d->handle(packet, now);
        }
        if (!answer)
            continue;
        // Counted before the test, so with corruptEvery = 3 answers 3, 6 and 9 are spoilt; 0
        // switches the fault off.
        ++d->answersSent;
        const bool spoilt = d->faults.corruptEvery && d->answersSent % d->faults.corruptEvery == 0;
        const Corruption how = d->faults.corruption;
        // The highest ID wraps to 0, which keeps the false sender a valid device ID.
        const uint8_t sender = spoilt && how == Corruption::OtherId ? static_cast<uint8_t>((id + 1) % (kMaxDeviceId + 1)) : id;
        std::vector<uint8_t> bytes = buildStatus(packet.protocol, sender, answer->error, answer->params);
        if (spoilt)
            spoil(how, bytes);
        if (d->faults.garbageNext) {
            d->faults.garbageNext = false;
            // As long as the answer, with no 0xFF so that no header can be found in it.
            for (size_t i = 0; i < bytes.size(); ++i)
                bytes[i] = static_cast<uint8_t>((0x5A + 37 * i) & 0x7F);
        }
        if (options_.returnDelay)
            at += d->returnDelay();
        if (options_.wireTime)
            at += wireTime(bytes.size(), lineSpeed);
        replies.push_back({std::move(bytes), at});
    }
}

void BusSim::spoil(Corruption how, std::vector<uint8_t>& bytes)
{
    switch (how) {
    case Corruption::BadChecksum:
        bytes.back() ^= 0x5A;
        break;
    case Corruption::Truncated:
        bytes.resize(bytes.size() / 2);
        break;
    case Corruption::GarbageBefore:
        bytes.insert(bytes.begin(), {0x00, 0xFF, 0x7E, 0xFF, 0xFF, 0x13});
        break;
    case Corruption::OtherId: // built with the wrong ID already
        break;
    }
}

} // namespace virelo::bus::sim
