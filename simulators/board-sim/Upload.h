#pragma once
// One upload the boot loader receives: the raw format (the file's bytes and their 8-bit sum) or
// a file through the terminal's own XMODEM, YMODEM and ZMODEM engines.
#include "board-sim/Outbox.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace virelo::sim {

using BoardClock = std::chrono::steady_clock;

// The largest file the raw format carries.
inline constexpr uint64_t kRawLimit = 524288;

struct UploadResult {
    bool ok = false;
    uint64_t bytes = 0;
    uint32_t crc32 = 0;
    std::string reason; // when not ok
    // "OK <bytes> <crc32 as 8 lower-case hex digits>" or "NG <reason>"
    std::string text() const;
};

class Upload {
public:
    virtual ~Upload() = default;
    // Bytes from the line; how many were taken.
    virtual size_t feed(std::span<const uint8_t> bytes, BoardClock::time_point now) = 0;
    // The result once the upload has ended.
    virtual std::optional<UploadResult> poll(BoardClock::time_point now) = 0;
    // When poll() must run next without input, if ever.
    virtual std::optional<BoardClock::time_point> deadline() const = 0;
    // After the end: bytes taken by feed() that were not part of the upload (a command typed
    // right after it).
    virtual std::vector<uint8_t> takeUnread() { return {}; }
};

struct UploadSettings {
    std::optional<uint64_t> rawSize;
    // A raw upload waits this long for its first byte (the sender picks its file first), then
    // ends on a silence of rawSilence.
    std::chrono::milliseconds rawStartWait{30000};
    std::chrono::milliseconds rawSilence{1000};
    std::string folder; // a private folder for received files
};

// The protocol names of "load": x, x1k, xg, y, yg, z, raw.
bool isUploadProtocol(std::string_view name);
// Starts an upload of a known protocol; the engines answer through `out`.
std::unique_ptr<Upload> startUpload(std::string_view protocol, const UploadSettings& settings, Outbox& out,
                                    BoardClock::time_point now);

// CRC-32 as zlib and the crc32 tool compute it.
uint32_t crc32Of(std::span<const uint8_t> bytes);

} // namespace virelo::sim
