#pragma once
// The keys of a language file, their built-in (English) defaults and what each one captions,
// in the order they are applied. Plain data: the file format and the window meet here.
#include <span>
#include <string_view>

namespace brisel {

// What a key sets on the object of that name.
enum class TLanguageProperty {
    lpTitle,    // a menu's title, a toolbar's window title (its View menu entry follows it)
    lpCaption,  // an action's text
    lpHint,     // an action's tool tip and status-bar tip
};

struct TLanguageTarget {
    std::string_view objectName;
    TLanguageProperty property;
};

struct TLanguageKey {
    std::string_view key;       // in section "Menu"
    std::string_view fallback;  // when the file lacks the key
    // Read first when present; for the two commands whose hint otherwise comes from their
    // caption's key (the caption's key is then `key`).
    std::string_view preferredKey;
    // Most keys caption one object; the toolbar/menu pairs caption two, in this order.
    TLanguageTarget first;
    TLanguageTarget second;
};

inline constexpr std::string_view kLangOptions = "LangOptions";
inline constexpr std::string_view kTerminalFont = "TerminalFont";
inline constexpr std::string_view kMenu = "Menu";
inline constexpr std::string_view kDialog = "Dialog";
inline constexpr std::string_view kTransCountMessage = "TransCountMessage";
inline constexpr std::string_view kTransCountMessageDefault =
    "Total transmit count is %d.\\nDo you return value to 0?";

inline constexpr std::string_view kDefaultLanguageName = "?";
inline constexpr int kDefaultLanguageID = 128;  // Shift-JIS
inline constexpr std::string_view kDefaultFontName = "MS UI Gothic";
inline constexpr int kDefaultFontSize = 9;
inline constexpr int kDefaultTerminalCharset = 0;
inline constexpr std::string_view kDefaultTerminalName = "Courier New";

// Every caption and hint of section "Menu", in the order they are set.
std::span<const TLanguageKey> LanguageMenuKeys();

} // namespace brisel
