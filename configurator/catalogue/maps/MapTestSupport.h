#pragma once
// Helpers shared by the map tests.
#include "catalogue/dxtypes.h"

#include <set>
#include <vector>

namespace tarvik::maps::test {

inline bool SameEntry(const TMemMapInfo& a, const TMemMapInfo& b)
{
    return a.Caption == b.Caption && a.nonsense == b.nonsense && a.realrow == b.realrow && a.MargeNext == b.MargeNext
        && a.ArraySize == b.ArraySize && a.MargeCaption == b.MargeCaption && a.ItemsDest == b.ItemsDest
        && a.MinValue == b.MinValue && a.MaxValue == b.MaxValue && a.SetConcrete == b.SetConcrete
        && a.EditType == b.EditType && a.DataList == b.DataList && a.EUConvOffset == b.EUConvOffset
        && a.EUConvGain == b.EUConvGain && a.EUDispFormat == b.EUDispFormat;
}

// Addresses where `derived` differs from `base` shifted up by `shift` (derived[a + shift]
// against base[a]), for the derived addresses from `from` on; addresses past the end of either
// map count as differences.
inline std::set<size_t> DifferingAddresses(const std::vector<TMemMapInfo>& base, const std::vector<TMemMapInfo>& derived,
                                           size_t shift = 0, size_t from = 0)
{
    std::set<size_t> diff;
    for (size_t a = from; a < derived.size(); ++a)
        if (a < shift || a - shift >= base.size() || !SameEntry(base[a - shift], derived[a]))
            diff.insert(a);
    return diff;
}

inline std::set<size_t> AddressRange(size_t first, size_t last)
{
    std::set<size_t> s;
    for (size_t a = first; a <= last; ++a)
        s.insert(a);
    return s;
}

} // namespace tarvik::maps::test
