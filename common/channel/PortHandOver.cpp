#include "channel/PortHandOver.h"

#include "channel/PortMessage.h"

namespace virelo {

THandOverStep TPortHandOver::Received(int32_t kind, const QString& name, const QString& ownPort, bool ownOpen)
{
    // Messages about other ports (the peer's own other lines) leave a pending take-back alone.
    if (ownPort.isEmpty() || !IsSamePortName(name, ownPort))
        return THandOverStep::None;
    if (kind == kPortOpenRequest) {
        // Asked again while it is away: a second peer is next in line, the port is not ours to take back.
        closedForPeer_ = ownOpen;
        return ownOpen ? THandOverStep::ClosePort : THandOverStep::None;
    }
    if (kind == kPortReleaseNotice && closedForPeer_ && !ownOpen) {
        closedForPeer_ = false;
        return THandOverStep::ReopenPort;
    }
    return THandOverStep::None;
}

} // namespace virelo
