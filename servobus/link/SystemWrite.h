#pragma once
// The parameter block of the system-write instruction (0x0D). The device firmware checks it
// before it carries out a system write, so it must match what the real firmware expects; the
// configurator sends exactly this block and the simulator accepts nothing else.
#include <array>
#include <cstdint>

namespace virelo::bus {

constexpr std::array<uint8_t, 9> kSystemWriteBlock{0x56, 0x49, 0x52, 0x45, 0x4C, 0x4F, 0x53, 0x59, 0x53};

} // namespace virelo::bus
