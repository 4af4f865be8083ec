// The quick scan's speeds.
#include "ModelTable.h"
#include "QuickScanSpeeds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace tarvik {
namespace {

TEST(QuickScanSpeeds, TheSettableSpeedsOfEachProtocolFastestFirst)
{
    EXPECT_EQ(QuickScanSpeeds(1), (std::vector<uint32_t>{4500000, 4000000, 3000000, 2000000, 1000000, 500000, 400000, 250000, 200000, 117647, 115200, 57600, 57143, 19231, 9615}));
    EXPECT_EQ(QuickScanSpeeds(2), (std::vector<uint32_t>{10500000, 4500000, 4000000, 3000000, 2000000, 1000000, 115200, 57600, 9600}));
}

TEST(QuickScanSpeeds, EveryModelIsFoundAtItsFactorySpeed)
{
    // a device fresh from the box, or after a factory reset, must not need the full scan
    for (const TDXDeviceInfo& row : DXDeviceInfoTable()) {
        if (row.modelno == 0 || row.FactoryDefault.Baudrate == 0)
            continue;
        const auto& speeds = QuickScanSpeeds(row.protocol);
        const uint32_t factory = row.FactoryDefault.Baudrate;
        const bool reached = std::any_of(speeds.begin(), speeds.end(), [factory](uint32_t s) {
            return std::abs(static_cast<double>(s) - factory) <= factory * 0.002;
        });
        EXPECT_TRUE(reached) << row.name << " (protocol " << row.protocol << ") at " << factory;
    }
}

} // namespace
} // namespace tarvik
