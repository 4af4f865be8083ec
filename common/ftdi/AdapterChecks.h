#pragma once
// What the configurator does with FTDI control: the latency warning at port open and the
// RS-485 terminator menu item of the Z310 / Z420 boards.
#include "ftdi/Ftdi.h"

#include <QString>

#include <functional>
#include <optional>

namespace virelo {

// "Latency timer value is large. (16ms)" + LF + "Response is improved by setting a small value."
QString LatencyMessage(int latencyMs);
// A reply allowance below the latency becomes latency + 50.
int RaisedTimeoutOffset(int offset, int latencyMs);

// The port-open step: when the port's latency timer is above 1 ms, `inform` shows the latency
// message, the timer is set to 1 ms, and the returned offset is raised as above. Otherwise the
// offset comes back unchanged and nothing is shown.
int CheckLatencyOnOpen(const TFtdi& ftdi, const std::string& portName, int com, int timeoutOffset,
                       const std::function<void(const QString&)>& inform);

struct TBoardDetection {
    TIFType IFType = dxIF_ETC;
    std::optional<bool> terminatorOn; // the state read from the board
};
// A Z310 whose terminator can be read, else such a Z420, else any other adapter.
TBoardDetection DetectBoard(const TFtdi& ftdi, int com);

struct TTerminatorItem {
    bool enabled = false;
    bool visible = false;
    bool checked = false;
    QString caption;
};

// Refreshes the item for the selected port (run when the menu opens and at port open). While
// the port is open the item is only disabled; while another program holds it the item stays as
// it is; otherwise the board is detected again.
void UpdateTerminatorItem(TTerminatorItem& item, TIFType& IFType, bool portOpen, int selectedCom, const TFtdi& ftdi);

enum class TTerminatorClick {
    Beep, // the port is open, here or in another program: nothing changes
    Switched,
    Failed, // the check mark moved but the board did not take it
};
TTerminatorClick ClickTerminatorItem(TTerminatorItem& item, TIFType IFType, bool portOpen, int selectedCom, const TFtdi& ftdi);

} // namespace virelo
