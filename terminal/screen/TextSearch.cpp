/*
 * Finds a byte string in the history and the visible rows and keeps one match as the current one.
 * Matches carry LineOfRow numbers, so a place stays with its text while rows scroll and a repeated
 * Search can look it up in the new list.
 */
#include "screen/TextSearch.h"

#include <algorithm>

namespace brisel {
namespace {

uint8_t Fold(uint8_t b) { return b >= 'A' && b <= 'Z' ? static_cast<uint8_t>(b + 32) : b; }

bool Before(const TextMatch& a, const TextMatch& b)
{
    return a.line < b.line || (a.line == b.line && a.column < b.column);
}

} // namespace

std::vector<TextMatch> FindText(const ScreenBuffer& screen, std::string_view needle, bool matchCase)
{
    std::vector<TextMatch> out;
    const auto n = static_cast<int>(needle.size());
    // An empty needle must stop here: find would report it at the same position forever.
    if (n == 0 || n > screen.Columns())
        return out;
    std::string key(needle);
    if (!matchCase)
        std::transform(key.begin(), key.end(), key.begin(), [](char c) { return static_cast<char>(Fold(static_cast<uint8_t>(c))); });
    std::string row;
    for (int r = screen.FirstRow(); r <= screen.Rows(); ++r) {
        row = screen.RowBytes(r, screen.Columns());
        if (!matchCase)
            std::transform(row.begin(), row.end(), row.begin(), [](char c) { return static_cast<char>(Fold(static_cast<uint8_t>(c))); });
        // Resumes after the whole match, so "aa" in "aaaa" gives columns 1 and 3.
        for (std::size_t at = row.find(key); at != std::string::npos; at = row.find(key, at + key.size()))
            out.push_back({screen.LineOfRow(r), static_cast<int>(at) + 1, n});
    }
    return out;
}

void TextFinder::Search(const ScreenBuffer& screen, std::string_view needle, bool matchCase)
{
    const TextMatch* was = CurrentMatch();
    // Copied because was points into matches_, which is replaced below; after that the pointer is
    // only tested for null.
    const TextMatch place = was ? *was : TextMatch{};
    needle_ = needle;
    matchCase_ = matchCase;
    matches_ = FindText(screen, needle, matchCase);
    if (matches_.empty()) {
        current_ = -1;
        return;
    }
    const auto at = was ? std::lower_bound(matches_.begin(), matches_.end(), place, Before) : matches_.end();
    current_ = at == matches_.end() ? static_cast<int>(matches_.size()) - 1 : static_cast<int>(at - matches_.begin());
}

void TextFinder::Clear()
{
    matches_.clear();
    current_ = -1;
    needle_.clear();
}

void TextFinder::Next()
{
    if (!matches_.empty())
        current_ = (current_ + 1) % static_cast<int>(matches_.size());
}

void TextFinder::Previous()
{
    // Adding size - 1 keeps the sum from going negative: index 0 of 5 becomes 4.
    if (!matches_.empty())
        current_ = (current_ + static_cast<int>(matches_.size()) - 1) % static_cast<int>(matches_.size());
}

const TextMatch* TextFinder::CurrentMatch() const
{
    return current_ >= 0 && current_ < static_cast<int>(matches_.size()) ? &matches_[static_cast<std::size_t>(current_)] : nullptr;
}

} // namespace brisel
