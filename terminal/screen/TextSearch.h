#pragma once
// Finding text on the screen and in its history: every match row by row, and the one the user
// is at, which keeps its place while output arrives and the matches are searched again.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "screen/ScreenBuffer.h"

namespace brisel {

struct TextMatch {
    int64_t line; // ScreenBuffer::LineOfRow
    int column;   // 1-based
    int length;
    bool operator==(const TextMatch&) const = default;
};

// Matches within rows (not across them), oldest first, left to right, not overlapping. Bytes
// compare as the screen holds them; without matchCase, ASCII letters compare alike.
std::vector<TextMatch> FindText(const ScreenBuffer& screen, std::string_view needle, bool matchCase);

class TextFinder {
public:
    // Searches again. The current match stays the one at the same place when it is still
    // there, else the first after it; a first search takes the newest match.
    void Search(const ScreenBuffer& screen, std::string_view needle, bool matchCase);
    void Clear();
    // Towards newer (Next) or older (Previous) text, wrapping at the ends.
    void Next();
    void Previous();

    const std::vector<TextMatch>& Matches() const { return matches_; }
    // -1 without matches.
    int Current() const { return current_; }
    const TextMatch* CurrentMatch() const;
    const std::string& Needle() const { return needle_; }
    bool MatchCase() const { return matchCase_; }

private:
    std::vector<TextMatch> matches_;
    int current_ = -1;
    std::string needle_;
    bool matchCase_ = false;
};

} // namespace brisel
