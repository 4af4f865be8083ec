/*
 * Keeps the newest rows and, beside them, a list of those the filter lets through. A row's
 * sequence number is first_ plus its place in rows_ and does not change when older rows go, so the
 * second list needs no renumbering. Both lists must change together.
 */
#include "MonitorStore.h"

namespace tarvik {

bool TMonitorFilter::Passes(const TMonitorRow& row) const
{
    if (id && row.id != *id)
        return false;
    // A row without an instruction never equals a chosen one, so it is filtered out.
    if (instruction && row.instruction != instruction)
        return false;
    return true;
}

TMonitorStore::TChange TMonitorStore::Append(std::vector<TMonitorRow> rows)
{
    TChange change;
    // Rows that would be dropped at once are never stored.
    const size_t skip = rows.size() > capacity_ ? rows.size() - capacity_ : 0;
    // With capacity 50 and 60 rows coming, the first 10 count as dropped here.
    dropped_ += skip;
    const uint64_t firstNew = first_ + rows_.size();
    for (size_t i = skip; i < rows.size(); ++i) {
        if (rows_.size() == capacity_) {
            if (!visible_.empty() && visible_.front() == first_) {
                visible_.pop_front();
                if (first_ >= firstNew)
                    --change.addedVisible; // added in this call and gone again
                else
                    ++change.removedVisible;
            }
            rows_.pop_front();
            ++first_;
            ++dropped_;
        }
        const uint64_t sequence = first_ + rows_.size();
        if (filter_.Passes(rows[i])) {
            visible_.push_back(sequence);
            ++change.addedVisible;
        }
        rows_.push_back(std::move(rows[i]));
    }
    return change;
}

void TMonitorStore::Clear()
{
    // Moves past the cleared numbers, so they are not given out again.
    first_ += rows_.size();
    rows_.clear();
    visible_.clear();
    dropped_ = 0;
}

void TMonitorStore::SetFilter(const TMonitorFilter& filter)
{
    filter_ = filter;
    visible_.clear();
    for (size_t i = 0; i < rows_.size(); ++i)
        if (filter_.Passes(rows_[i]))
            visible_.push_back(first_ + i);
}

} // namespace tarvik
