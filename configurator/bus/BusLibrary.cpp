/*
 * Opens a servo-bus shared object at run time and fills a set of function pointers from its
 * exported names. Callers use those pointers directly; only the 32-bit read and write are put
 * together here, from the block operations. The handle and the pointers live and die together, so
 * a pointer copied out by a caller is stale once the library is freed or another is loaded. The
 * tap is remembered apart from them and is handed to each library that accepts one.
 */
#include "BusLibrary.h"

#include <dlfcn.h>

namespace tarvik {

TBusLibrary::~TBusLibrary() { FreeBusLibrary(); }

// Covers every operation pointer in the class. One added to the header must be added here too, or
// it would still point into the library after dlclose.
void TBusLibrary::clearOperations()
{
    OpenPort = nullptr;
    ClosePort = nullptr;
    SetBaudrate = nullptr;
    SetTimeOutOffset = nullptr;
    Active = nullptr;
    TxPacket = nullptr;
    RxPacket = nullptr;
    ReadByteData = nullptr;
    WriteByteData = nullptr;
    ReadWordData = nullptr;
    WriteWordData = nullptr;
    ReadBlockData = nullptr;
    WriteBlockData = nullptr;
    WriteSyncData = nullptr;
    Ping = nullptr;
    Ping2 = nullptr;
    Reset = nullptr;
    SetPacketTap = nullptr;
}

bool TBusLibrary::LoadBusLibrary(const std::string& baseName, const std::string& prefix)
{
    FreeBusLibrary();
    error_.clear();
    // A bare file name: the loader's ordinary search (run path, LD_LIBRARY_PATH, system).
    const std::string file = "lib" + baseName + ".so";
    // RTLD_NOW makes unresolved functions fail here instead of at their first call; RTLD_LOCAL
    // keeps this library's names from being used to resolve those of libraries loaded later.
    handle_ = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        // dlerror may return null, and a std::string must not be built from that.
        const char* why = dlerror();
        error_ = why ? why : "cannot load " + file;
        return false;
    }
    bool complete = true;
    // Looks up prefix + operation, so "NRV_" and "Ping" give NRV_Ping, and takes the function type
    // from the slot. A missing required name does not stop the search: error_ collects them all,
    // as in "missing: TLV_OpenPort, TLV_ClosePort".
    auto bind = [&]<class Fn>(Fn*& slot, const char* operation, bool required) {
        void* symbol = dlsym(handle_, (prefix + operation).c_str());
        // The C interface stores functions behind object pointers; POSIX guarantees the cast.
        slot = reinterpret_cast<Fn*>(symbol);
        if (!symbol && required) {
            complete = false;
            error_ += (error_.empty() ? "missing: " : ", ") + prefix + operation;
        }
    };
    bind(OpenPort, "OpenPort", true);
    bind(ClosePort, "ClosePort", true);
    bind(SetBaudrate, "SetBaudrate", true);
    bind(SetTimeOutOffset, "SetTimeOutOffset", true);
    bind(Active, "Active", true);
    bind(TxPacket, "TxPacket", true);
    bind(RxPacket, "RxPacket", true);
    bind(ReadByteData, "ReadByteData", true);
    bind(WriteByteData, "WriteByteData", true);
    bind(ReadWordData, "ReadWordData", true);
    bind(WriteWordData, "WriteWordData", true);
    bind(ReadBlockData, "ReadBlockData", true);
    bind(WriteBlockData, "WriteBlockData", true);
    bind(WriteSyncData, "WriteSyncData", true);
    bind(Ping, "Ping", true);
    bind(Ping2, "Ping2", true);
    bind(Reset, "Reset", false);
    bind(SetPacketTap, "SetPacketTap", false);
    // A tap set earlier, even before any library was loaded, takes effect here.
    if (tap_ && SetPacketTap)
        SetPacketTap(tap_, tapContext_);
    return complete;
}

// The order matters: the tap is removed while its function can still be called, then the pointers
// are cleared, then the file is closed. Calling it again with nothing loaded does nothing.
void TBusLibrary::FreeBusLibrary()
{
    // The library may outlive this binding (another loader holds it): it must not call back.
    if (SetPacketTap && tap_)
        SetPacketTap(nullptr, nullptr);
    clearOperations();
    if (handle_)
        dlclose(handle_);
    handle_ = nullptr;
}

bool TBusLibrary::SetTap(VBUS_PacketTap_fn* tap, void* context)
{
    // Stored before the check, so a library without a tap does not lose it for the next one.
    tap_ = tap;
    tapContext_ = tap ? context : nullptr;
    if (!SetPacketTap)
        return false;
    SetPacketTap(tap_, tapContext_);
    return true;
}

int32_t TBusLibrary::ReadLongData(uint64_t h, uint8_t id, uint16_t addr, uint32_t* value, uint16_t* err) const
{
    if (!ReadBlockData || !value)
        return 0;
    uint8_t bytes[4] = {};
    const int32_t ok = ReadBlockData(h, id, addr, bytes, 4, err);
    // *value is written only after a successful read. The bytes are widened before shifting, since
    // a set top bit shifted by 24 would not fit a signed int.
    if (ok)
        *value = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8
            | static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
    return ok;
}

int32_t TBusLibrary::WriteLongData(uint64_t h, uint8_t id, uint16_t addr, uint32_t value, uint16_t* err) const
{
    if (!WriteBlockData)
        return 0;
    // Each cast keeps the low 8 bits, so 5 is sent as 05 00 00 00 whatever the host's byte order.
    const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                              static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    return WriteBlockData(h, id, addr, bytes, 4, err);
}

} // namespace tarvik
