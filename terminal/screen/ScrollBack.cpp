#include "screen/ScrollBack.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace brisel {

ScrollBack::ColorRun ScrollBack::StoredRow::Run(std::size_t i) const
{
    ColorRun run;
    std::memcpy(&run, data.get() + i * sizeof(ColorRun), sizeof run);
    return run;
}

void ScrollBack::SetCapacity(std::size_t rows)
{
    if (rows == capacity_)
        return;
    // Newest rows first into a fresh ring, oldest at index 0.
    const std::size_t keep = std::min(size_, rows);
    std::vector<StoredRow> kept;
    kept.reserve(keep);
    for (std::size_t depth = keep; depth >= 1; --depth)
        kept.push_back(std::move(rows_[(head_ + size_ - depth) % rows_.size()]));
    rows_ = std::move(kept);
    if (rows == 0)
        rows_.shrink_to_fit();
    head_ = 0;
    size_ = keep;
    capacity_ = rows;
}

void ScrollBack::Clear()
{
    rows_.clear();
    rows_.shrink_to_fit();
    head_ = 0;
    size_ = 0;
}

void ScrollBack::Store(StoredRow& into, const RowView& row)
{
    // Trailing blanks in the tail colours are what the tail stands for anyway.
    int used = std::clamp(row.used, 0, 0xffff);
    while (used > 0 && row.ch[used - 1] == 32 && row.text[used - 1] == row.tailText
           && row.back[used - 1] == row.tailBack)
        --used;
    // One pass finds the runs; a row has at most kGridSize of them.
    std::array<ColorRun, 512> runs;
    std::size_t count = 0;
    for (int c = 0; c < used && count < runs.size(); ++c)
        if (c == 0 || row.text[c] != row.text[c - 1] || row.back[c] != row.back[c - 1])
            runs[count++] = {row.text[c], row.back[c], static_cast<uint16_t>(c)};
    const std::size_t need = count * sizeof(ColorRun) + static_cast<std::size_t>(used);
    if (need > into.room || (into.room > 2 * need + 64)) {
        // Rounded up, so that a next row of about the same width fits the buffer again.
        const std::size_t room = (need + 15) & ~std::size_t{15};
        into.data = room ? std::make_unique_for_overwrite<uint8_t[]>(room) : nullptr;
        into.room = static_cast<uint32_t>(room);
    }
    if (need > 0) {
        std::memcpy(into.data.get(), runs.data(), count * sizeof(ColorRun));
        std::memcpy(into.data.get() + count * sizeof(ColorRun), row.ch, static_cast<std::size_t>(used));
    }
    into.used = static_cast<uint16_t>(used);
    into.runs = static_cast<uint16_t>(count);
    into.tailText = row.tailText;
    into.tailBack = row.tailBack;
}

void ScrollBack::Push(const RowView& row)
{
    ++pushed_;
    if (capacity_ == 0)
        return;
    if (size_ < capacity_) {
        // Still growing: the ring is in order, oldest first.
        if (size_ == rows_.size())
            rows_.emplace_back();
        Store(rows_[size_], row);
        ++size_;
        return;
    }
    // Full: the oldest row makes room and lends its buffer. The next one's buffer is fetched
    // meanwhile, since a ring this size has long left the cache.
    Store(rows_[head_], row);
    if (++head_ == rows_.size())
        head_ = 0;
    __builtin_prefetch(rows_[head_].data.get(), 1);
}

const ScrollBack::StoredRow* ScrollBack::At(std::size_t depth) const
{
    if (depth < 1 || depth > size_)
        return nullptr;
    return &rows_[(head_ + size_ - depth) % rows_.size()];
}

Cell ScrollBack::CellAt(std::size_t depth, int column) const
{
    const StoredRow* row = At(depth);
    if (!row)
        return {};
    if (column < 1 || column > row->used)
        return {32, row->tailText, row->tailBack};
    const auto c = static_cast<uint16_t>(column - 1);
    // The last run that starts at or before the column.
    std::size_t lo = 0;
    std::size_t hi = row->runs;
    while (hi - lo > 1) {
        const std::size_t mid = (lo + hi) / 2;
        if (row->Run(mid).start <= c)
            lo = mid;
        else
            hi = mid;
    }
    const ColorRun run = row->Run(lo);
    return {row->Bytes()[c], run.text, run.back};
}

std::string ScrollBack::RowBytes(std::size_t depth, int count) const
{
    std::string out(static_cast<std::size_t>(std::max(count, 0)), ' ');
    const StoredRow* row = At(depth);
    if (row && row->used > 0 && count > 0)
        std::memcpy(out.data(), row->Bytes(), static_cast<std::size_t>(std::min<int>(count, row->used)));
    return out;
}

int ScrollBack::UsedWidth(std::size_t depth) const
{
    const StoredRow* row = At(depth);
    return row ? row->used : 0;
}

} // namespace brisel
