#pragma once
// An lrzsz program behind socat on a fresh pty. lrzsz flushes its tty on exit, which on a pty
// would throw away our last bytes, so it talks over socat's socketpair instead. The pty's slave
// side stays open here so nothing lrzsz sends before our side opens the port is lost.
#include <string>
#include <sys/types.h>

namespace brisel::test {

class TLrzszPeer {
public:
    TLrzszPeer(const std::string& command, const std::string& folder);
    ~TLrzszPeer();
    TLrzszPeer(const TLrzszPeer&) = delete;
    TLrzszPeer& operator=(const TLrzszPeer&) = delete;

    const std::string& SlavePath() const { return slavePath_; }
    // True when the peer has ended within timeoutMs.
    bool Wait(int timeoutMs);

private:
    int master_ = -1;
    int slave_ = -1;
    pid_t pid_ = -1;
    std::string slavePath_;
};

} // namespace brisel::test
