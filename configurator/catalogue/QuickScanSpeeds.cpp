#include "QuickScanSpeeds.h"

#include "Decode.h"
#include "ModelTable.h"

#include <algorithm>
#include <set>

namespace tarvik {

namespace {

// The indices the makers' tables name for the divided-speed settings: 2M, 1M, 500k, 400k,
// 250k, 200k, 117647, 57143, 19231 and 9615 bps; the MX family adds its fixed 2.25M, 2.5M, 3M.
constexpr int kListedDividedIndices[] = {0, 1, 3, 4, 7, 9, 16, 34, 103, 207};
constexpr int kListedMXIndices[] = {250, 251, 252};
// Speeds closer than this reach the same devices (9615 and 9600 bps): pinging both would
// only cost a second pass at the slowest speeds.
constexpr double kSameSpeed = 0.002;

bool listed(TDXBaudrateType type, int index)
{
    auto in = [index](const auto& indices) { return std::find(std::begin(indices), std::end(indices), index) != std::end(indices); };
    switch (type) {
    case bdTypeDX: return in(kListedDividedIndices);
    case bdTypeMX: return in(kListedDividedIndices) || in(kListedMXIndices);
    case bdTypeX:
    case bdTypePRO: return true;
    }
    return false;
}

bool settable(const TMemMapInfo& item, int index)
{
    if (index < item.MinValue || index > item.MaxValue)
        return false;
    return item.SetConcrete.none() || item.SetConcrete.test(static_cast<size_t>(index));
}

std::vector<uint32_t> speedsOf(int protocol)
{
    std::set<uint32_t, std::greater<>> speeds;
    for (const TDXDeviceInfo& row : DXDeviceInfoTable()) {
        if (row.protocol != protocol || row.modelno == 0 || row.MemMapInfo == nullptr
            || row.address_baudrate >= row.MemMapInfoLength)
            continue;
        const TMemMapInfo& item = row.MemMapInfo[row.address_baudrate];
        for (int index = 0; index <= 255; ++index) {
            if (!listed(row.DXBaudrateType, index) || !settable(item, index))
                continue;
            if (const uint32_t speed = BaudIndToRealbaudrate(row, static_cast<uint8_t>(index)))
                speeds.insert(speed);
        }
    }
    std::vector<uint32_t> fastestFirst;
    for (const uint32_t speed : speeds)
        if (fastestFirst.empty() || fastestFirst.back() - speed > fastestFirst.back() * kSameSpeed)
            fastestFirst.push_back(speed);
    return fastestFirst;
}

} // namespace

const std::vector<uint32_t>& QuickScanSpeeds(int protocol)
{
    static const std::vector<uint32_t> p1 = speedsOf(1);
    static const std::vector<uint32_t> p2 = speedsOf(2);
    return protocol == 2 ? p2 : p1;
}

} // namespace tarvik
