#pragma once
// Rendered cells of single-byte characters, per colour pair, so painting a screen full of text
// is a copy of pixels instead of text layout for every run.
#include <QFont>
#include <QImage>
#include <QSize>

#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace brisel {

class CellCache {
public:
    // Bytes below this are drawn from the cache; higher ones belong to multi-byte characters.
    static constexpr int kCached = 128;

    class Pair {
    public:
        Pair(const CellCache& owner, uint32_t text, uint32_t back)
            : owner_(owner), text_(text), back_(back) {}
        // The cell of byte b (< kCached), rendered on first use: rows of cell-width RGB32 pixels.
        const uint32_t* Glyph(uint8_t b);

    private:
        const CellCache& owner_;
        uint32_t text_;
        uint32_t back_;
        std::array<std::vector<uint32_t>, kCached> glyphs_;
    };

    void Reset(const QFont& font, QSize cell, int ascent);
    Pair& For(uint32_t text, uint32_t back);

private:
    QFont font_;
    QSize cell_{1, 1};
    int ascent_ = 0;
    std::unordered_map<uint64_t, std::unique_ptr<Pair>> pairs_;
};

} // namespace brisel
