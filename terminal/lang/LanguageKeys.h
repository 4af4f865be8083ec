#pragma once
// The keys of a language file, their built-in (English) defaults and what each one captions,
// in the order they are applied. Plain data: the file format and the window meet here.
#include <span>
#include <string_view>

namespace brisel {

// What a key sets on the object of that name.
enum class TLanguageProperty {
    lpTitle,   // a menu's title, a toolbar's window title (its View menu entry follows it)
    lpCaption, // an action's text; a control's own: a button's or label's text, a group's
               // title, a field's placeholder, a spin box's text for its lowest value
    lpHint,    // an action's tool tip and status-bar tip
};

struct TLanguageTarget {
    std::string_view objectName;
    TLanguageProperty property;
};

struct TLanguageKey {
    std::string_view key;      // in section `section`
    std::string_view fallback; // when the file lacks the key
    // Read first when present; for the two commands whose hint otherwise comes from their
    // caption's key (the caption's key is then `key`).
    std::string_view preferredKey;
    // Most keys caption one object; the toolbar/menu pairs caption two, in this order.
    TLanguageTarget first;
    TLanguageTarget second;
    std::string_view section;
};

// Texts the window fills in or picks while it runs; "%1" and "%2" stand for what is filled in.
enum class TLanguageText {
    ltFindNoMatch,
    ltFindCount, // %1 the current match, %2 how many
    ltNewRowBelow,
    ltNewRowsBelow, // %1 how many
    ltViewingHistory,
    ltLampHigh, // %1 the line's name
    ltLampLow,
    ltLampUnknown,
    ltPasteAsIs, // the last choice for pasted line ends
    ltModemPortNotOpen,
};
inline constexpr int kLanguageTextCount = static_cast<int>(TLanguageText::ltModemPortNotOpen) + 1;

struct TLanguageTextKey {
    TLanguageText text;
    std::string_view section;
    std::string_view key;
    std::string_view fallback;
};

inline constexpr std::string_view kLangOptions = "LangOptions";
inline constexpr std::string_view kTerminalFont = "TerminalFont";
inline constexpr std::string_view kMenu = "Menu";
inline constexpr std::string_view kDialog = "Dialog";
// Captions of the controls outside the menus, and the texts the window fills in.
inline constexpr std::string_view kControls = "Controls";
inline constexpr std::string_view kMessages = "Messages";
inline constexpr std::string_view kTransCountMessage = "TransCountMessage";
inline constexpr std::string_view kTransCountMessageDefault =
    "Total transmit count is %d.\\nDo you return value to 0?";

inline constexpr std::string_view kDefaultLanguageName = "?";
inline constexpr int kDefaultLanguageID = 128; // Shift-JIS
inline constexpr std::string_view kDefaultFontName = "MS UI Gothic";
inline constexpr int kDefaultFontSize = 9;
inline constexpr int kDefaultTerminalCharset = 0;
inline constexpr std::string_view kDefaultTerminalName = "Courier New";

// Every caption and hint, in the order they are set.
std::span<const TLanguageKey> LanguageMenuKeys();
// Every text of TLanguageText, in its order.
std::span<const TLanguageTextKey> LanguageTextKeys();

} // namespace brisel
