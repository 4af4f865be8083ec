#pragma once
// Measuring the reply allowance: how late a device's answers come beyond what the library
// allows for them before its timeout offset, and the offset to offer for that.
#include "bus/BusLibrary.h"

#include <cstdint>

namespace tarvik {

constexpr int kMeasurePings = 20;
// Added to the worst delay seen: twenty pings rarely meet the worst scheduler wake-up of a
// loaded desktop or a reply held over one more 1 ms USB frame, while every millisecond of
// offset costs 254 ms per speed of an ID-by-ID scan.
constexpr int kMeasureMarginMs = 2;
// The offset the pings are sent with, so that a late answer is still seen and timed.
constexpr int kMeasureListenMs = 500;

// The allowance the library gives a ping before the offset: the wire time of the request and
// its answer (10 bits a byte) and the longest return delay a device can be set to.
double PingAllowanceMs(int protocol, uint32_t speed);

struct TReplyMeasurement {
    int answers = 0;          // of kMeasurePings
    double worstBeyondMs = 0; // the latest answer beyond PingAllowanceMs (negative: within it)
    int latencyMs = -1;       // the adapter's FTDI latency timer, -1 when unknown
    int offeredOffsetMs = 0;
};

// The offset covering the worst delay with the margin, never below a known latency timer.
int OfferedTimeOutOffset(double worstBeyondMs, int latencyMs);

// Pings `id` kMeasurePings times at the line's current speed, then sets `restoreOffsetMs`
// again. The caller holds the bus for the duration.
TReplyMeasurement MeasureReplyDelay(const TBusLibrary& bus, uint64_t h, uint8_t id, int protocol,
                                    uint32_t speed, int restoreOffsetMs, int latencyMs);

} // namespace tarvik
