/*
 * Turns a device given as text into a DeviceOption and then into a simulated device.
 * parseDeviceOption splits at the colons, checks the fields from left to right and stops at the
 * first bad one, with a message that quotes the whole text. Whether the model can run at the given
 * speed is left to makeDevice, so an option that parses may still yield no device.
 */
#include "bus-sim/DeviceOption.h"

#include "catalogue/ModelTable.h"

#include <algorithm>
#include <charconv>
#include <vector>

namespace virelo::bus::sim {

namespace {

// Keeps empty pieces: "a::b" gives three, and an empty text gives one. The result therefore has at
// least one element, which parseDeviceOption relies on when it reads how[0]. The pieces point into
// the text, which has to outlive them.
std::vector<std::string_view> split(std::string_view text, char sep)
{
    std::vector<std::string_view> parts;
    for (size_t start = 0;;) {
        const size_t end = text.find(sep, start);
        parts.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos)
            return parts;
        start = end + 1;
    }
}

// Accepts a number only if it uses up the whole text and fits T, so "12x", " 12" and an empty
// field all give nullopt.
template <class T>
std::optional<T> number(std::string_view text)
{
    T value{};
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// An empty name means the checksum fault, so "corrupt=3" and "corrupt=3/" do the same.
std::optional<Corruption> corruptionNamed(std::string_view name)
{
    if (name.empty() || name == "checksum")
        return Corruption::BadChecksum;
    if (name == "truncated")
        return Corruption::Truncated;
    if (name == "garbage")
        return Corruption::GarbageBefore;
    if (name == "otherid")
        return Corruption::OtherId;
    return std::nullopt;
}

} // namespace

std::optional<DeviceOption> parseDeviceOption(std::string_view text, std::string* error)
{
    auto fail = [&](const std::string& why) -> std::optional<DeviceOption> {
        if (error)
            *error = "bad device \"" + std::string(text) + "\": " + why;
        return std::nullopt;
    };
    const std::vector<std::string_view> parts = split(text, ':');
    if (parts.size() < 4)
        return fail("expected MODEL:PROTOCOL:ID:SPEED");
    const auto protocol = number<int>(parts[1]);
    if (!protocol || (*protocol != 1 && *protocol != 2))
        return fail("protocol must be 1 or 2");
    DeviceOption option;
    option.row = tarvik::FindDeviceInfoRowByModel(parts[0], *protocol);
    if (option.row < 0)
        return fail("no model \"" + std::string(parts[0]) + "\" under protocol " + std::to_string(*protocol));
    const auto id = number<unsigned>(parts[2]);
    if (!id || *id > kMaxDeviceId)
        return fail("ID must be 0..253");
    option.id = static_cast<uint8_t>(*id);
    const auto speed = number<uint32_t>(parts[3]);
    if (!speed || *speed == 0)
        return fail("speed must be a number of bits per second");
    option.baudrate = *speed;
    // Faults may come in any order, and a later "corrupt=" replaces an earlier one.
    for (size_t i = 4; i < parts.size(); ++i) {
        const std::string_view fault = parts[i];
        if (fault == "silent") {
            option.faults.silent = true;
            continue;
        }
        if (fault.substr(0, 8) != "corrupt=")
            return fail("unknown fault \"" + std::string(fault) + "\"");
        const std::vector<std::string_view> how = split(fault.substr(8), '/');
        const auto every = number<uint32_t>(how[0]);
        const auto kind = corruptionNamed(how.size() > 1 ? how[1] : std::string_view{});
        if (!every || *every == 0 || !kind || how.size() > 2)
            return fail("corrupt=N[/checksum|truncated|garbage|otherid] with N >= 1");
        option.faults.corruptEvery = *every;
        option.faults.corruption = *kind;
    }
    return option;
}

std::optional<SimDevice> makeDevice(const DeviceOption& option, std::string* error)
{
    auto device = SimDevice::create(option.row, option.id, option.baudrate, error);
    // Faults are not part of create; they are copied in once the device exists.
    if (device)
        device->faults = option.faults;
    return device;
}

} // namespace virelo::bus::sim
