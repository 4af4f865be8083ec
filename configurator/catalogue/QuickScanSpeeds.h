#pragma once
// The quick scan's line speeds: only those the catalogue's models can be set to, instead of
// every entry of the scan's speed table.
#include <cstdint>
#include <vector>

namespace tarvik {

// The union of the baud-rate settings of every model of the protocol, fastest first. A family
// whose setting divides 2 Mbps by any index contributes only the speeds its makers list (and
// the MX family's fixed high speeds): every index would bring back the whole table.
const std::vector<uint32_t>& QuickScanSpeeds(int protocol);

} // namespace tarvik
