/*
 * Frames messages and opens the Unix sockets that carry them. encodeFrame and parseHeader must
 * agree on the same offsets. The descriptors from listenAt, connectTo and acceptOne are
 * non-blocking and close-on-exec, and the caller has to close them. connectTo checks the other
 * end's user itself, while acceptOne leaves that to its caller.
 */
#include "channel/ChannelSocket.h"
#include "channel/LittleEndian.h"

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace virelo::channel {

namespace {

constexpr char kMagic[4] = {'V', 'R', 'C', '1'};

bool makeAddress(const std::string& path, sockaddr_un& addr)
{
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    // The terminating NUL must fit too, so a path that exactly fills sun_path is refused rather
    // than cut.
    if (path.size() >= sizeof addr.sun_path)
        return false;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    return true;
}

} // namespace

QByteArray encodeFrame(uint32_t sender, int32_t kind, const QByteArray& payload)
{
    // A 5-byte payload gives a 21-byte frame whose size field, at offset 12, holds 5.
    QByteArray frame(static_cast<qsizetype>(kHeaderSize), '\0');
    std::memcpy(frame.data(), kMagic, 4);
    putU32(frame.data() + 4, sender);
    putU32(frame.data() + 8, static_cast<uint32_t>(kind));
    putU32(frame.data() + 12, static_cast<uint32_t>(payload.size()));
    frame.append(payload);
    return frame;
}

// The caller must have at least kHeaderSize bytes; no length is checked here.
std::optional<FrameHeader> parseHeader(const char* bytes)
{
    if (std::memcmp(bytes, kMagic, 4) != 0)
        return std::nullopt;
    FrameHeader h;
    h.sender = getU32(bytes + 4);
    h.kind = static_cast<int32_t>(getU32(bytes + 8));
    h.size = getU32(bytes + 12);
    if (h.size > kMaxPayload)
        return std::nullopt;
    return h;
}

int listenAt(const std::string& path, std::string* error)
{
    sockaddr_un addr{};
    if (!makeAddress(path, addr)) {
        if (error)
            *error = "socket path too long: " + path;
        return -1;
    }
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        if (error)
            *error = std::string("socket: ") + std::strerror(errno);
        return -1;
    }
    // bind creates the file and chmod narrows it before listen, so no connection can be made while
    // the wider mode is in place.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0
        || ::chmod(path.c_str(), 0600) != 0 || ::listen(fd, 16) != 0) {
        if (error)
            *error = "cannot listen at " + path + ": " + std::strerror(errno);
        ::close(fd);
        return -1;
    }
    return fd;
}

int connectTo(const std::string& path, ConnectResult& result)
{
    result = ConnectResult::Failed;
    sockaddr_un addr{};
    if (!makeAddress(path, addr))
        return -1;
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        // Saved first because close may overwrite errno.
        const int err = errno;
        ::close(fd);
        if (err == ECONNREFUSED)
            result = ConnectResult::Stale;
        else if (err == EAGAIN)
            result = ConnectResult::Busy;
        return -1;
    }
    if (!peerIsSameUser(fd)) {
        ::close(fd);
        result = ConnectResult::Foreign;
        return -1;
    }
    result = ConnectResult::Connected;
    return fd;
}

bool peerIsSameUser(int fd)
{
    ucred cred{};
    socklen_t len = sizeof cred;
    // A failed query counts as another user.
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0)
        return false;
    return cred.uid == ::geteuid();
}

int acceptOne(int listenFd)
{
    for (;;) {
        int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        // Only an interrupted call is repeated; an empty queue and all other errors return -1.
        if (fd >= 0 || errno != EINTR)
            return fd;
    }
}

} // namespace virelo::channel
