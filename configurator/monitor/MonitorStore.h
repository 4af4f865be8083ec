#pragma once
// The monitor's rows: at most `capacity` of them, the oldest dropped first, and the rows the
// filter lets through, by their sequence numbers so that dropping from the front is cheap.
#include "PacketDecode.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>

namespace tarvik {

struct TMonitorFilter {
    std::optional<int> id;
    std::optional<uint8_t> instruction; // a status or time-out row: the one it answers

    bool Passes(const TMonitorRow& row) const;
};

class TMonitorStore {
public:
    static constexpr size_t kDefaultCapacity = 100000;
    explicit TMonitorStore(size_t capacity = kDefaultCapacity)
        : capacity_(capacity ? capacity : 1) {}

    // What one Append did to the filtered rows: removed from the front, added at the back.
    struct TChange {
        size_t removedVisible = 0;
        size_t addedVisible = 0;
    };
    TChange Append(std::vector<TMonitorRow> rows);
    void Clear();
    void SetFilter(const TMonitorFilter& filter);
    const TMonitorFilter& Filter() const { return filter_; }

    size_t Count() const { return rows_.size(); }
    size_t Capacity() const { return capacity_; }
    size_t Dropped() const { return dropped_; } // since the last Clear
    size_t VisibleCount() const { return visible_.size(); }
    const TMonitorRow& Visible(size_t index) const { return rows_[visible_[index] - first_]; }

private:
    size_t capacity_;
    std::deque<TMonitorRow> rows_;
    uint64_t first_ = 0;           // sequence number of rows_.front()
    std::deque<uint64_t> visible_; // sequence numbers of the rows that pass
    TMonitorFilter filter_;
    size_t dropped_ = 0;
};

} // namespace tarvik
