/*
 * Turns bus operations into packets and folds the outcome of the exchanges into one ErrorWord.
 * Arguments are checked first, so a call that the port's protocol cannot express fails with
 * Failure::Argument before a byte is sent. Most operations go through BusPort::transact, which
 * also fetches the reply. The protocol 2.0 search and the raw packet pair use send() and receive()
 * separately, because there one request may have several answers or the caller decides when to
 * read. Nothing is kept here between calls.
 */
#include "link/Operations.h"

#include <algorithm>

namespace virelo::bus {

namespace {

// Data bytes one read or write packet carries: protocol 1.0 by its length byte (minus the
// address byte for writes), protocol 2.0 by what devices buffer.
constexpr size_t kChunk2 = 1024;

size_t readChunk(Protocol p) { return p == Protocol::V1 ? kMaxParams1 : kChunk2; }
size_t writeChunk(Protocol p) { return p == Protocol::V1 ? kMaxParams1 - 1 : kChunk2; }

// Protocol 1.0 addresses are one byte: the whole range must fit below 256.
bool addressRangeFits(Protocol p, uint16_t address, size_t length)
{
    // length is a size_t, so the sum does not wrap at 16 bits. In protocol 1.0 address 255 with
    // one byte gives 256 and passes; with two bytes it gives 257 and fails.
    return p == Protocol::V2 ? address + length <= 0x10000 : address + length <= 0x100;
}

// Low byte first. Protocol 1.0 drops everything above the low byte, so callers must have checked
// the range.
void appendField(Protocol p, std::vector<uint8_t>& out, size_t value)
{
    out.push_back(static_cast<uint8_t>(value));
    if (p == Protocol::V2)
        out.push_back(static_cast<uint8_t>(value >> 8));
}

constexpr ErrorWord kArgument = ErrorWord::make(Failure::Argument);

// A refused instruction may come back with fewer parameters, so the count matters only when the
// device carried the instruction out. Protocol 1.0 error bits that are not a refusal do not excuse
// a wrong count.
ErrorWord expectParams(ErrorWord e, const Packet& reply, size_t count)
{
    if (e.exchangeFailed() || reply.params.size() == count || deviceRefused(reply.protocol, e.deviceError()))
        return e;
    return e | Failure::Malformed;
}

} // namespace

ErrorWord ping(BusPort& port, uint8_t id, uint16_t* modelNumber)
{
    if (id > kMaxDeviceId)
        return kArgument;
    const size_t replyParams = port.protocol() == Protocol::V2 ? 3 : 0;
    Packet reply;
    const ErrorWord e = expectParams(port.transact(id, instruction::Ping, {}, replyParams, reply), reply, replyParams);
    // A device that refused the ping may answer without the model number.
    if (modelNumber && !e.exchangeFailed() && replyParams == 3 && reply.params.size() == replyParams)
        *modelNumber = static_cast<uint16_t>(reply.params[0] | reply.params[1] << 8);
    return e;
}

ErrorWord readBlock(BusPort& port, uint8_t id, uint16_t address, std::span<uint8_t> out)
{
    const Protocol p = port.protocol();
    if (id > kMaxDeviceId || out.empty() || !addressRangeFits(p, address, out.size()))
        return kArgument;
    ErrorWord e;
    // 2500 bytes in protocol 2.0 are read as 1024, 1024 and 452, each from address + done. The
    // first failure ends the loop: chunks already copied stay in out, the rest of it is untouched.
    for (size_t done = 0; done < out.size();) {
        const size_t n = std::min(readChunk(p), out.size() - done);
        std::vector<uint8_t> params;
        appendField(p, params, address + done);
        appendField(p, params, n);
        Packet reply;
        e = expectParams(port.transact(id, instruction::Read, params, n, reply), reply, n);
        if (!e.succeeded(p))
            return e;
        std::copy(reply.params.begin(), reply.params.end(), out.begin() + static_cast<std::ptrdiff_t>(done));
        done += n;
    }
    return e;
}

ErrorWord writeBlock(BusPort& port, uint8_t id, uint16_t address, std::span<const uint8_t> data)
{
    const Protocol p = port.protocol();
    // Unlike a read, a write may go to the broadcast ID, as it brings no data back. If a later
    // chunk fails, the earlier ones stay written.
    if (id > kBroadcastId || data.empty() || !addressRangeFits(p, address, data.size()))
        return kArgument;
    ErrorWord e;
    for (size_t done = 0; done < data.size();) {
        const size_t n = std::min(writeChunk(p), data.size() - done);
        std::vector<uint8_t> params;
        appendField(p, params, address + done);
        params.insert(params.end(), data.begin() + static_cast<std::ptrdiff_t>(done),
                      data.begin() + static_cast<std::ptrdiff_t>(done + n));
        Packet reply;
        e = expectParams(port.transact(id, instruction::Write, params, 0, reply), reply, 0);
        if (!e.succeeded(p))
            return e;
        done += n;
    }
    return e;
}

ErrorWord syncWrite(BusPort& port, uint16_t address, size_t itemLength, std::span<const uint8_t> records)
{
    const Protocol p = port.protocol();
    const size_t headerBytes = p == Protocol::V1 ? 2 : 4;
    // Records must divide evenly: with itemLength 2, 6 bytes are two records of 3. The whole write
    // must fit one packet and is not split.
    if (itemLength == 0 || records.empty() || records.size() % (itemLength + 1) != 0
        || !addressRangeFits(p, address, itemLength)
        || (p == Protocol::V1 && (itemLength > 0xFF || headerBytes + records.size() > kMaxParams1))
        || headerBytes + records.size() > kChunk2)
        return kArgument;
    std::vector<uint8_t> params;
    appendField(p, params, address);
    appendField(p, params, itemLength);
    params.insert(params.end(), records.begin(), records.end());
    Packet none;
    return port.transact(kBroadcastId, instruction::SyncWrite, params, 0, none);
}

ErrorWord findDevices(BusPort& port, size_t room, std::vector<PingAnswer>& found)
{
    found.clear();
    if (room == 0)
        return kArgument;
    ErrorWord last = ErrorWord::make(Failure::Timeout);
    if (port.protocol() == Protocol::V1) {
        // A device whose answer carries an error bit still counts as found, since only a failed
        // exchange rules an ID out.
        for (unsigned id = 0; id <= kMaxDeviceId && found.size() < room; ++id) {
            last = ping(port, static_cast<uint8_t>(id));
            if (!last.exchangeFailed())
                found.push_back({static_cast<uint8_t>(id), 0, 0});
        }
        return found.empty() ? last : ErrorWord{};
    }
    // Devices answer one after another in ID order; give every possible ID its slot.
    const std::vector<uint8_t> request = buildInstruction(Protocol::V2, kBroadcastId, instruction::Ping, {});
    if (const ErrorWord e = port.send(request); e.exchangeFailed())
        return e;
    const Clock::time_point start = Clock::now();
    const auto slot = wireTime(port.statusBytes(3), port.baudrate()) + kReturnDelayAllowance;
    // The deadline is fixed once for the whole search: the allowance for the request, then a slot
    // for each ID from 0 to kMaxDeviceId.
    const Clock::time_point deadline = start + port.replyAllowance(request.size(), 0) + slot * (kMaxDeviceId + 1);
    ErrorWord bad;
    while (found.size() < room) {
        Packet reply;
        const ErrorWord e = port.receive(reply, BusPort::kAnyId, deadline);
        if (e.exchangeFailed()) {
            // receive() returns at the deadline; it reports corrupt answers seen meanwhile.
            if ((e.word & ~VBUS_ERR_TIMEOUT) != 0)
                bad = e;
            break;
        }
        if (reply.params.size() != 3 || reply.id > kMaxDeviceId) {
            bad = ErrorWord::make(Failure::Malformed);
            continue;
        }
        // Two answers with the same ID would otherwise be listed twice and use up room.
        const bool seen = std::any_of(found.begin(), found.end(), [&](const PingAnswer& a) { return a[0] == reply.id; });
        if (!seen)
            found.push_back({reply.id, reply.params[0], reply.params[1]});
    }
    // One good answer outweighs spoilt ones; bad is reported only if nothing was found.
    if (!found.empty())
        return {};
    return bad.word ? bad : ErrorWord::make(Failure::Timeout);
}

ErrorWord factoryReset(BusPort& port, uint8_t id)
{
    if (id > kBroadcastId)
        return kArgument;
    // Protocol 2.0 asks what to keep: 0xFF resets everything, ID and speed included.
    const uint8_t all[] = {0xFF};
    // Stays empty for protocol 1.0. A span does not own its bytes, so the array it may point to is
    // declared in the same scope and outlives the exchange.
    std::span<const uint8_t> params;
    if (port.protocol() == Protocol::V2)
        params = all;
    Packet reply;
    return expectParams(port.transact(id, instruction::FactoryReset, params, 0, reply), reply, 0);
}

ErrorWord txPacket(BusPort& port, uint8_t id, uint8_t inst, std::span<const uint8_t> params)
{
    if (port.protocol() == Protocol::V1 && params.size() > kMaxParams1)
        return kArgument;
    if (params.size() > 0xFFF0)
        return kArgument;
    return port.send(buildInstruction(port.protocol(), id, inst, params));
}

ErrorWord rxPacket(BusPort& port, std::span<uint8_t> buffer, size_t& length, std::chrono::milliseconds timeout)
{
    length = 0;
    Packet reply;
    const ErrorWord e = port.receive(reply, BusPort::kAnyId, Clock::now() + timeout);
    if (e.exchangeFailed())
        return e;
    // Nothing is copied in part: the buffer is left alone and length stays 0.
    if (reply.raw.size() > buffer.size())
        return e | Failure::Argument;
    std::copy(reply.raw.begin(), reply.raw.end(), buffer.begin());
    length = reply.raw.size();
    return e;
}

} // namespace virelo::bus
