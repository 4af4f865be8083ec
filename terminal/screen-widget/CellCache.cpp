/*
 * Draws single-byte characters into pixel blocks once and hands out pointers to them afterwards.
 * For finds or makes the Pair of two colours, and its Glyph draws a byte on first request with the
 * owner's font, cell size and baseline. Reset replaces those three and drops the pairs, whose
 * pixels would still show the old font.
 */
#include "screen-widget/CellCache.h"

#include <QPainter>

#include <cstring>

namespace brisel {
namespace {

// A screen uses a handful of colour pairs; a host that keeps inventing colours only costs renders.
constexpr std::size_t kMaxPairs = 256;

} // namespace

void CellCache::Reset(const QFont& font, QSize cell, int ascent)
{
    font_ = font;
    cell_ = cell;
    ascent_ = ascent;
    pairs_.clear();
}

CellCache::Pair& CellCache::For(uint32_t text, uint32_t back)
{
    const uint64_t key = (static_cast<uint64_t>(text) << 32) | back;
    auto it = pairs_.find(key);
    if (it == pairs_.end()) {
        // Clearing destroys the stored pairs, so references and glyph pointers obtained earlier
        // end here, as they do in Reset.
        if (pairs_.size() >= kMaxPairs)
            pairs_.clear();
        it = pairs_.emplace(key, std::make_unique<Pair>(*this, text, back)).first;
    }
    return *it->second;
}

const uint32_t* CellCache::Pair::Glyph(uint8_t b)
{
    std::vector<uint32_t>& g = glyphs_[b];
    if (g.empty()) {
        QImage img(owner_.cell_, QImage::Format_RGB32);
        img.fill(QColor(QRgb(back_)));
        if (b > 32) {
            QPainter p(&img);
            p.setFont(owner_.font_);
            p.setPen(QColor(QRgb(text_)));
            p.drawText(0, owner_.ascent_, QString(QChar(b)));
        }
        const auto w = static_cast<std::size_t>(owner_.cell_.width());
        g.resize(w * static_cast<std::size_t>(owner_.cell_.height()));
        for (int y = 0; y < img.height(); ++y)
            std::memcpy(g.data() + static_cast<std::size_t>(y) * w, img.constScanLine(y), w * sizeof(uint32_t));
    }
    return g.data();
}

} // namespace brisel
