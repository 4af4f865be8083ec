/*
 * Looks after two adapter settings around a serial port: the latency timer when the port is
 * opened, and the RS485 terminator offered as a menu item. The terminator item is first updated,
 * which finds the board and stores its type; a click then uses that type to switch. Both steps
 * first check whether the port is open here or in use elsewhere, and leave the adapter alone if
 * so.
 */
#include "ftdi/AdapterChecks.h"

#include <QLoggingCategory>

namespace virelo {

// Debug messages are off by default, so the detected type appears only when the category is
// enabled.
Q_LOGGING_CATEGORY(lcFtdi, "virelo.ftdi", QtInfoMsg)

QString LatencyMessage(int latencyMs)
{
    return QStringLiteral("Latency timer value is large. (") + QString::number(latencyMs) + QStringLiteral("ms)")
        + QLatin1Char('\n') + QStringLiteral("Response is improved by setting a small value.");
}

// With a latency of 16 ms, an offset of 10 becomes 66, while 16 or 20 stays as it is.
int RaisedTimeoutOffset(int offset, int latencyMs) { return offset < latencyMs ? latencyMs + 50 : offset; }

int CheckLatencyOnOpen(const TFtdi& ftdi, const std::string& portName, int com, int timeoutOffset,
                       const std::function<void(const QString&)>& inform)
{
    const TLatencyLookup lookup = ftdi.LatencyLookup(portName);
    // An unknown adapter or a latency already at 1 ms or less needs no message and no change.
    if (!lookup.found || lookup.latency <= 1)
        return timeoutOffset;
    if (inform)
        inform(LatencyMessage(lookup.latency));
    ftdi.SetLatency1ms(com);
    // Uses the latency read before the timer was set, so the offset still covers the old, slower
    // value.
    return RaisedTimeoutOffset(timeoutOffset, lookup.latency);
}

TBoardDetection DetectBoard(const TFtdi& ftdi, int com)
{
    TBoardDetection result;
    for (const TIFType board : {dxcIF_Z310, dxcIF_Z420}) {
        // Tests whether a reading came back, not whether the terminator is on: a board with it off
        // is recognised as well. The first board that answers wins; if none does, the result keeps
        // its defaults.
        if (const auto on = ftdi.ReadTerminator(com, board)) {
            result.IFType = board;
            result.terminatorOn = on;
            break;
        }
    }
    qCDebug(lcFtdi) << "IFType=" + QString::number(static_cast<int>(result.IFType));
    return result;
}

void UpdateTerminatorItem(TTerminatorItem& item, TIFType& IFType, bool portOpen, int selectedCom, const TFtdi& ftdi)
{
    if (portOpen) {
        item.enabled = false;
        return;
    }
    // Another program holds the port: the board cannot be asked without cutting it off, so the
    // item stays as it was.
    if (ftdi.PortInUse(selectedCom))
        return;
    item.enabled = true;
    const TBoardDetection found = DetectBoard(ftdi, selectedCom);
    IFType = found.IFType;
    // A type without pins hides the item, and its caption stays as it was.
    const TBoardPins* pins = BoardPins(IFType);
    item.visible = pins != nullptr;
    if (pins)
        item.caption = QStringLiteral("Enable RS485 Terminator (") + QLatin1String(pins->name) + QLatin1Char(')');
    // Without a reading the check mark keeps its last state.
    if (found.terminatorOn)
        item.checked = *found.terminatorOn;
}

TTerminatorClick ClickTerminatorItem(TTerminatorItem& item, TIFType IFType, bool portOpen, int selectedCom, const TFtdi& ftdi)
{
    // The port may have been taken since the last update, so this is asked again; a beep leaves
    // the item unchanged.
    if (portOpen || ftdi.PortInUse(selectedCom))
        return TTerminatorClick::Beep;
    item.checked = !item.checked;
    return ftdi.SwitchTerminator(item.checked, selectedCom, IFType) ? TTerminatorClick::Switched
                                                                    : TTerminatorClick::Failed;
}

} // namespace virelo
