#pragma once
// The socket side of a message channel: one listening Unix domain socket per receiver, one
// short connection per delivered message. A message is a 16-byte header (magic, sender handle,
// kind, payload size; little-endian) and the payload; the receiver answers one ack byte after
// its handler has run.
#include <QByteArray>

#include <cstdint>
#include <optional>
#include <string>

namespace virelo::channel {

constexpr size_t kHeaderSize = 16;
constexpr uint32_t kMaxPayload = 16u << 20;
constexpr char kAck = 0x06;

struct FrameHeader {
    uint32_t sender = 0;
    int32_t kind = 0;
    uint32_t size = 0;
};

QByteArray encodeFrame(uint32_t sender, int32_t kind, const QByteArray& payload);
// nullopt for a wrong magic or an oversized payload: the connection is dropped.
std::optional<FrameHeader> parseHeader(const char* bytes);

// A non-blocking listening socket at `path` (mode 0600); -1 on failure.
int listenAt(const std::string& path, std::string* error = nullptr);

enum class ConnectResult {
    Connected,
    Stale,   // a socket file nobody listens on any more
    Busy,    // the listener's queue is full: it does not accept
    Foreign, // the listener belongs to another user
    Failed,
};
// A non-blocking connection to `path`; the fd is -1 unless the result is Connected.
int connectTo(const std::string& path, ConnectResult& result);

// True when the process at the other end of `fd` runs as this user.
bool peerIsSameUser(int fd);

// Accepts one pending connection (non-blocking, close-on-exec); -1 when none is pending.
int acceptOne(int listenFd);

} // namespace virelo::channel
