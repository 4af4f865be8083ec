/*
 * Typed reads and writes of INI keys, built on a parsed document that lives for one call only. A
 * read resolves to load(), looks the key up and converts its text; a write turns its value into
 * text and passes it to store(), which locks, re-reads, edits and replaces the file. The state
 * shared by the calls is the resolved path, the fence and the decimal separator, so a changed file
 * name or default directory has to go through reopen() before the next read or write sees it.
 * Reads treat an unreadable file as empty, while writes refuse it.
 */
#include "settings/IniGT.h"

#include "settings/IniDocument.h"
#include "settings/IniFileIO.h"
#include "settings/IniText.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <unistd.h>

namespace virelo {

namespace {

// Half-width corner brackets U+FF62 and U+FF63.
constexpr std::string_view kOpenBracket = "\xEF\xBD\xA2";
constexpr std::string_view kCloseBracket = "\xEF\xBD\xA3";
constexpr std::string_view kSystemDir = "/etc";

// The size test keeps a lone quote from counting as both the opening and the closing one; two
// quotes with nothing between them are a fenced empty string.
bool quoted(std::string_view text)
{
    return text.size() >= 2 && text.front() == '"' && text.back() == '"';
}

// Sizes are in bytes: each bracket takes three in UTF-8, so the shortest bracketed text is six
// bytes long.
bool bracketed(std::string_view text)
{
    return text.size() >= kOpenBracket.size() + kCloseBracket.size() && text.starts_with(kOpenBracket)
        && text.ends_with(kCloseBracket);
}

} // namespace

// fnVer11Mode writes brackets, although stripFence accepts quotes as well in that mode.
std::string TIniGT::wrapFence(TIniGTFence fence, std::string_view value)
{
    switch (fence) {
    case TIniGTFence::fnDoubleQuote:
        return "\"" + std::string(value) + "\"";
    case TIniGTFence::fnParenthesis:
    case TIniGTFence::fnVer11Mode:
        return std::string(kOpenBracket) + std::string(value) + std::string(kCloseBracket);
    case TIniGTFence::fnNone:
        break;
    }
    return std::string(value);
}

// Removes one layer at most, and only a complete pair: with fnDoubleQuote, ""a"" becomes "a", and
// text with just an opening quote comes back unchanged.
std::string TIniGT::stripFence(TIniGTFence fence, std::string text)
{
    const bool byQuotes = (fence == TIniGTFence::fnDoubleQuote || fence == TIniGTFence::fnVer11Mode) && quoted(text);
    const bool byBrackets = (fence == TIniGTFence::fnParenthesis || fence == TIniGTFence::fnVer11Mode) && bracketed(text);
    if (byQuotes)
        return text.substr(1, text.size() - 2);
    if (byBrackets)
        return text.substr(kOpenBracket.size(), text.size() - kOpenBracket.size() - kCloseBracket.size());
    return text;
}

TIniGT::TIniGT()
    : decimalSeparator_(userDecimalSeparator())
{
}

TIniGT::TIniGT(std::string fileName, TIniGTDefaultDir defaultDir)
    : fileName_(std::move(fileName)), defaultDir_(defaultDir), decimalSeparator_(userDecimalSeparator())
{
    reopen();
}

void TIniGT::SetFileName(std::string fileName)
{
    fileName_ = std::move(fileName);
    reopen();
}

void TIniGT::SetDefaultDir(TIniGTDefaultDir defaultDir)
{
    defaultDir_ = defaultDir;
    reopen();
}

// Only computes path_ and opens nothing. An empty name must stay an empty path, which load() takes
// as having no file; joined to a directory it would name the directory itself.
void TIniGT::reopen()
{
    if (fileName_.empty() || fileName_.find('/') != std::string::npos) {
        path_ = fileName_;
        return;
    }
    switch (defaultDir_) {
    case TIniGTDefaultDir::ddApplication:
        path_ = ProgramDir() + "/" + fileName_;
        return;
    case TIniGTDefaultDir::ddWindows:
        path_ = std::string(kSystemDir) + "/" + fileName_;
        return;
    case TIniGTDefaultDir::ddNone:
        break;
    }
    path_ = fileName_;
}

void TIniGT::SetFence(TIniGTFence fence)
{
    fence_ = fence;
    ver11Flg_ = false;
}

// Going through SetFileName also resolves the path, so the default name is placed by the current
// default directory.
void TIniGT::Loaded()
{
    if (fileName_.empty())
        SetFileName(DefaultFileNameFor(ProgramPath()));
}

std::string TIniGT::DefaultFileNameFor(std::string_view programPath)
{
    // Without a slash, rfind gives npos, and adding 1 wraps it to 0, so a bare name is kept whole.
    // Cutting the directory first keeps a dot in it from being taken for the extension.
    std::string_view name = programPath.substr(programPath.rfind('/') + 1);
    if (const size_t dot = name.rfind('.'); dot != std::string_view::npos)
        name = name.substr(0, dot);
    std::string result = std::string(name) + ".INI";
    for (char& c : result) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    // The appended ".INI" means there is always a first character, even when nothing is left of
    // the name.
    if (result.front() >= 'a' && result.front() <= 'z')
        result.front() = static_cast<char>(result.front() - 'a' + 'A');
    return result;
}

std::string TIniGT::ProgramPath()
{
    // readlink adds no terminator, so its count sets the length; a failure returns -1 and gives an
    // empty path.
    std::string path(PATH_MAX, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
    path.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return path;
}

std::string TIniGT::ProgramDir()
{
    return directoryOf(ProgramPath());
}

IniDocument TIniGT::load() const
{
    // A file that is missing or cannot be read gives every default.
    std::string bytes;
    if (path_.empty() || readWholeFile(path_, bytes) != 0)
        return {};
    return IniDocument::parse(bytes);
}

// A missing file passes as empty bytes, which is how a first write comes to create it.
IniDocument TIniGT::loadForWrite() const
{
    std::string bytes;
    // Rewriting a file that exists but could not be read would throw its content away.
    if (const int error = readWholeFile(path_, bytes); error != 0 && error != ENOENT)
        throw EIniGTWriteError("Unable to write to " + path_ + ": " + std::strerror(error));
    // Lines of UTF-8 added to a UTF-16 file (one copied from Windows) would ruin it.
    if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF"))
        throw EIniGTWriteError("Unable to write to " + path_ + ": the file is UTF-16, settings files are UTF-8");
    return IniDocument::parse(bytes);
}

// The lock comes before the read and is released on return, after the replacement. An exception
// from set() leaves the file as it was, since only the document in memory has been edited.
void TIniGT::store(std::string_view section, const Entries& entries)
{
    const IniWriteLock lock(path_);
    IniDocument doc = loadForWrite();
    // set() has to stay on the left of the ||: the other way round, the first change would
    // short-circuit the rest and their entries would be dropped.
    bool changed = false;
    for (const auto& [key, value] : entries)
        changed = doc.set(section, key, value) || changed;
    if (changed)
        replaceFileContent(path_, doc.serialize());
}

// The fallback stands in for a missing key only; a key present with an empty value gives the empty
// text.
std::string TIniGT::rawFrom(const IniDocument& doc, std::string_view section, std::string_view item,
                            std::string_view fallback) const
{
    auto value = doc.value(section, item);
    return value ? std::move(*value) : std::string(fallback);
}

// The fallback is fenced before the common strip, so quotes of its own survive: with
// fnDoubleQuote, "x" is wrapped to ""x"" and stripped back to "x".
std::string TIniGT::strFrom(const IniDocument& doc, std::string_view section, std::string_view item,
                            std::string_view fallback, TIniGTFence fence) const
{
    return stripFence(fence, rawFrom(doc, section, item, wrapFence(fence, fallback)));
}

std::int32_t TIniGT::intFrom(const IniDocument& doc, std::string_view section, std::string_view item,
                             std::int32_t fallback) const
{
    const auto value = doc.value(section, item);
    if (!value)
        return fallback;
    return textToInt(*value).value_or(fallback);
}

// A stored 0x00FF0000 becomes $00FF0000 for textToInt and gives 16711680. Characters after the
// tenth are ignored, and text of two characters or fewer leaves a bare "$". A missing key takes
// the same route through hexText(fallback).
std::int32_t TIniGT::hexFrom(const IniDocument& doc, std::string_view section, std::string_view item,
                             std::int32_t fallback) const
{
    // The 8 characters after the "0x", whatever the first two are.
    const std::string text = rawFrom(doc, section, item, hexText(fallback));
    const std::string digits = "$" + (text.size() > 2 ? text.substr(2, 8) : std::string());
    if (const auto value = textToInt(digits))
        return *value;
    throw EIniGTConvertError("'" + digits + "' is not a valid integer value");
}

// Every non-zero integer counts as true, and text that is no integer gives the fallback, as in
// ReadInt.
bool TIniGT::ReadBool(std::string_view section, std::string_view item, bool fallback) const
{
    return ReadInt(section, item, fallback ? 1 : 0) != 0;
}

void TIniGT::WriteBool(std::string_view section, std::string_view item, bool value)
{
    store(section, {{std::string(item), value ? "1" : "0"}});
}

std::int32_t TIniGT::ReadInt(std::string_view section, std::string_view item, std::int32_t fallback) const
{
    return intFrom(load(), section, item, fallback);
}

void TIniGT::WriteInt(std::string_view section, std::string_view item, std::int32_t value)
{
    store(section, {{std::string(item), std::to_string(value)}});
}

std::string TIniGT::ReadStr(std::string_view section, std::string_view item, std::string_view fallback) const
{
    return strFrom(load(), section, item, fallback, fence_);
}

void TIniGT::WriteStr(std::string_view section, std::string_view item, std::string_view value)
{
    store(section, {{std::string(item), wrapFence(fence_, value)}});
}

std::int32_t TIniGT::ReadHex(std::string_view section, std::string_view item, std::int32_t fallback) const
{
    return hexFrom(load(), section, item, fallback);
}

void TIniGT::WriteHex(std::string_view section, std::string_view item, std::int32_t value)
{
    store(section, {{std::string(item), hexText(value)}});
}

TColor TIniGT::ReadColor(std::string_view section, std::string_view item, TColor fallback) const
{
    return ReadHex(section, item, fallback);
}

void TIniGT::WriteColor(std::string_view section, std::string_view item, TColor value)
{
    WriteHex(section, item, value);
}

// The fallback is turned into text and back, so a missing key returns it with whatever precision
// floatToText keeps.
double TIniGT::ReadFloat(std::string_view section, std::string_view item, double fallback) const
{
    const std::string text = rawFrom(load(), section, item, floatToText(fallback, decimalSeparator_));
    if (const auto value = textToFloat(text, decimalSeparator_))
        return *value;
    throw EIniGTConvertError("'" + text + "' is not a valid floating point value");
}

void TIniGT::WriteFloat(std::string_view section, std::string_view item, double value)
{
    store(section, {{std::string(item), floatToText(value, decimalSeparator_)}});
}

// Dates are stored as plain floats: 1.5 is noon on 1899-12-31.
TDateTime TIniGT::ReadDateTime(std::string_view section, std::string_view item, TDateTime fallback) const
{
    return ReadFloat(section, item, fallback);
}

void TIniGT::WriteDateTime(std::string_view section, std::string_view item, TDateTime value)
{
    WriteFloat(section, item, value);
}

std::vector<std::string> TIniGT::ReadSection(std::string_view section) const
{
    return load().keys(section);
}

// Keys and values come from a single load, so a write by another process cannot fall between them.
// No fence is stripped here, unlike in ReadStr.
std::vector<std::string> TIniGT::ReadSectionValues(std::string_view section) const
{
    const IniDocument doc = load();
    std::vector<std::string> lines;
    for (const std::string& key : doc.keys(section))
        lines.push_back(key + "=" + rawFrom(doc, section, key, {}));
    return lines;
}

// Follows the same lock, read, replace order as store(), and skips the replacement when no such
// section was found.
void TIniGT::EraseSection(std::string_view section)
{
    const IniWriteLock lock(path_);
    IniDocument doc = loadForWrite();
    if (doc.eraseSection(section))
        replaceFileContent(path_, doc.serialize());
}

// Stricter than the reads, which return an empty value instead of their fallback.
bool TIniGT::Check(std::string_view section, std::string_view item) const
{
    const auto value = load().value(section, item);
    return value && !value->empty();
}

} // namespace virelo
