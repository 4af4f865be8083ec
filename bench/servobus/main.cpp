// Throughput of 2-byte and full-table reads through libnorvan/libtelvar against the simulator
// on a pty (simulator delays off), the time 254 silent pings take against their computed reply
// allowances, and both next to a plain loop writing and reading the same bytes on the pty
// (the plain loop sleeps through its whole wait; the libraries watch the last 200 us awake).
#include "norvan/norvan.h"
#include "telvar/telvar.h"

#include "link/BusPort.h"
#include "bus-sim/DeviceOption.h"
#include "bus-sim/PtyBus.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace {

using namespace virelo::bus;
using Seconds = std::chrono::duration<double>;

// Runs the same measurements on two servo libraries through one table of function pointers, so
// both pass through identical code. One measurement compares reads per second with a bare loop on
// the same pty; the other compares the time spent on unanswered pings with the sum of their
// allowances. Each builds its own simulated bus, and the library and the bare loop open its path
// one after the other, never together. The reported figures come from medians of five runs.
struct Lib {
    const char* name;
    Protocol protocol;
    const char* device;
    uint16_t tableLength;
    VBUS_OpenPort_fn* OpenPort;
    VBUS_ClosePort_fn* ClosePort;
    VBUS_SetTimeOutOffset_fn* SetTimeOutOffset;
    VBUS_SetBaudrate_fn* SetBaudrate;
    VBUS_ReadWordData_fn* ReadWordData;
    VBUS_ReadBlockData_fn* ReadBlockData;
    VBUS_Ping_fn* Ping;
};

// The same bytes the library exchanges, with nothing but write, poll and read.
class PlainLine {
public:
    PlainLine(const std::string& path, uint32_t baud)
    {
        fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        // The current settings are fetched first so that fields not set here keep their values.
        // Clearing the input, output and local flags turns off echo, line editing and newline
        // translation, which would alter binary packets. BOTHER lets the speed be given as a plain
        // number instead of a fixed constant.
        termios2 tio{};
        ioctl(fd_, TCGETS2, &tio);
        tio.c_iflag = tio.c_oflag = tio.c_lflag = 0;
        tio.c_cflag = CS8 | CREAD | CLOCAL | BOTHER;
        tio.c_ispeed = tio.c_ospeed = baud;
        ioctl(fd_, TCSETS2, &tio);
    }
    ~PlainLine() { ::close(fd_); }
    // Writes the request, then reads `expect` bytes or waits out the time-out.
    void exchange(const std::vector<uint8_t>& request, size_t expect, std::chrono::microseconds timeout)
    {
        [[maybe_unused]] ssize_t w = ::write(fd_, request.data(), request.size());
        // The deadline is fixed once, after the write, so a reply arriving in pieces does not
        // extend the wait.
        const auto deadline = Clock::now() + timeout;
        size_t got = 0;
        uint8_t buffer[2048];
        while (got < expect) {
            const auto left = deadline - Clock::now();
            // A time-out ends the exchange without telling the caller; for silent pings this is
            // the expected way out.
            if (left <= Clock::duration::zero())
                return;
            const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
            // ppoll takes nanoseconds, where poll would round the wait to whole milliseconds. A
            // remainder of 1.5 ms becomes 0 s and 1500000 ns.
            const timespec t{ns / 1000000000, ns % 1000000000};
            pollfd pfd{fd_, POLLIN, 0};
            if (ppoll(&pfd, 1, &t, nullptr) > 0) {
                // Only the number of bytes matters: each read overwrites the buffer and the
                // content is not checked.
                const ssize_t n = ::read(fd_, buffer, sizeof buffer);
                if (n > 0)
                    got += static_cast<size_t>(n);
            }
        }
    }

private:
    int fd_ = -1;
};

// The median of five runs: the machine may be busy with other work.
template <class F>
double median5(F f)
{
    std::array<double, 5> runs{};
    for (double& r : runs)
        r = f();
    std::sort(runs.begin(), runs.end());
    // Index 2 is the middle of the five sorted values, so one or two disturbed runs do not decide
    // the result.
    return runs[2];
}

// Calls f n times per run and five runs in all, so n = 1000 means 5000 calls. The result is the
// median rate, not the rate over all calls.
template <class F>
double perSecond(int n, F f)
{
    return median5([&] {
        const auto start = Clock::now();
        for (int i = 0; i < n; ++i)
            f();
        return n / Seconds(Clock::now() - start).count();
    });
}

// This must match the real reply length: if it is too large, exchange waits for its time-out even
// after a full reply.
size_t statusSize(Protocol p, size_t params) { return (p == Protocol::V1 ? kOverhead1 : kOverhead2 + 1) + params; }

// V1 carries address and length in one byte each, so both must stay within 255. V2 sends two bytes
// each, low byte first: a length of 300 goes out as 0x2C, 0x01.
std::vector<uint8_t> readRequest(Protocol p, uint8_t id, uint16_t address, uint16_t length)
{
    std::vector<uint8_t> params;
    if (p == Protocol::V1)
        params = {static_cast<uint8_t>(address), static_cast<uint8_t>(length)};
    else
        params = {static_cast<uint8_t>(address), static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(length),
                  static_cast<uint8_t>(length >> 8)};
    return buildInstruction(p, id, instruction::Read, params);
}

void throughput(const Lib& lib)
{
    sim::PtyBus bus({.returnDelay = false, .wireTime = false});
    bus.open();
    auto device = sim::makeDevice(*sim::parseDeviceOption(lib.device));
    // The length is taken before the next statement moves the device into the simulator.
    const uint16_t length = static_cast<uint16_t>(device->table().size());
    bus.withSim([&](sim::BusSim& s) { s.add(std::move(*device)); });
    bus.start();
    constexpr int kRounds = 1000;
    const auto timeout = std::chrono::milliseconds(100);
    double plainWord = 0;
    double plainTable = 0;
    {
        // The block closes this descriptor before the library opens the same path; two readers on
        // one pty would take bytes from each other.
        PlainLine line(bus.devicePath(), 1000000);
        // One exchange before the timing starts, matching the library's untimed first read below.
        line.exchange(readRequest(lib.protocol, 1, 0, 2), statusSize(lib.protocol, 2), timeout);
        plainWord = perSecond(kRounds, [&] {
            // The request is rebuilt on each call, so building the packet is part of the plain
            // loop's time.
            line.exchange(readRequest(lib.protocol, 1, 0, 2), statusSize(lib.protocol, 2), timeout);
        });
        plainTable = perSecond(kRounds, [&] {
            line.exchange(readRequest(lib.protocol, 1, 0, length), statusSize(lib.protocol, length), timeout);
        });
    }
    uint16_t err = 0;
    double word = 0;
    double table = 0;
    {
        const uint64_t h = lib.OpenPort(bus.devicePath().c_str(), 1000000);
        lib.SetTimeOutOffset(h, 100);
        uint16_t value = 0;
        lib.ReadWordData(h, 1, 0, &value, &err); // the simulator notices the open line
        word = perSecond(kRounds, [&] { lib.ReadWordData(h, 1, 0, &value, &err); });
        std::vector<uint8_t> all(length);
        table = perSecond(kRounds, [&] { lib.ReadBlockData(h, 1, 0, all.data(), length, &err); });
        lib.ClosePort(h);
    }
    // Dividing the plain rate by the library's gives the ratio of their times: 10000 /s against
    // 8000 /s prints 1.25, a quarter more time per read.
    std::printf("%-7s 2-byte read      %8.0f /s   plain loop %8.0f /s   library/plain time %.2f\n", lib.name, word,
                plainWord, plainWord / word);
    std::printf("%-7s %4u-byte table  %8.0f /s   plain loop %8.0f /s   library/plain time %.2f\n", lib.name, length,
                table, plainTable, plainTable / table);
}

// No device is added to this bus, so every ping runs into its time-out.
void silentPings(const Lib& lib, uint32_t baud)
{
    sim::PtyBus bus({.returnDelay = false, .wireTime = false});
    bus.open();
    bus.start();
    const uint64_t h = lib.OpenPort(bus.devicePath().c_str(), baud);
    // With no extra offset, the wait can be compared directly with the allowance computed below.
    lib.SetTimeOutOffset(h, 0);
    uint16_t err = 0;
    lib.Ping(h, 0, &err);
    const size_t request = buildInstruction(lib.protocol, 0, instruction::Ping, {}).size();
    const size_t reply = statusSize(lib.protocol, lib.protocol == Protocol::V1 ? 0 : 3);
    // Covers the request and the expected reply at this speed plus a fixed part for the device's
    // return delay, so the slower speeds give longer waits.
    const auto allowance = wireTime(request + reply, baud) + kReturnDelayAllowance;
    const double spent = median5([&] {
        const auto start = Clock::now();
        for (int id = 0; id < 254; ++id)
            lib.Ping(h, static_cast<uint8_t>(id), &err);
        return Seconds(Clock::now() - start).count();
    });
    lib.ClosePort(h);
    // The ideal total for IDs 0 to 253. With an allowance of 2 ms it is 508 ms, and 533.4 ms spent
    // would print a ratio of 1.050.
    const double budget = 254 * Seconds(allowance).count();

    // Opened only after the library has closed its port. Its time-out is the same allowance, so
    // the two ratios differ only by each loop's own overhead.
    PlainLine line(bus.devicePath(), baud);
    const double plain = median5([&] {
        const auto start = Clock::now();
        for (int id = 0; id < 254; ++id)
            line.exchange(buildInstruction(lib.protocol, static_cast<uint8_t>(id), instruction::Ping, {}), reply,
                          allowance);
        return Seconds(Clock::now() - start).count();
    });
    std::printf("%-7s 254 silent pings at %8u bps: %7.1f ms, allowances %7.1f ms, ratio %.3f (plain loop %.3f)\n",
                lib.name, baud, spent * 1000, budget * 1000, spent / budget, plain / budget);
}

} // namespace

int main()
{
    // The fields are filled by position, so the functions must stay in the order Lib declares
    // them, and the protocol must suit the library and the simulated device.
    const Lib norvan{"norvan", Protocol::V1, "AX-12:1:1:1000000", 0, NRV_OpenPort, NRV_ClosePort,
                     NRV_SetTimeOutOffset, NRV_SetBaudrate, NRV_ReadWordData, NRV_ReadBlockData, NRV_Ping};
    const Lib telvar{"telvar", Protocol::V2, "XM430-W350:2:1:1000000", 0, TLV_OpenPort, TLV_ClosePort,
                     TLV_SetTimeOutOffset, TLV_SetBaudrate, TLV_ReadWordData, TLV_ReadBlockData, TLV_Ping};
    for (const Lib* lib : {&norvan, &telvar})
        throughput(*lib);
    // Two libraries at three speeds give six lines, each from a fresh bus.
    for (const Lib* lib : {&norvan, &telvar})
        for (uint32_t baud : {57600u, 1000000u, 3000000u})
            silentPings(*lib, baud);
    return 0;
}
