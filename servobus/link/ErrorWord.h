#pragma once
// The 16-bit error word every library call reports: the device's error byte below, the reasons
// the exchange itself failed above. Every word is built here.
#include "link/BusApi.h"
#include "link/Packet.h"

#include <cstdint>

namespace virelo::bus {

enum class Failure : uint16_t {
    None = 0,
    Timeout = VBUS_ERR_TIMEOUT,
    Checksum = VBUS_ERR_CHECKSUM,
    OtherId = VBUS_ERR_OTHER_ID,
    Malformed = VBUS_ERR_MALFORMED,
    Port = VBUS_ERR_PORT,
    Argument = VBUS_ERR_ARGUMENT,
};

struct ErrorWord {
    uint16_t word = 0;

    static constexpr ErrorWord make(Failure failure, uint8_t deviceError = 0)
    {
        return {static_cast<uint16_t>(static_cast<uint16_t>(failure) | deviceError)};
    }
    static constexpr ErrorWord device(uint8_t deviceError) { return make(Failure::None, deviceError); }
    constexpr ErrorWord operator|(Failure failure) const
    {
        return {static_cast<uint16_t>(word | static_cast<uint16_t>(failure))};
    }

    constexpr bool exchangeFailed() const { return (word & ~VBUS_ERR_DEVICE_MASK) != 0; }
    constexpr uint8_t deviceError() const { return static_cast<uint8_t>(word & VBUS_ERR_DEVICE_MASK); }
    // The call's result: the exchange worked and the device carried out the instruction.
    bool succeeded(Protocol protocol) const { return !exchangeFailed() && !deviceRefused(protocol, deviceError()); }
};

} // namespace virelo::bus
