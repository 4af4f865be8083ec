#pragma once
// The operations behind each library's C functions: handles, argument checks and
// the error word. BusExports.h turns them into one library's exported symbols.
#include "link/BusApi.h"
#include "link/Packet.h"

namespace virelo::bus::api {

uint64_t openPort(Protocol protocol, const char* port, uint32_t baudrate);
int32_t closePort(uint64_t handle);
int32_t setBaudrate(uint64_t handle, uint32_t baudrate);
int32_t setTimeOutOffset(uint64_t handle, int32_t milliseconds);
int32_t active(uint64_t handle);
int32_t txPacket(uint64_t handle, uint8_t id, uint8_t inst, const uint8_t* params, int32_t count, uint16_t* err);
int32_t rxPacket(uint64_t handle, uint8_t* buffer, int32_t size, int32_t* length, int32_t timeoutMs, uint16_t* err);
int32_t readByte(uint64_t handle, uint8_t id, uint16_t address, uint8_t* value, uint16_t* err);
int32_t writeByte(uint64_t handle, uint8_t id, uint16_t address, uint8_t value, uint16_t* err);
int32_t readWord(uint64_t handle, uint8_t id, uint16_t address, uint16_t* value, uint16_t* err);
int32_t writeWord(uint64_t handle, uint8_t id, uint16_t address, uint16_t value, uint16_t* err);
int32_t readBlock(uint64_t handle, uint8_t id, uint16_t address, uint8_t* buffer, int32_t length, uint16_t* err);
int32_t writeBlock(uint64_t handle, uint8_t id, uint16_t address, const uint8_t* data, int32_t length, uint16_t* err);
int32_t writeSync(uint64_t handle, uint16_t address, int32_t itemLength, const uint8_t* records,
                  int32_t deviceCount, uint16_t* err);
int32_t ping(uint64_t handle, uint8_t id, uint16_t* err);
int32_t ping2(uint64_t handle, int32_t* count, uint8_t* result, uint16_t* err);
int32_t reset(uint64_t handle, uint8_t id, uint16_t* err);
int32_t setPacketTap(VBUS_PacketTap_fn* tap, void* context);

} // namespace virelo::bus::api
