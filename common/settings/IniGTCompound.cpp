// The values kept under several keys: lists, fonts and window placement. Each is read from
// one look at the file and written in one rewrite.
#include "settings/IniGT.h"

#include "settings/IniDocument.h"
#include "settings/IniText.h"

namespace virelo {

namespace {

// A count beyond this is taken for damage rather than a list (it would allocate that many lines).
constexpr std::int32_t kMaxListLines = 1'000'000;
// ReadFont masks the stored number with these bits, so a stored 0x1F2 keeps only its low 2, which
// is fsItalic.
constexpr int kAllStyles = TIniGTFont::fsBold | TIniGTFont::fsItalic | TIniGTFont::fsUnderline
    | TIniGTFont::fsStrikeOut;

// The suffix brings its own dot: "File" with ".Count" gives "File.Count".
std::string key(std::string_view item, std::string_view suffix)
{
    return std::string(item) + std::string(suffix);
}

} // namespace

// The caller's list is both the default and the result. Its length stands in for a missing or
// unreadable count, and its lines stand in for missing keys.
void TIniGT::ReadList(std::string_view section, std::string_view item, std::vector<std::string>& list) const
{
    const IniDocument doc = load();
    const auto current = static_cast<std::int32_t>(list.size());
    // A zero or negative count passes through unchanged; the loop below then never runs and the
    // list comes back empty.
    std::int32_t count = intFrom(doc, section, key(item, ".Count"), current);
    if (count > kMaxListLines)
        count = current;
    // Lines are gathered apart because the list must stay intact while it still supplies
    // fallbacks.
    std::vector<std::string> lines;
    for (std::int32_t i = 0; i < count; ++i) {
        // Past the end of the given list the fallback is empty: a count of 3 over {"first"} with
        // no stored lines gives "first", "", "".
        const std::string_view fallback = i < current ? std::string_view(list[static_cast<size_t>(i)]) : "";
        lines.push_back(strFrom(doc, section, key(item, "." + std::to_string(i)), fallback, fence_));
    }
    list = std::move(lines);
}

// Numbered keys left from a longer list are not removed. They do no harm, because ReadList stops
// at the new count.
void TIniGT::WriteList(std::string_view section, std::string_view item, const std::vector<std::string>& list)
{
    Entries entries{{key(item, ".Count"), std::to_string(list.size())}};
    // Each line is wrapped in the current fence, so ReadList must run under a fence that strips
    // the same marks.
    for (size_t i = 0; i < list.size(); ++i)
        entries.emplace_back(key(item, "." + std::to_string(i)), wrapFence(fence_, list[i]));
    store(section, entries);
}

// The font passed in supplies the default for every key, and it is replaced only after all four
// reads succeed.
void TIniGT::ReadFont(std::string_view section, std::string_view item, TIniGTFont& font) const
{
    const IniDocument doc = load();
    TIniGTFont scratch;
    // Read with every fence so a name written bare, quoted or bracketed comes back the same.
    scratch.name = strFrom(doc, section, key(item, ".Name"), font.name, TIniGTFence::fnVer11Mode);
    scratch.size = intFrom(doc, section, key(item, ".Size"), font.size);
    // The mask covers the fallback too, so unknown bits already in font.style are dropped even
    // when the key is missing.
    scratch.style = intFrom(doc, section, key(item, ".Style"), font.style) & kAllStyles;
    // Unlike intFrom, hexFrom throws on text it cannot convert. The scratch copy then keeps a
    // half-read font from reaching the caller.
    scratch.color = hexFrom(doc, section, key(item, ".Color"), font.color);
    font = std::move(scratch);
}

// The name goes out without a fence, whatever fence_ is, and the style is written unmasked.
void TIniGT::WriteFont(std::string_view section, std::string_view item, const TIniGTFont& font)
{
    store(section, {
                       {key(item, ".Name"), font.name},
                       {key(item, ".Size"), std::to_string(font.size)},
                       {key(item, ".Style"), std::to_string(font.style)},
                       {key(item, ".Color"), hexText(font.color)},
                   });
}

// Starting from the window's current placement means a missing or unreadable key leaves that one
// field as it was.
void TIniGT::ReadWin(std::string_view section, std::string_view item, WindowPlacementTarget& form) const
{
    const IniDocument doc = load();
    TWindowPlacement p = form.placement();
    p.flags = intFrom(doc, section, key(item, ".Flags"), p.flags);
    p.showCmd = intFrom(doc, section, key(item, ".Show"), p.showCmd);
    p.maxX = intFrom(doc, section, key(item, ".MaxX"), p.maxX);
    p.maxY = intFrom(doc, section, key(item, ".MaxY"), p.maxY);
    p.left = intFrom(doc, section, key(item, ".X"), p.left);
    p.top = intFrom(doc, section, key(item, ".Y"), p.top);
    // The .XSize and .YSize keys hold the right and bottom edges here, while WriteWinSize puts a
    // width and height under the same suffixes.
    p.right = intFrom(doc, section, key(item, ".XSize"), p.right);
    p.bottom = intFrom(doc, section, key(item, ".YSize"), p.bottom);
    // All eight fields are applied in a single call, so the window never passes through a partly
    // read placement.
    form.setPlacement(p);
}

void TIniGT::WriteWin(std::string_view section, std::string_view item, const WindowPlacementTarget& form)
{
    const TWindowPlacement p = form.placement();
    store(section, {
                       {key(item, ".Flags"), std::to_string(p.flags)},
                       {key(item, ".Show"), std::to_string(p.showCmd)},
                       {key(item, ".MaxX"), std::to_string(p.maxX)},
                       {key(item, ".MaxY"), std::to_string(p.maxY)},
                       {key(item, ".X"), std::to_string(p.left)},
                       {key(item, ".Y"), std::to_string(p.top)},
                       {key(item, ".XSize"), std::to_string(p.right)},
                       {key(item, ".YSize"), std::to_string(p.bottom)},
                   });
}

// Only the position is touched; a missing coordinate falls back to the window's present one.
void TIniGT::ReadWinPos(std::string_view section, std::string_view item, WindowPlacementTarget& form) const
{
    const IniDocument doc = load();
    const int left = intFrom(doc, section, key(item, ".X"), form.left());
    const int top = intFrom(doc, section, key(item, ".Y"), form.top());
    form.setPosition(left, top);
}

void TIniGT::WriteWinPos(std::string_view section, std::string_view item, const WindowPlacementTarget& form)
{
    store(section, {{key(item, ".X"), std::to_string(form.left())}, {key(item, ".Y"), std::to_string(form.top())}});
}

// The counterpart of ReadWinPos for width and height, leaving the position alone.
void TIniGT::ReadWinSize(std::string_view section, std::string_view item, WindowPlacementTarget& form) const
{
    const IniDocument doc = load();
    const int width = intFrom(doc, section, key(item, ".XSize"), form.width());
    const int height = intFrom(doc, section, key(item, ".YSize"), form.height());
    form.setSize(width, height);
}

void TIniGT::WriteWinSize(std::string_view section, std::string_view item, const WindowPlacementTarget& form)
{
    store(section,
          {{key(item, ".XSize"), std::to_string(form.width())}, {key(item, ".YSize"), std::to_string(form.height())}});
}

} // namespace virelo
