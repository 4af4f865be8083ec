#pragma once
// The port hand-over as both programs take part in it: a program closes its port for a peer that
// asks for it (open request) and takes it back once that peer lets it go (release notice).
#include <QString>

#include <cstdint>

namespace virelo {

enum class THandOverStep {
    None,       // the message is about another port, or asks nothing of ours
    ClosePort,  // close ours without announcing it: the peer is waiting to open it
    ReopenPort, // the peer let go of the port it took from us: open ours again
};

class TPortHandOver {
public:
    // `name` is the port the message names; `ownPort` the port this program has selected (empty:
    // none) and `ownOpen` whether it holds it open now.
    THandOverStep Received(int32_t kind, const QString& name, const QString& ownPort, bool ownOpen);
    // The user opened or closed the port: a port closed for a peer is no longer ours to take back.
    void Forget() { closedForPeer_ = false; }
    bool ClosedForPeer() const { return closedForPeer_; }

private:
    bool closedForPeer_ = false;
};

} // namespace virelo
