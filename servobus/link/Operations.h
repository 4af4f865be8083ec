#pragma once
// The bus operations of the libraries, on one open port: reads and writes of any length,
// pings, device search, factory reset and raw packets.
#include "link/BusPort.h"

#include <array>
#include <chrono>
#include <span>
#include <vector>

namespace virelo::bus {

// One answer of a device search: ID, model number low, model number high.
using PingAnswer = std::array<uint8_t, 3>;

ErrorWord ping(BusPort& port, uint8_t id, uint16_t* modelNumber = nullptr);
ErrorWord readBlock(BusPort& port, uint8_t id, uint16_t address, std::span<uint8_t> out);
ErrorWord writeBlock(BusPort& port, uint8_t id, uint16_t address, std::span<const uint8_t> data);
// records: per device its ID followed by itemLength bytes.
ErrorWord syncWrite(BusPort& port, uint16_t address, size_t itemLength, std::span<const uint8_t> records);
// Protocol 2.0: one broadcast ping; protocol 1.0: a ping of every ID. Stops when room is full.
ErrorWord findDevices(BusPort& port, size_t room, std::vector<PingAnswer>& found);
ErrorWord factoryReset(BusPort& port, uint8_t id);
ErrorWord txPacket(BusPort& port, uint8_t id, uint8_t inst, std::span<const uint8_t> params);
ErrorWord rxPacket(BusPort& port, std::span<uint8_t> buffer, size_t& length, std::chrono::milliseconds timeout);

} // namespace virelo::bus
