/*
 * Runs one control, already split into words, against a simulated bus and returns the answer as
 * text. Pulling and replugging the port are handled directly, while the verbs that name a device
 * go through a second step. That step checks the words first and enters the simulation only for
 * what needs the device itself: whether it exists, how large its table is, and the change or
 * reading.
 */
#include "bus-sim/BusControl.h"
#include "cli/CommandLine.h"

namespace virelo::bus::sim {

using virelo::cli::ParseNumber;
using virelo::sim::errorAnswer;

namespace {

// "P:ID": protocol 1 or 2, ID 0..253.
std::optional<std::pair<Protocol, uint8_t>> parseDeviceName(std::string_view text)
{
    // The length test comes first so that both characters can be read: "1:" is refused, "2:17"
    // gives V2 and 17.
    if (text.size() < 3 || (text[0] != '1' && text[0] != '2') || text[1] != ':')
        return std::nullopt;
    const auto id = ParseNumber(text.substr(2));
    if (!id || *id > kMaxDeviceId)
        return std::nullopt;
    return std::pair{text[0] == '1' ? Protocol::V1 : Protocol::V2, static_cast<uint8_t>(*id)};
}

// Needs at least one word and a verb that runBusControl() has let through. The last branch below
// takes any verb not named before it as "garbage", so both lists must change together.
std::string deviceControl(PtyBus& bus, virelo::sim::ControlWords words)
{
    const std::string& verb = words[0];
    const bool isSet = verb == "set", isGet = verb == "get";
    // The counts include the verb itself.
    const size_t expected = isSet ? 4 : isGet ? 3
                                              : 2;
    if (words.size() != expected)
        return errorAnswer(isSet ? "usage: set P:ID ADDR VALUE" : isGet ? "usage: get P:ID ADDR"
                                                                        : "usage: " + verb + " P:ID");
    const auto name = parseDeviceName(words[1]);
    if (!name)
        return errorAnswer("\"" + words[1] + "\" is not a device name (P:ID, P 1 or 2)");
    std::optional<int64_t> address, value;
    if (isSet || isGet) {
        address = ParseNumber(words[2]);
        if (!address)
            return errorAnswer("\"" + words[2] + "\" is not an address");
    }
    if (isSet) {
        value = ParseNumber(words[3]);
        if (!value || *value > 0xFF)
            return errorAnswer("\"" + words[3] + "\" is not a byte value");
    }
    return bus.withSim([&](BusSim& sim) -> std::string {
        SimDevice* d = sim.find(name->first, name->second);
        if (!d)
            return errorAnswer("no device " + words[1]);
        // Checked before the address is narrowed or used as an index. The cast makes a negative
        // address huge, so it fails here too; a table of 128 bytes accepts 0 to 127.
        if ((isSet || isGet) && static_cast<uint64_t>(*address) >= d->table().size())
            return errorAnswer("address " + words[2] + " is outside the table (" + std::to_string(d->table().size()) + " bytes)");
        if (isSet) {
            const uint8_t byte = static_cast<uint8_t>(*value);
            d->poke(static_cast<uint16_t>(*address), std::span(&byte, 1));
        } else if (isGet) {
            // The byte is answered in decimal: 0x1F reads "ok 31".
            return "ok " + std::to_string(d->table()[static_cast<size_t>(*address)]);
        } else if (verb == "silence") {
            d->faults.silent = true;
        } else if (verb == "revive") {
            d->faults.silent = false;
        } else if (verb == "refuse") {
            d->faults.refuseNextWrite = true;
        } else {
            d->faults.garbageNext = true;
        }
        return "ok";
    });
}

} // namespace

// The empty list is turned away first because everything after it reads words[0].
std::string runBusControl(PtyBus& bus, virelo::sim::ControlWords words)
{
    if (words.empty())
        return errorAnswer("empty control");
    const std::string& verb = words[0];
    if (verb == "silence" || verb == "revive" || verb == "set" || verb == "get" || verb == "refuse" || verb == "garbage")
        return deviceControl(bus, words);
    if (verb == "unplug" || verb == "replug") {
        if (words.size() != 1)
            return errorAnswer(verb + " takes no arguments");
        if (verb == "unplug")
            return bus.unplug() ? "ok" : errorAnswer("the port is unplugged already");
        std::string error;
        return bus.replug(&error) ? "ok" : errorAnswer(error);
    }
    return errorAnswer("unknown control \"" + verb + "\"");
}

} // namespace virelo::bus::sim
