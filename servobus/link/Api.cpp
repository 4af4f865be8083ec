#include "link/Api.h"

#include "link/Operations.h"
#include "link/Tap.h"

#include <map>
#include <memory>
#include <mutex>

namespace virelo::bus::api {

namespace {

// Handles are numbers, never pointers: a stale or made-up handle finds nothing.
struct Registry {
    // Guards the map and the counter. It is held for lookups and changes only, not during bus
    // traffic.
    std::mutex mutex;
    std::map<uint64_t, std::shared_ptr<BusPort>> ports;
    // Starts at 1 because openPort returns 0 for failure. Numbers are not reused, so an old handle
    // cannot reach a port opened later.
    uint64_t next = 1;
};

Registry& registry()
{
    static Registry r;
    return r;
}

// Returns a shared pointer copied under the lock, so the port object outlives its removal by
// closePort while a call still uses it.
std::shared_ptr<BusPort> find(uint64_t handle)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    const auto it = r.ports.find(handle);
    return it == r.ports.end() ? nullptr : it->second;
}

// The word is stored on success too, and the protocol decides whether it counts as success, so a
// caller should go by the return value and not by err being zero.
int32_t report(uint16_t* err, ErrorWord e, Protocol protocol)
{
    if (err)
        *err = e.word;
    return e.succeeded(protocol) ? 1 : 0;
}

// Runs one operation on the handle's port under its lock; nothing escapes into C callers.
template <class Operation>
int32_t withPort(uint64_t handle, uint16_t* err, Operation operation)
{
    const std::shared_ptr<BusPort> port = find(handle);
    // Without a port there is no protocol to judge by, so V1 stands in for it.
    if (!port)
        return report(err, ErrorWord::make(Failure::Argument), Protocol::V1);
    // Taken after the registry lock is released, so waiting for a busy port does not block
    // lookups. It also keeps two exchanges from mixing on one line.
    std::lock_guard lock(port->mutex());
    ErrorWord e;
    try {
        e = operation(*port);
    } catch (...) {
        e = ErrorWord::make(Failure::Port);
    }
    return report(err, e, port->protocol());
}

constexpr ErrorWord kArgument = ErrorWord::make(Failure::Argument);

// Callers must rule out a negative length first: the cast would turn -1 into a huge size.
template <class T>
std::span<T> span(T* data, int32_t length)
{
    return {data, static_cast<size_t>(length)};
}

} // namespace

uint64_t openPort(Protocol protocol, const char* portName, uint32_t baudrate)
{
    if (!portName || !*portName)
        return 0;
    try {
        auto port = std::make_shared<BusPort>(protocol);
        if (!port->open(portName, baudrate))
            return 0;
        Registry& r = registry();
        std::lock_guard lock(r.mutex);
        const uint64_t handle = r.next++;
        port->setHandle(handle);
        r.ports.emplace(handle, std::move(port));
        return handle;
    } catch (...) {
        return 0;
    }
}

// The handle is removed first, so new calls no longer find it, and then the port's lock is awaited
// to let a running exchange finish before closing. A second close of the same handle returns 0.
int32_t closePort(uint64_t handle)
{
    std::shared_ptr<BusPort> port;
    {
        Registry& r = registry();
        std::lock_guard lock(r.mutex);
        const auto it = r.ports.find(handle);
        if (it == r.ports.end())
            return 0;
        port = std::move(it->second);
        r.ports.erase(it);
    }
    std::lock_guard lock(port->mutex());
    port->close();
    return 1;
}

int32_t setBaudrate(uint64_t handle, uint32_t baudrate)
{
    return withPort(handle, nullptr, [&](BusPort& p) {
        return p.setBaudrate(baudrate) ? ErrorWord{} : ErrorWord::make(Failure::Port);
    });
}

int32_t setTimeOutOffset(uint64_t handle, int32_t milliseconds)
{
    return withPort(handle, nullptr, [&](BusPort& p) {
        // Both ends are allowed: 0 and 10000 pass, -1 and 10001 are refused.
        if (milliseconds < 0 || milliseconds > 10000)
            return kArgument;
        p.setTimeOutOffset(std::chrono::milliseconds(milliseconds));
        return ErrorWord{};
    });
}

// A port is registered only while it is open (opened before, closed after), so the question
// needs no turn on the port: it answers at once while another thread's exchange is under way.
int32_t active(uint64_t handle)
{
    return find(handle) ? 1 : 0;
}

int32_t txPacket(uint64_t handle, uint8_t id, uint8_t inst, const uint8_t* params, int32_t count, uint16_t* err)
{
    return withPort(handle, err, [&](BusPort& p) {
        // A packet without parameters is valid, so null is accepted when count is 0.
        if (count < 0 || (count > 0 && !params))
            return kArgument;
        return bus::txPacket(p, id, inst, span(params, count));
    });
}

int32_t rxPacket(uint64_t handle, uint8_t* buffer, int32_t size, int32_t* length, int32_t timeoutMs, uint16_t* err)
{
    // Cleared before the handle is looked up, so the caller reads 0 even when the handle is
    // unknown.
    if (length)
        *length = 0;
    return withPort(handle, err, [&](BusPort& p) {
        if (!buffer || size <= 0 || !length || timeoutMs < 0)
            return kArgument;
        size_t received = 0;
        // The number of bytes received is handed back whatever the error word says.
        const ErrorWord e = bus::rxPacket(p, span(buffer, size), received, std::chrono::milliseconds(timeoutMs));
        *length = static_cast<int32_t>(received);
        return e;
    });
}

int32_t readBlock(uint64_t handle, uint8_t id, uint16_t address, uint8_t* buffer, int32_t length, uint16_t* err)
{
    return withPort(handle, err, [&](BusPort& p) {
        if (!buffer || length <= 0)
            return kArgument;
        return bus::readBlock(p, id, address, span(buffer, length));
    });
}

int32_t writeBlock(uint64_t handle, uint8_t id, uint16_t address, const uint8_t* data, int32_t length, uint16_t* err)
{
    return withPort(handle, err, [&](BusPort& p) {
        if (!data || length <= 0)
            return kArgument;
        return bus::writeBlock(p, id, address, span(data, length));
    });
}

int32_t readByte(uint64_t handle, uint8_t id, uint16_t address, uint8_t* value, uint16_t* err)
{
    // A null value is refused by readBlock's buffer check.
    return readBlock(handle, id, address, value, 1, err);
}

int32_t writeByte(uint64_t handle, uint8_t id, uint16_t address, uint8_t value, uint16_t* err)
{
    return writeBlock(handle, id, address, &value, 1, err);
}

int32_t readWord(uint64_t handle, uint8_t id, uint16_t address, uint16_t* value, uint16_t* err)
{
    uint8_t bytes[2] = {};
    // A null value is passed on as a null buffer, so the read is refused and the assignment below
    // is not reached.
    const int32_t ok = readBlock(handle, id, address, value ? bytes : nullptr, 2, err);
    // The low byte comes first: 0x34 and 0x12 give 0x1234. After a failure the caller's value
    // stays as it was.
    if (ok)
        *value = static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
    return ok;
}

int32_t writeWord(uint64_t handle, uint8_t id, uint16_t address, uint16_t value, uint16_t* err)
{
    const uint8_t bytes[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
    return writeBlock(handle, id, address, bytes, 2, err);
}

int32_t writeSync(uint64_t handle, uint16_t address, int32_t itemLength, const uint8_t* records,
                  int32_t deviceCount, uint16_t* err)
{
    return withPort(handle, err, [&](BusPort& p) {
        if (!records || itemLength <= 0 || deviceCount <= 0 || deviceCount > kMaxDeviceId + 1)
            return kArgument;
        // Each record is one byte longer than the item: 2-byte items for 3 devices take (2 + 1) *
        // 3 = 9 bytes.
        const auto bytes = static_cast<int32_t>((itemLength + 1) * deviceCount);
        return bus::syncWrite(p, address, static_cast<size_t>(itemLength), span(records, bytes));
    });
}

int32_t ping(uint64_t handle, uint8_t id, uint16_t* err)
{
    return withPort(handle, err, [&](BusPort& p) { return bus::ping(p, id); });
}

int32_t ping2(uint64_t handle, int32_t* count, uint8_t* result, uint16_t* err)
{
    return withPort(handle, err, [&](BusPort& p) {
        // On entry count is the number of devices to look for at most; on return it is the number
        // found.
        if (!count || !result || *count <= 0)
            return kArgument;
        std::vector<PingAnswer> found;
        const ErrorWord e = findDevices(p, static_cast<size_t>(*count), found);
        // Each answer takes 3 bytes, the second starting at offset 3, so result needs room for
        // three times the count passed in. Answers are copied even when the error word reports a
        // failure.
        for (size_t i = 0; i < found.size(); ++i)
            std::copy(found[i].begin(), found[i].end(), result + 3 * i);
        *count = static_cast<int32_t>(found.size());
        return e;
    });
}

int32_t reset(uint64_t handle, uint8_t id, uint16_t* err)
{
    return withPort(handle, err, [&](BusPort& p) { return factoryReset(p, id); });
}

int32_t setPacketTap(VBUS_PacketTap_fn* tap, void* context)
{
    PacketTap::set(tap, context);
    return 1;
}

} // namespace virelo::bus::api
