#pragma once
// The rows that scrolled off the top of the screen, newest last, in a ring of a chosen size.
// Each row is kept at its used width, its bytes and its colours as runs, so a history of short
// rows costs little more than their text.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "screen/ScreenCell.h"

namespace brisel {

class ScrollBack {
public:
    // One row of the grid as it leaves: cells [0, used) are its own, later ones blanks in the
    // tail colours.
    struct RowView {
        const uint8_t* ch;
        const TColor* text;
        const TColor* back;
        int used;
        TColor tailText;
        TColor tailBack;
    };

    // 0 keeps nothing (and frees what was kept); a smaller size drops the oldest rows.
    void SetCapacity(std::size_t rows);
    std::size_t Capacity() const { return capacity_; }
    std::size_t Size() const { return size_; }
    // Rows ever pushed, kept or not: numbers lines so that a line keeps its number while
    // later output arrives.
    uint64_t Pushed() const { return pushed_; }

    void Push(const RowView& row);
    // Forgets the rows but not the count, so numbered lines never meet again.
    void Clear();

    // Rows by depth: 1 is the newest. A depth outside 1..Size() gives blanks.
    Cell CellAt(std::size_t depth, int column) const;
    // Columns 1..count of a row, blanks after its used width.
    std::string RowBytes(std::size_t depth, int count) const;
    // The width of a row without its trailing blanks in the tail colours.
    int UsedWidth(std::size_t depth) const;

private:
    struct ColorRun {
        TColor text;
        TColor back;
        uint16_t start; // first column, 0-based
    };
    // One allocation per row, runs first, then the bytes; the buffer of an evicted row is
    // reused for the next one when it is large enough.
    struct StoredRow {
        std::unique_ptr<uint8_t[]> data;
        uint32_t room = 0;
        uint16_t used = 0;
        uint16_t runs = 0;
        TColor tailText = 0;
        TColor tailBack = 0;
        const uint8_t* Bytes() const { return data.get() + std::size_t{runs} * sizeof(ColorRun); }
        ColorRun Run(std::size_t i) const;
    };

    const StoredRow* At(std::size_t depth) const;
    static void Store(StoredRow& into, const RowView& row);

    std::vector<StoredRow> rows_;
    std::size_t head_ = 0; // the oldest row once the ring is full
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
    uint64_t pushed_ = 0;
};

} // namespace brisel
