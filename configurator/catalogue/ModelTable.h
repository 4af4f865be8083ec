#pragma once
// The model table: every device the configurator can identify, keyed by (model number, protocol).
#include "Maps.h"
#include "dxtypes.h"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace tarvik {

constexpr int kDXDeviceInfoCount = 91;

// The one table every part of the program reads; rows point at the shared maps.
const std::array<TDXDeviceInfo, kDXDeviceInfoCount>& DXDeviceInfoTable();
TMemMapName DeviceInfoMapName(int row);

// First row with this model number and protocol, or -1.
int FindDeviceInfoRow(uint16_t modelno, int protocol);
// First row by model name (any case, "ax-12") or model number ("12"); protocol 0 = either.
int FindDeviceInfoRowByModel(std::string_view model, int protocol);

// Makes the row matching the image current (force_modelno != 0 is written into the image
// first). On a match also derives ID, line speed and control mode and updates the
// mode-dependent position items of Items; without one the previous row stays and the result is false.
bool SelectCurrentDevice(TCurrentDevice& device, int protocol, uint16_t force_modelno = 0);

// Zero-fills the image and selects the "Unknown" row of the protocol.
void ClearCurrentDevice(TCurrentDevice& device, int protocol);

struct THeaderIdentity {
    uint16_t modelno = 0;
    uint8_t id = 0;
    uint8_t baudIndex = 0;
    uint32_t baudrate = 0;
    std::string name;
};
// Identifies a device from the first bytes of its control table without selecting it.
// Returns the row index or -1 (outputs untouched). Header bytes past `size` count as 0.
int CheckDeviceByHeader(const uint8_t* header, size_t size, int protocol, THeaderIdentity& out);

// The MX rows' goal and present position items follow the control mode (joint/wheel vs
// multi-turn), in the device's own Items. Only model numbers 29, 310, 320 and 360 are affected.
void UpdateModeDependentItems(TCurrentDevice& device);

} // namespace tarvik
