#pragma once
// Record and enumeration types of the device catalogue: model rows, control-table map entries
// and the in-memory image of one device's control table.
#include <array>
#include <bitset>
#include <cstdint>
#include <string>
#include <vector>

namespace tarvik {

enum TDXCtrlMode : uint8_t { mdnone,
                             mdJoint,
                             mdWheel,
                             mdMultiTurn,
                             mdTorque,
                             mJointEx,
                             mJointEx2,
                             mdPWM };

enum TDXCtrlModeType : uint8_t {
    cmdTypeNONE,
    cmdTypeDX,
    cmdTypeRX,
    cmdTypeEX,
    cmdTypeAX,
    cmdTypeMX28,
    cmdTypeMX64,
    cmdTypeMX106,
    cmdTypeXL320,
    cmdTypeX,
    cmdTypePRO
};

enum TDXBaudrateType : uint8_t { bdTypeDX,
                                 bdTypeMX,
                                 bdTypeX,
                                 bdTypePRO };

enum TEditStype : uint8_t { edUint,
                            edSint,
                            edHex,
                            edFloat32,
                            edSInt11,
                            edList };

enum TItemsDest : uint8_t { dsROM,
                            dsEEP,
                            dsRAM };

using TSomeBytes = uint8_t;
using TSetConcrete = std::bitset<256>;

struct TMaxMin {
    int32_t max = 0;
    int32_t min = 0;
    double EUConvGain = 0;
    std::array<uint16_t, 4> ApplyAddress{};
};

struct TFactoryDefault {
    uint8_t ID = 0;
    uint32_t Baudrate = 0;
    TMaxMin GoalPosition;
    TMaxMin GoalPositionEx1;
    TMaxMin GoalPositionEx2;
    TMaxMin MovingSpeed;
    TMaxMin MovingSpeedEx;
    TMaxMin GoalTorque;
    TMaxMin GoalVelocity;
};

// Captions hold up to 41 and formats up to 21 UTF-16 characters; kept as UTF-8 here.
constexpr int kCaptionChars = 41;
constexpr int kDispFormatChars = 21;

struct TMemMapInfo {
    std::string Caption;
    bool nonsense = false;
    int16_t realrow = 0;
    int16_t MargeNext = 0;
    int16_t ArraySize = 0;
    std::string MargeCaption;
    TItemsDest ItemsDest = dsROM;
    int64_t MinValue = 0;
    int64_t MaxValue = 0;
    TSetConcrete SetConcrete;
    TEditStype EditType = edUint;
    const std::string* DataList = nullptr; // LF-separated value names, edList only
    int32_t EUConvOffset = 0;
    double EUConvGain = 0;
    std::string EUDispFormat;
};

// The catalogue's maps are never written: a device's own copy carries what changes.
using PMemMapInfoArray = const TMemMapInfo*;

struct TDXDeviceInfo {
    uint16_t modelno = 0;
    std::string name;
    int32_t protocol = 0;
    TFactoryDefault FactoryDefault;
    uint16_t address_id = 0;
    uint16_t address_baudrate = 0;
    TDXBaudrateType DXBaudrateType = bdTypeDX;
    TDXCtrlModeType CtrlModeType = cmdTypeNONE;
    PMemMapInfoArray MemMapInfo = nullptr;
    int32_t MemMapInfoLength = 0;
};

// One device's control table, addresses 0..10240, with the typed views that sit at fixed
// addresses of the device format. Multi-byte values are little-endian.
struct TDXAXRXMemoryMap {
    static constexpr int kSize = 10241;
    std::array<uint8_t, kSize> Byte{};

    uint16_t u16(int address) const { return static_cast<uint16_t>(Byte[address] | Byte[address + 1] << 8); }
    uint32_t u32(int address) const
    {
        return static_cast<uint32_t>(u16(address)) | static_cast<uint32_t>(u16(address + 2)) << 16;
    }
    void setU16(int address, uint16_t v)
    {
        Byte[address] = static_cast<uint8_t>(v);
        Byte[address + 1] = static_cast<uint8_t>(v >> 8);
    }

    // protocol 1.0, classic servos
    uint16_t protocol1_ModelNumber() const { return u16(0); }
    uint8_t protocol1_VersionOfFirmware() const { return Byte[2]; }
    uint8_t protocol1_ID() const { return Byte[3]; }
    uint8_t protocol1_Baudrate() const { return Byte[4]; }
    // protocol 1.0, X-series layout
    uint16_t protocol1_XM_ModelNumber() const { return u16(0); }
    uint32_t protocol1_XM_ModelInformation() const { return u32(2); }
    uint8_t protocol1_XM_VersionOfFirmware() const { return Byte[6]; }
    uint8_t protocol1_XM_ID() const { return Byte[7]; }
    uint8_t protocol1_XM_Baudrate() const { return Byte[8]; }
    // protocol 2.0
    uint16_t protocol2_ModelNumber() const { return u16(0); }
    uint32_t protocol2_ModelInformation() const { return u32(2); }
    uint8_t protocol2_VersionOfFirmware() const { return Byte[6]; }
    uint8_t protocol2_ID() const { return Byte[7]; }
    uint8_t protocol2_Baudrate() const { return Byte[8]; }
    // protocol 2.0, XL-320 layout
    uint16_t protocol2_XL_ModelNumber() const { return u16(0); }
    uint8_t protocol2_XL_VersionOfFirmware() const { return Byte[2]; }
    uint8_t protocol2_XL_ID() const { return Byte[3]; }
    uint8_t protocol2_XL_Baudrate() const { return Byte[4]; }
};
using PDXAXRXMemoryMap = TDXAXRXMemoryMap*;

// The device being shown: its image, a copy of its catalogue row and what was derived from both.
struct TCurrentDevice {
    uint8_t ID = 0;
    uint32_t Baudrate = 0;
    TDXAXRXMemoryMap CtrlTable;
    TDXDeviceInfo DeviceInfo;
    TDXCtrlMode DXCtrlMode = mdnone;
    // The row's map as this device uses it: the limits its control mode sets and the grid rows
    // (realrow) live here, so the shared catalogue stays read-only for every thread.
    std::vector<TMemMapInfo> Items;
};

} // namespace tarvik
