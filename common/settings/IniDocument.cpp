/*
 * Splits INI text into lines, sorts each into a kind and answers lookups from that list, so text
 * that is not edited is written back byte for byte. parse feeds makeLine, which records the name
 * and the value position; the lookups walk lines_ through forEachInSection and trust those
 * records. An edit therefore has to build its lines with makeLine instead of changing text alone.
 * set checks its arguments first, then changes a line in place, inserts one or appends a section.
 * eol_ holds the line end given to added lines.
 */
#include "settings/IniDocument.h"

#include "settings/IniGTError.h"
#include "settings/IniText.h"

namespace virelo {

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";
constexpr size_t kNone = static_cast<size_t>(-1);

bool hasLineBreak(std::string_view text)
{
    return text.find_first_of("\r\n") != std::string_view::npos;
}

// Throws before anything is changed, so a rejected set leaves the document as it was. Names are
// trimmed for the empty and first-character tests because set writes new names trimmed.
void checkWritable(std::string_view section, std::string_view key, std::string_view value)
{
    const auto bad = [](const std::string& what) { throw EIniGTWriteError(what); };
    const std::string_view sectionName = trimBlanks(section);
    const std::string_view keyName = trimBlanks(key);
    if (sectionName.empty() || hasLineBreak(section) || section.find(']') != std::string_view::npos)
        bad("Invalid INI section name \"" + std::string(section) + "\"");
    // Each refused form would be read as something else: key "a=b" with value 1 gives "a=b=1",
    // which makeLine splits into key "a" and value "b=1". A leading "[" or ";" is tested before
    // "=" there, so such a line would never become a key.
    if (keyName.empty() || hasLineBreak(key) || key.find('=') != std::string_view::npos
        || keyName.front() == '[' || keyName.front() == ';')
        bad("Invalid INI key name \"" + std::string(key) + "\"");
    if (hasLineBreak(value))
        bad("A line break cannot be stored in INI key \"" + std::string(key) + "\"");
}

} // namespace

IniDocument::Line IniDocument::makeLine(std::string text, std::string eol)
{
    Line line;
    line.text = std::move(text);
    line.eol = std::move(eol);
    const std::string_view trimmed = trimBlanks(line.text);
    if (trimmed.empty()) {
        line.kind = Kind::Blank;
    } else if (trimmed.front() == ';') {
        line.kind = Kind::Comment;
    } else if (trimmed.front() == '[') {
        // The last "]" ends the name and text after it is ignored. Without a "]" the line stays
        // Other, so it does not end the section before it.
        const size_t close = trimmed.rfind(']');
        if (close != std::string_view::npos) {
            line.kind = Kind::Section;
            line.name = trimBlanks(trimmed.substr(1, close - 1));
        }
    } else if (const size_t eq = line.text.find('='); eq != std::string::npos) {
        const std::string_view name = trimBlanks(std::string_view(line.text).substr(0, eq));
        // A line such as "=5" has no name and stays Other.
        if (!name.empty()) {
            line.kind = Kind::Key;
            line.name = name;
            size_t pos = eq + 1;
            while (pos < line.text.size() && (line.text[pos] == ' ' || line.text[pos] == '\t'))
                ++pos;
            // For "Key =  5" the "=" is at 4 and valuePos is 7, so set keeps "Key =  " as spelt
            // and replaces only the rest. With no value, valuePos equals the text length, which
            // substr still accepts.
            line.valuePos = pos;
        }
    }
    return line;
}

IniDocument IniDocument::parse(std::string_view bytes)
{
    IniDocument doc;
    if (bytes.starts_with(kBom)) {
        doc.bom_ = true;
        bytes.remove_prefix(kBom.size());
    }
    bool styleSeen = false;
    while (!bytes.empty()) {
        const size_t nl = bytes.find('\n');
        std::string_view text = bytes.substr(0, nl);
        std::string eol;
        if (nl != std::string_view::npos) {
            eol = "\n";
            // Only a "\r" directly before "\n" belongs to the line end; one elsewhere stays in the
            // text, so serialize gives back the same bytes.
            if (text.ends_with('\r')) {
                text.remove_suffix(1);
                eol = "\r\n";
            }
            bytes.remove_prefix(nl + 1);
        } else {
            bytes = {};
        }
        // The first line end found becomes the style for added lines. A file without one keeps the
        // "\n" default.
        if (!styleSeen && !eol.empty()) {
            doc.eol_ = eol;
            styleSeen = true;
        }
        doc.lines_.push_back(makeLine(std::string(text), std::move(eol)));
    }
    return doc;
}

std::string IniDocument::serialize() const
{
    std::string out;
    if (bom_)
        out += kBom;
    for (const Line& line : lines_) {
        out += line.text;
        out += line.eol;
    }
    return out;
}

// Walks all blocks that bear the name, since a section may occur more than once, and skips lines
// ahead of the first header. visit returns true to go on and false to stop the whole walk.
template <typename Visit>
void IniDocument::forEachInSection(std::string_view section, Visit visit) const
{
    const std::string_view wanted = trimBlanks(section);
    bool inside = false;
    for (size_t i = 0; i < lines_.size(); ++i) {
        if (lines_[i].kind == Kind::Section)
            inside = sameName(lines_[i].name, wanted);
        else if (inside && !visit(i))
            return;
    }
}

// Returns the index of the first match in file order, over all blocks of the section, or kNone.
// The index holds only until lines_ is changed.
size_t IniDocument::findKey(std::string_view section, std::string_view key) const
{
    const std::string_view wanted = trimBlanks(key);
    size_t found = kNone;
    forEachInSection(section, [&](size_t i) {
        if (lines_[i].kind == Kind::Key && sameName(lines_[i].name, wanted)) {
            found = i;
            return false;
        }
        return true;
    });
    return found;
}

std::optional<std::string> IniDocument::value(std::string_view section, std::string_view key) const
{
    const size_t at = findKey(section, key);
    if (at == kNone)
        return std::nullopt;
    std::string_view text = trimBlanks(std::string_view(lines_[at].text).substr(lines_[at].valuePos));
    // The length test keeps a lone quote character as a value. Blanks inside the quotes survive
    // because trimming came first, and only one pair goes: "'a'" in double quotes gives 'a' with
    // its single quotes.
    if (text.size() >= 2 && text.front() == text.back() && (text.front() == '"' || text.front() == '\''))
        text = text.substr(1, text.size() - 2);
    return std::string(text);
}

std::vector<std::string> IniDocument::keys(std::string_view section) const
{
    std::vector<std::string> names;
    forEachInSection(section, [&](size_t i) {
        if (lines_[i].kind != Kind::Key)
            return true;
        // Later duplicates are dropped, which matches value, where the first key wins.
        for (const std::string& name : names) {
            if (sameName(name, lines_[i].name))
                return true;
        }
        names.push_back(lines_[i].name);
        return true;
    });
    return names;
}

// Has to run before a line is appended, or the new text would join an unterminated last line.
void IniDocument::terminateLastLine()
{
    if (!lines_.empty() && lines_.back().eol.empty())
        lines_.back().eol = eol_;
}

bool IniDocument::set(std::string_view section, std::string_view key, std::string_view value)
{
    checkWritable(section, key, value);
    if (const size_t at = findKey(section, key); at != kNone) {
        Line& line = lines_[at];
        // Keeps the key's spelling, the blanks around "=" and the line end. Blanks after the old
        // value are dropped, so setting 5 on "a=5 " counts as a change.
        std::string text = line.text.substr(0, line.valuePos);
        text += value;
        if (text == line.text)
            return false;
        line = makeLine(std::move(text), std::move(line.eol));
        return true;
    }

    std::string keyLine = std::string(trimBlanks(key)) + "=" + std::string(value);
    const std::string_view wanted = trimBlanks(section);
    // A new key goes into the first block of that name, even if later blocks exist.
    size_t header = kNone;
    for (size_t i = 0; i < lines_.size() && header == kNone; ++i) {
        if (lines_[i].kind == Kind::Section && sameName(lines_[i].name, wanted))
            header = i;
    }
    if (header != kNone) {
        // After the section's last key (or unknown line), so that blank lines and comments that
        // lead into the next section stay in front of it.
        size_t after = header;
        for (size_t i = header + 1; i < lines_.size() && lines_[i].kind != Kind::Section; ++i) {
            if (lines_[i].kind == Kind::Key || lines_[i].kind == Kind::Other)
                after = i;
        }
        // Only the last line of the file can lack a line end; without this the new key would run
        // on in the same line.
        if (lines_[after].eol.empty())
            lines_[after].eol = eol_;
        lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(after + 1), makeLine(std::move(keyLine), eol_));
        return true;
    }

    terminateLastLine();
    // One blank line separates the new section from what precedes it, unless the file is empty or
    // already ends in a blank line.
    if (!lines_.empty() && lines_.back().kind != Kind::Blank)
        lines_.push_back(makeLine({}, eol_));
    lines_.push_back(makeLine("[" + std::string(wanted) + "]", eol_));
    lines_.push_back(makeLine(std::move(keyLine), eol_));
    return true;
}

// Drops lines from a matching header up to the next header of another name, comments and blank
// lines included. Lines ahead of the first header stay.
bool IniDocument::eraseSection(std::string_view section)
{
    const std::string_view wanted = trimBlanks(section);
    std::vector<Line> kept;
    kept.reserve(lines_.size());
    bool erasing = false;
    bool erased = false;
    for (Line& line : lines_) {
        if (line.kind == Kind::Section)
            erasing = sameName(line.name, wanted);
        if (erasing)
            erased = true;
        else
            kept.push_back(std::move(line));
    }
    // The kept lines were moved out of lines_, so it has to be replaced even when nothing was
    // erased.
    lines_ = std::move(kept);
    return erased;
}

} // namespace virelo
