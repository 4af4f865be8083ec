// servo-sim: a bus of simulated servos and boards behind a pty registered as a COM port.
#include "bus-sim/BusControl.h"
#include "bus-sim/DeviceOption.h"
#include "bus-sim/PtyBus.h"
#include "cli/CommandLine.h"
#include "pty/Control.h"
#include "pty/Pty.h"

#include "serial/PortMap.h"

#include <cstdio>
#include <poll.h>
#include <unistd.h>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace virelo::bus::sim;

// Printed verbatim for --help. Each option listed here except --help has its rule in main below,
// and the start-up lines promised here (COM name, devices, "ready") must keep the order in which
// main prints them.
constexpr const char* kHelp = R"(usage: servo-sim [options] --device MODEL:PROTOCOL:ID:SPEED[:FAULT...] ...

Simulates a servo bus on a pty and enters it in the ports folder as a COM port, so that
the configurator and the norvan/telvar libraries open it like a serial adapter. Runs until
stopped (Ctrl+C, SIGTERM) and then removes its port entry.

  --com N            register as COM<N> (default: the first free number from 200)
  --device OPTION    add a device (repeatable):
                       MODEL     catalogue name (AX-12, XM430-W350, ...) or model number
                       PROTOCOL  1 or 2
                       ID        0..253
                       SPEED     bits per second; must be one of the model's speeds
                       FAULT     silent             never answers
                                 corrupt=N[/KIND]   spoil every N-th answer; KIND is checksum
                                                    (default), truncated, garbage or otherid
  --no-return-delay  answer at once instead of after each device's return delay
  --wire-time        also delay answers by the wire time of request and answer at the
                     line speed, as on a real line
  --help             show this text
  --version          show the version

A device answers only packets of its protocol sent at its own speed. After a reboot, a
factory reset (to the catalogue's factory ID and speed) or a system write it answers, then is
silent for 300 ms while it restarts. The system write takes only the firmware's parameter block
(servobus/link/SystemWrite.h); anything else gets the instruction error. Present values follow
their goals in the device's control mode (position, multi-turn, wheel/velocity, torque), and an
AX-S1's infrared, light and sound readings change over time.
Example: servo-sim --com 200 --device XM430-W350:2:1:57600 --device AX-12:1:5:1000000
Ports folder: $VIRELO_PORTS_DIR, else ~/.config/Virelo/ports.

Standard output: "COM<n> <pty path>", one line per device, then "ready". From then on
servo-sim reads run-time controls on standard input, one per line, and answers each with one
line, "ok" (or "ok <value>") or "error: <reason>". A device is named P:ID (protocol 1 or 2,
decimal ID, e.g. 1:3); numbers are decimal or 0x.. hexadecimal.
  silence P:ID           the device stops answering (as if taken off the bus)
  revive P:ID            it answers again
  set P:ID ADDR VALUE    sets one byte of its control table
  get P:ID ADDR          answers "ok <value>" with the byte's decimal value
  refuse P:ID            its next write or system write is refused (range error; the
                         table is unchanged)
  garbage P:ID           its next answer is garbage bytes
  unplug                 closes the pty and removes the COM entry (a pulled USB adapter)
  replug                 a new pty entered under the same COM name
The end of standard input does not stop servo-sim.
)";

// The value UsageError returns becomes the exit status of main, so callers stop at once by
// returning it.
int usageError(const std::string& text)
{
    return virelo::cli::UsageError("servo-sim", text, "(see servo-sim --help)\n");
}

} // namespace

int main(int argc, char** argv)
{
    BusOptions options;
    std::optional<int> com;
    std::vector<DeviceOption> devices;
    using virelo::cli::Flag;
    using virelo::cli::Value;
    virelo::cli::TRules rules;
    rules.options = {
        Value({"--com"}, virelo::sim::comOption(com), "needs a number from 1 to 255"),
        Value(
            {"--device"}, [&](const std::string& v, std::string& error) {
                const auto option = parseDeviceOption(v, &error);
                if (option)
                    devices.push_back(*option);
                return option.has_value();
            },
            "needs MODEL:PROTOCOL:ID:SPEED"),
        Flag({"--no-return-delay"}, [&] { options.returnDelay = false; }),
        Flag({"--wire-time"}, [&] { options.wireTime = true; }),
    };
    rules.unknown = [](const std::string& a) { return "unknown option \"" + a + "\""; };
    std::string error;
    switch (virelo::cli::Parse(std::vector<std::string>(argv + 1, argv + argc), rules, error)) {
    case virelo::cli::TParse::Help: std::fputs(kHelp, stdout); return 0;
    case virelo::cli::TParse::Version: virelo::cli::PrintVersion("servo-sim"); return 0;
    case virelo::cli::TParse::Error: return usageError(error);
    case virelo::cli::TParse::Run: break;
    }
    if (devices.empty())
        return usageError("no --device given");

    PtyBus bus(options);
    for (const DeviceOption& option : devices) {
        auto device = makeDevice(option, &error);
        if (!device)
            return usageError(error);
        bus.withSim([&](BusSim& sim) { sim.add(std::move(*device)); });
    }
    com = virelo::sim::chooseComNumber(com, 200, &error);
    if (!com)
        return usageError(error);
    if (!bus.open(&error) || !bus.registerComPort(*com, &error)) {
        std::fprintf(stderr, "servo-sim: %s\n", error.c_str());
        return 1;
    }
    const int stopFd = virelo::sim::installStopSignals();

    std::printf("%s %s\n", virelo::comName(*com).c_str(), bus.devicePath().c_str());
    bus.withSim([](BusSim& sim) {
        for (const SimDevice& d : sim.devices())
            std::printf("  ID %3u  %-16s protocol %d  %u bps%s\n", d.id(), d.info().name.c_str(), d.info().protocol,
                        d.baudrate(), d.hasMap() ? "" : "  (no control-table map yet)");
    });
    virelo::sim::printLine("ready");
    bus.start();
    virelo::sim::ControlInput controls(STDIN_FILENO);
    while (!virelo::sim::stopRequested()) {
        pollfd fds[2] = {{stopFd, POLLIN, 0}, {controls.fd(), POLLIN, 0}};
        if (poll(fds, 2, -1) < 0)
            continue;
        if (fds[1].revents)
            controls.readAvailable([&](virelo::sim::ControlWords words) { return runBusControl(bus, words); });
    }
    bus.close();
    return 0;
}
