/*
 * Builds, at compile time, the one table that ties each key of section "Menu" to its English
 * default and to the window object it captions. Three small builders fill the rows, and which
 * builder is used decides the property that is set: a title, an action's text or its tips. The
 * finished array is handed out as a read-only span, so whoever applies or checks a language file
 * walks the same rows in the same order. The rows hold views of string literals, so nothing is
 * allocated and nothing expires while the program runs.
 */
#include "lang/LanguageKeys.h"

#include <array>

namespace brisel {
namespace {

using enum TLanguageProperty;

// One key may title two objects, as "File.COMMON" does for "ToolBarFile" and then "MenuFile". With
// `second` left out, as for "Menu.COMMON", the second target still carries lpTitle, so only its
// empty objectName tells that it is unused.
constexpr TLanguageKey title(std::string_view key, std::string_view fallback, std::string_view first,
                             std::string_view second = {})
{
    return {key, fallback, {}, {first, lpTitle}, {second, lpTitle}};
}

// The key and the action's name are separate arguments because they need not agree:
// "Help.ActionAbout" captions the object "ActionVersion". The second target stays empty.
constexpr TLanguageKey caption(std::string_view key, std::string_view fallback, std::string_view action)
{
    return {key, fallback, {}, {action, lpCaption}, {}};
}

// Leave `preferredKey` empty unless the hint shares its caption's key. For "Help.ActionAbout" a
// file is asked for "Help.ActionAboutHint" first, then for "Help.ActionAbout"; a file with only
// "Help.ActionAbout=À propos" therefore shows that text as caption and as hint, and the English
// default is used only when both keys are absent.
constexpr TLanguageKey hint(std::string_view key, std::string_view fallback, std::string_view action,
                            std::string_view preferredKey = {})
{
    return {key, fallback, preferredKey, {action, lpHint}, {}};
}

// Hint keys are the caption key followed by "Hint"; both are spelled out so a reader can grep
// a key and find the object it captions.
constexpr std::array kMenuKeys{
    title("Menu.COMMON", "&Menu", "ToolBarMenu"),
    title("File.COMMON", "&File", "ToolBarFile", "MenuFile"),
    title("Edit.COMMON", "&Edit", "ToolBarEdit", "MenuEdit"),
    title("Comm.COMMON", "&Comm", "ToolBarComm", "MenuComm"),
    title("Trans.COMMON", "&Transfer", "ToolBarTrans", "MenuTrans"),
    title("Baud.COMMON", "&Baudrate", "ToolBarBaud"),
    title("View.COMMON", "View(&D)", "MenuView"),
    title("Help.COMMON", "&Help", "MenuHelp"),
    title("View.Toolbar", "Toolbar", "MenuViewToolbar"),
    caption("View.Toolbar.File", "File", "ActionViewToolbarFile"),
    caption("View.Toolbar.Comm", "Comm", "ActionViewToolbarComm"),
    caption("View.Toolbar.Edit", "Edit", "ActionViewToolbarEdit"),
    caption("View.Toolbar.Trans", "Transfer", "ActionViewToolbarTrans"),
    caption("View.Toolbar.Monitor", "Monitor", "ActionViewToolbarMonitor"),
    caption("View.Toolbar.Baudrate", "Baudrate", "ActionViewToolbarBaudrate"),

    caption("File.ActionSetProperty", "&Property...", "ActionSetProperty"),
    hint("File.ActionSetPropertyHint", "Port Setting.", "ActionSetProperty"),
    caption("File.ActionLogToFile", "&Log...", "ActionLogToFile"),
    hint("File.ActionLogToFileHint", "Logging of communication.", "ActionLogToFile"),
    caption("File.ActionExit", "&Exit", "ActionExit"),
    hint("File.ActionExitHint", "Exit.", "ActionExit"),
    caption("Edit.ActionCopy", "Copy", "ActionCopy"),
    hint("Edit.ActionCopyHint", "Copy", "ActionCopy"),
    caption("Edit.ActionPaste", "Paste", "ActionPaste"),
    hint("Edit.ActionPasteHint", "Paste", "ActionPaste"),
    caption("Edit.ActionSelectAll", "Select all", "ActionSelectAll"),
    hint("Edit.ActionSelectAllHint", "Select all", "ActionSelectAll"),
    caption("View.ActionEchoBack", "Loca echo", "ActionEchoBack"),
    hint("View.ActionEchoBackHint", "Loca echo back.", "ActionEchoBack"),
    caption("View.ActionBinaryMode", "Hex display mode", "ActionBinaryMode"),
    hint("View.ActionBinaryModeHint", "Hex display mode.", "ActionBinaryMode"),
    caption("View.ActionFixToolbar", "Fi&x toolbar.", "ActionFixToolbar"),
    hint("View.ActionFixToolbarHint", "To limit the movement of the toolbar.", "ActionFixToolbar"),
    caption("View.ActionShoeHexEditor", "HEX edit...", "ActionShoeHexEditor"),
    hint("View.ActionShoeHexEditorHint", "Show HEX editor.", "ActionShoeHexEditor"),
    caption("Comm.ActionConnect", "&Connect", "ActionConnect"),
    hint("Comm.ActionConnectHint", "Connect port.", "ActionConnect"),
    caption("Comm.ActionDisconnect", "&Disconnect", "ActionDisconnect"),
    hint("Comm.ActionDisconnectHint", "Disconnect port.", "ActionDisconnect"),
    caption("Comm.ActionUSBReset", "&Reset(only ftdi chip)", "ActionUSBReset"),
    hint("Comm.ActionUSBResetHint", "Send reset signal(only ftdi chip).", "ActionUSBReset"),
    caption("Trans.ActionFileTransmit", "&Transmit file...", "ActionFileTransmit"),
    hint("Trans.ActionFileTransmitHint", "Selected file & start to transmit.", "ActionFileTransmit"),
    caption("Trans.ActionFileReceive", "&Receive file...", "ActionFileReceive"),
    hint("Trans.ActionFileReceiveHint", "Selected file & start to recieve.", "ActionFileReceive"),
    caption("Trans.ActionExecScript", "Execute &scrpit", "ActionExecScript"),
    hint("Trans.ActionExecScriptHint", "Execute scrpit.", "ActionExecScript"),
    caption("Trans.ActionFileTransCancel", "Cancel transfer", "ActionFileTransCancel"),
    hint("Trans.ActionFileTransCancelHint", "&Cancel transfer processing.", "ActionFileTransCancel"),
    caption("Help.ActionTransmitCount", "&Total transmit count...", "ActionTransmitCount"),
    hint("Help.ActionTransmitCountHint", "Show total transmit count.", "ActionTransmitCount"),
    caption("Help.ActionAbout", "&About...", "ActionVersion"),
    // A file with its own hint key shows it; otherwise the caption's key is read, as older
    // files expect.
    hint("Help.ActionAbout", "Show version information.", "ActionVersion", "Help.ActionAboutHint"),
    caption("Help.ActionHelp", "&Help", "ActionHelp"),
    hint("Help.ActionHelp", "Show help.", "ActionHelp", "Help.ActionHelpHint"),
};

} // namespace

// The span points into a constant with static storage, so callers may keep it. Its length comes
// from the array itself, so a new row needs no count changed, but its place in the array is its
// place in the order of application.
std::span<const TLanguageKey> LanguageMenuKeys() { return kMenuKeys; }

} // namespace brisel
