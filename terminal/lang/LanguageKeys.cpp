/*
 * Builds, at compile time, the two tables that tie the keys of a language file to the window.
 * Small constexpr builders fix the section and the property of a row, so the first table spells
 * out just the key, its default and the object names it goes to. The second table holds the texts
 * the window asks for by enum value, and a static_assert keeps a row's index equal to that value.
 * Both are handed out as spans over constant arrays, so a caller may keep a span for the life of
 * the program and no start-up order has to be observed.
 */
#include "lang/LanguageKeys.h"

#include <array>

namespace brisel {
namespace {

using enum TLanguageProperty;

// One key can title two objects, so a toolbar and the menu of the same name cannot drift apart:
// "File.COMMON" goes to both ToolBarFile and MenuFile. With `second` left out, as for
// "Baud.COMMON", the second target has an empty object name and stands for no object.
constexpr TLanguageKey title(std::string_view key, std::string_view fallback, std::string_view first,
                             std::string_view second = {})
{
    // The braces fill TLanguageKey by position: key, fallback, preferredKey, first, second,
    // section. Four of these are string views, so a change in the struct's field order would put
    // texts in the wrong fields here without a compile error.
    return {key, fallback, {}, {first, lpTitle}, {second, lpTitle}, kMenu};
}

// The row has no preferred key and no second target. For the View.Toolbar entries the key and the
// object name differ in form, so both are given rather than one being derived from the other.
constexpr TLanguageKey caption(std::string_view key, std::string_view fallback, std::string_view action)
{
    // The empty braces leave `second` with an empty name and a zero property, which reads as
    // lpTitle; test the object name, not the property, to learn whether a second target is there.
    return {key, fallback, {}, {action, lpCaption}, {}, kMenu};
}

// Goes to the same action as the caption row but with lpHint, so the two never overwrite each
// other. `preferredKey` is given just for the About and Help commands: there `key` repeats the
// caption's key, so a file with "Help.ActionAbout=À propos" and no "Help.ActionAboutHint" shows "À
// propos" as caption and hint alike.
constexpr TLanguageKey hint(std::string_view key, std::string_view fallback, std::string_view action,
                            std::string_view preferredKey = {})
{
    // `preferredKey` comes third here although it is the last parameter, because the struct's
    // order counts in the braces.
    return {key, fallback, preferredKey, {action, lpHint}, {}, kMenu};
}

// Like a caption row but looked up in [Controls]. A line such as "Find.MatchCase=..." under [Menu]
// therefore has no effect on the control. What lpCaption changes depends on the kind of object:
// "Extras.HistoryRowsOff" sets the text SpinHistoryRows shows for its lowest value, not a label
// beside it.
constexpr TLanguageKey control(std::string_view key, std::string_view fallback, std::string_view object)
{
    return {key, fallback, {}, {object, lpCaption}, {}, kControls};
}

// A control may have a caption row and a hint row, as CheckVt220Keys does, or a hint row alone, as
// the find bar's buttons FindPrevious, FindNext and FindClose do; their own captions are then left
// to the window's design.
constexpr TLanguageKey controlHint(std::string_view key, std::string_view fallback, std::string_view object)
{
    return {key, fallback, {}, {object, lpHint}, {}, kControls};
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
    caption("Comm.ActionTelnetConnect", "&Connect Telnet", "ActionTelnetConnect"),
    hint("Comm.ActionTelnetConnectHint", "Connect to the Telnet host.", "ActionTelnetConnect"),
    caption("Comm.ActionTelnetDisconnect", "&Disconnect Telnet", "ActionTelnetDisconnect"),
    hint("Comm.ActionTelnetDisconnectHint", "Close the Telnet session.", "ActionTelnetDisconnect"),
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

    // Commands and controls younger than the first language files: the defaults are the
    // window's own captions, so an older file leaves them as they were.
    caption("Edit.ActionFind", "Find...", "ActionFind"),
    hint("Edit.ActionFindHint", "Find text on the screen and in its history.", "ActionFind"),
    caption("Edit.ActionClearHistory", "Clear screen and history", "ActionClearHistory"),
    hint("Edit.ActionClearHistoryHint", "Clear the screen and the rows kept in its history.", "ActionClearHistory"),
    caption("Comm.ActionDtr", "DTR", "ActionDtr"),
    hint("Comm.ActionDtrHint", "Raise or drop DTR on the open port.", "ActionDtr"),
    caption("Comm.ActionRts", "RTS", "ActionRts"),
    hint("Comm.ActionRtsHint", "Raise or drop RTS on the open port.", "ActionRts"),
    caption("Comm.ActionSendBreak", "Send Break", "ActionSendBreak"),
    hint("Comm.ActionSendBreakHint", "Send a 250 ms break.", "ActionSendBreak"),

    control("Find.Label", "Find:", "FindLabel"),
    control("Find.Text", "Find", "FindText"),
    control("Find.MatchCase", "Match case", "FindMatchCase"),
    controlHint("Find.PreviousHint", "Previous match (Shift+Enter)", "FindPrevious"),
    controlHint("Find.NextHint", "Next match (Enter)", "FindNext"),
    controlHint("Find.CloseHint", "Close (Esc)", "FindClose"),
    control("Extras.Group", "Extras", "GroupExtras"),
    control("Extras.EnterSends", "Enter sends:", "LabelEnterSends"),
    control("Extras.PasteLineEnds", "Pasted line ends:", "LabelPasteLineEnds"),
    control("Extras.LogTimestamps", "Text log with timestamps", "CheckLogTimestamps"),
    controlHint("Extras.LogTimestampsHint", "The local time each line began in front of it; off: the raw bytes.",
                "CheckLogTimestamps"),
    control("Extras.LogAppend", "Append to an existing log", "CheckLogAppend"),
    control("Extras.Vt220Keys", "VT220 keys (Home, End, PgUp, PgDn, Insert, F1-F12)", "CheckVt220Keys"),
    controlHint("Extras.Vt220KeysHint", "Off: these keys send nothing, for boards that want nothing.",
                "CheckVt220Keys"),
    control("Extras.HistoryRows", "History rows:", "LabelHistoryRows"),
    controlHint("Extras.HistoryRowsHint", "Rows kept after they scroll off the screen (0 keeps none).",
                "SpinHistoryRows"),
    control("Extras.HistoryRowsOff", "off", "SpinHistoryRows"),
};

using enum TLanguageText;

// The size is spelled out, unlike that of kMenuKeys, so one row too many does not compile. One row
// too few does compile: the missing last row is zero-filled and its text reads as ltFindNoMatch
// (0), which the order check below then catches. The section is part of the row because not all of
// these texts live in [Messages]; "Extras.PasteAsIs" is kept in [Controls] with the captions
// around it.
constexpr std::array<TLanguageTextKey, kLanguageTextCount> kTextKeys{{
    {ltFindNoMatch, kMessages, "Find.NoMatch", "No match"},
    {ltFindCount, kMessages, "Find.Count", "%1 of %2"},
    {ltNewRowBelow, kMessages, "Status.NewRowBelow", "1 new row below"},
    {ltNewRowsBelow, kMessages, "Status.NewRowsBelow", "%1 new rows below"},
    {ltViewingHistory, kMessages, "Status.ViewingHistory", "Viewing history"},
    {ltLampHigh, kMessages, "Lamp.High", "%1 high"},
    {ltLampLow, kMessages, "Lamp.Low", "%1 low"},
    {ltLampUnknown, kMessages, "Lamp.Unknown", "%1: not known (port closed, or it reports no modem lines)"},
    {ltPasteAsIs, kControls, "Extras.PasteAsIs", "As is"},
    {ltModemPortNotOpen, kMessages, "Modem.PortNotOpen", "port not open"},
}};

// Each text sits at its own index, so the window can look one up by its name.
constexpr bool inOrder()
{
    // Compares a row's enum value with its position. If the rows of ltLampHigh (5) and ltLampLow
    // (6) changed places, index 5 would hold 6 and the result would be false.
    for (int i = 0; i < kLanguageTextCount; ++i)
        if (static_cast<int>(kTextKeys[static_cast<std::size_t>(i)].text) != i)
            return false;
    // Reached when positions 0 to kLanguageTextCount - 1 hold exactly those values, which also
    // rules out a duplicate or a gap.
    return true;
}
// Stops the build instead of letting the window show a wrong text. kLanguageTextCount is derived
// from ltModemPortNotOpen, so a new text belongs before that value, or the count has to be moved
// to the new last one.
static_assert(inOrder());

} // namespace

// The array's length is deduced from its rows and travels in the span, so a row can be added
// without touching a count.
std::span<const TLanguageKey> LanguageMenuKeys() { return kMenuKeys; }

// Callers may index this span with the enum value cast to an integer, relying on the check above.
std::span<const TLanguageTextKey> LanguageTextKeys() { return kTextKeys; }

} // namespace brisel
