#pragma once
// The run-time binding of the servo-bus library: "norvan" (protocol 1.0, prefix "NRV_") or
// "telvar" (protocol 2.0, prefix "TLV_"), loaded by name through the ordinary library search
// (lib<name>.so), its operations looked up under the prefix. One library at a time.
#include "link/BusApi.h"

#include <cstdint>
#include <string>

namespace tarvik {

class TBusLibrary {
public:
    TBusLibrary() = default;
    ~TBusLibrary();
    TBusLibrary(const TBusLibrary&) = delete;
    TBusLibrary& operator=(const TBusLibrary&) = delete;

    // True when the file loaded and every operation but Reset was found. A file that loads
    // with an operation missing stays loaded (false) until FreeBusLibrary. A library already
    // loaded is freed first.
    bool LoadBusLibrary(const std::string& baseName, const std::string& prefix);
    void FreeBusLibrary();
    bool BusLibraryLoaded() const { return handle_ != nullptr; }
    // Why the last load failed, for the message that ends the program.
    const std::string& LoadError() const { return error_; }

    // One little-endian 32-bit value through ReadBlockData / WriteBlockData of length 4;
    // 0 when that operation is missing.
    int32_t ReadLongData(uint64_t h, uint8_t id, uint16_t addr, uint32_t* value, uint16_t* err) const;
    int32_t WriteLongData(uint64_t h, uint8_t id, uint16_t addr, uint32_t value, uint16_t* err) const;

    // The packet tap of the loaded library, and of every library loaded later, until set to
    // null; freeing the library removes it first. False when the library has no tap (one
    // built before it); the tap is still kept for the next library.
    bool SetTap(VBUS_PacketTap_fn* tap, void* context);
    bool TapAvailable() const { return SetPacketTap != nullptr; }

    // The operations; null while not loaded or not found (Reset and SetPacketTap are optional).
    VBUS_OpenPort_fn* OpenPort = nullptr;
    VBUS_ClosePort_fn* ClosePort = nullptr;
    VBUS_SetBaudrate_fn* SetBaudrate = nullptr;
    VBUS_SetTimeOutOffset_fn* SetTimeOutOffset = nullptr;
    VBUS_Active_fn* Active = nullptr;
    VBUS_TxPacket_fn* TxPacket = nullptr;
    VBUS_RxPacket_fn* RxPacket = nullptr;
    VBUS_ReadByteData_fn* ReadByteData = nullptr;
    VBUS_WriteByteData_fn* WriteByteData = nullptr;
    VBUS_ReadWordData_fn* ReadWordData = nullptr;
    VBUS_WriteWordData_fn* WriteWordData = nullptr;
    VBUS_ReadBlockData_fn* ReadBlockData = nullptr;
    VBUS_WriteBlockData_fn* WriteBlockData = nullptr;
    VBUS_WriteSyncData_fn* WriteSyncData = nullptr;
    VBUS_Ping_fn* Ping = nullptr;
    VBUS_Ping2_fn* Ping2 = nullptr;
    VBUS_Reset_fn* Reset = nullptr;
    VBUS_SetPacketTap_fn* SetPacketTap = nullptr;

private:
    void clearOperations();

    void* handle_ = nullptr;
    std::string error_;
    VBUS_PacketTap_fn* tap_ = nullptr;
    void* tapContext_ = nullptr;
};

} // namespace tarvik
