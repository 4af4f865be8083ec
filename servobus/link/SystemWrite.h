#pragma once
// The parameter block of the system-write instruction (0x0D). The device's firmware checks it
// before it carries out a system write and refuses anything else with the instruction error.
// The configurator sends it and the bus simulator accepts exactly it, so both take it from here.
// The value must match the real firmware's; it is not published, and this is the project's
// own value until it is known.
#include <array>
#include <cstdint>

namespace virelo::bus {

inline constexpr std::array<uint8_t, 9> kSystemWriteBlock = {0x56, 0x49, 0x52, 0x45, 0x4C, 0x4F, 0x53, 0x57, 0x01};

} // namespace virelo::bus
