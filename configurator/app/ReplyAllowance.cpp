/*
 * Times pings to one device and turns the slowest answer into a timeout offset to offer. Each
 * measured time has the wire time and return delay of PingAllowanceMs taken off, and
 * OfferedTimeOutOffset rounds the largest excess up and adds the margin. The bus's own offset is
 * raised for the pings and set back before the offer is worked out.
 */
#include "ReplyAllowance.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace tarvik {

double PingAllowanceMs(int protocol, uint32_t speed)
{
    // ping and status packet: 6 + 6 bytes under 1.0, 10 + 14 (model number, firmware) under 2.0
    const int bytes = protocol == 2 ? 10 + 14 : 6 + 6;
    constexpr double kLongestReturnDelayMs = 0.508;
    const double wireMs = speed ? bytes * 10 * 1000.0 / speed : 0;
    return wireMs + kLongestReturnDelayMs;
}

int OfferedTimeOutOffset(double worstBeyondMs, int latencyMs)
{
    // The 0.0 absorbs both a negative delay and the -1 of an unknown latency timer; 3.2 ms beyond
    // with a 16 ms timer gives 16 + 2 = 18.
    const double needed = std::max({worstBeyondMs, 0.0, static_cast<double>(latencyMs)});
    return std::clamp(static_cast<int>(std::ceil(needed)) + kMeasureMarginMs, 0, 5000);
}

TReplyMeasurement MeasureReplyDelay(const TBusLibrary& bus, uint64_t h, uint8_t id, int protocol,
                                    uint32_t speed, int restoreOffsetMs, int latencyMs)
{
    using Clock = std::chrono::steady_clock;
    TReplyMeasurement m;
    m.latencyMs = latencyMs;
    m.worstBeyondMs = -PingAllowanceMs(protocol, speed);
    bus.SetTimeOutOffset(h, kMeasureListenMs);
    for (int k = 0; k < kMeasurePings; ++k) {
        uint16_t status = 0;
        const Clock::time_point start = Clock::now();
        const bool answered = bus.Ping(h, id, &status) != 0;
        const double tookMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        if (!answered) {
            // a device that is not there would hold the window for the whole listening time
            if (k == 0)
                break;
            continue;
        }
        ++m.answers;
        m.worstBeyondMs = std::max(m.worstBeyondMs, tookMs - PingAllowanceMs(protocol, speed));
    }
    bus.SetTimeOutOffset(h, restoreOffsetMs);
    m.offeredOffsetMs = OfferedTimeOutOffset(m.worstBeyondMs, latencyMs);
    return m;
}

} // namespace tarvik
