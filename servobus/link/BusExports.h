#pragma once
// Defines one library's C functions under its prefix; each forwards to virelo::bus::api.
#include "link/Api.h"

#define VBUS_DEFINE_OPERATIONS(P, PROTOCOL) \
    extern "C" { \
    uint64_t P##OpenPort(const char* port, uint32_t baudrate) \
    { \
        return ::virelo::bus::api::openPort(PROTOCOL, port, baudrate); \
    } \
    int32_t P##ClosePort(uint64_t h) { return ::virelo::bus::api::closePort(h); } \
    int32_t P##SetBaudrate(uint64_t h, uint32_t baudrate) \
    { \
        return ::virelo::bus::api::setBaudrate(h, baudrate); \
    } \
    int32_t P##SetTimeOutOffset(uint64_t h, int32_t ms) { return ::virelo::bus::api::setTimeOutOffset(h, ms); } \
    int32_t P##Active(uint64_t h) { return ::virelo::bus::api::active(h); } \
    int32_t P##TxPacket(uint64_t h, uint8_t id, uint8_t inst, const uint8_t* params, int32_t count, \
                        uint16_t* err) \
    { \
        return ::virelo::bus::api::txPacket(h, id, inst, params, count, err); \
    } \
    int32_t P##RxPacket(uint64_t h, uint8_t* buffer, int32_t size, int32_t* length, int32_t timeout, \
                        uint16_t* err) \
    { \
        return ::virelo::bus::api::rxPacket(h, buffer, size, length, timeout, err); \
    } \
    int32_t P##ReadByteData(uint64_t h, uint8_t id, uint16_t a, uint8_t* v, uint16_t* err) \
    { \
        return ::virelo::bus::api::readByte(h, id, a, v, err); \
    } \
    int32_t P##WriteByteData(uint64_t h, uint8_t id, uint16_t a, uint8_t v, uint16_t* err) \
    { \
        return ::virelo::bus::api::writeByte(h, id, a, v, err); \
    } \
    int32_t P##ReadWordData(uint64_t h, uint8_t id, uint16_t a, uint16_t* v, uint16_t* err) \
    { \
        return ::virelo::bus::api::readWord(h, id, a, v, err); \
    } \
    int32_t P##WriteWordData(uint64_t h, uint8_t id, uint16_t a, uint16_t v, uint16_t* err) \
    { \
        return ::virelo::bus::api::writeWord(h, id, a, v, err); \
    } \
    int32_t P##ReadBlockData(uint64_t h, uint8_t id, uint16_t a, uint8_t* b, int32_t n, uint16_t* err) \
    { \
        return ::virelo::bus::api::readBlock(h, id, a, b, n, err); \
    } \
    int32_t P##WriteBlockData(uint64_t h, uint8_t id, uint16_t a, const uint8_t* b, int32_t n, \
                              uint16_t* err) \
    { \
        return ::virelo::bus::api::writeBlock(h, id, a, b, n, err); \
    } \
    int32_t P##WriteSyncData(uint64_t h, uint16_t a, int32_t itemLength, const uint8_t* records, \
                             int32_t deviceCount, uint16_t* err) \
    { \
        return ::virelo::bus::api::writeSync(h, a, itemLength, records, deviceCount, err); \
    } \
    int32_t P##Ping(uint64_t h, uint8_t id, uint16_t* err) { return ::virelo::bus::api::ping(h, id, err); } \
    int32_t P##Ping2(uint64_t h, int32_t* count, uint8_t* result, uint16_t* err) \
    { \
        return ::virelo::bus::api::ping2(h, count, result, err); \
    } \
    int32_t P##Reset(uint64_t h, uint8_t id, uint16_t* err) { return ::virelo::bus::api::reset(h, id, err); } \
    int32_t P##SetPacketTap(VBUS_PacketTap_fn* tap, void* context) \
    { \
        return ::virelo::bus::api::setPacketTap(tap, context); \
    } \
    }
