#pragma once
// What the board sends, in order: text, and long generated streams (counting bytes, flood text)
// that are produced only as fast as the line takes them. Filled by the board and by an
// upload's transfer thread; emptied by the line loop.
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <string_view>

namespace virelo::sim {

enum class Stream : uint8_t {
    Counting, // 0x00, 0x01, ... 0xFF, 0x00, ...
    Text,     // lines of 78 printable characters, each followed by CR LF
};

// Byte `index` of a generated stream.
uint8_t streamByte(Stream stream, uint64_t index);

class Outbox {
public:
    // `wake` tells the line loop that there is something to send; it may be called from any
    // thread.
    explicit Outbox(std::function<void()> wake = {})
        : wake_(std::move(wake)) {}

    void write(std::string_view text);
    void write(std::span<const uint8_t> bytes);
    void stream(Stream kind, uint64_t count);
    // Fills `room` with the next bytes; how many.
    size_t take(std::span<uint8_t> room);
    bool empty() const;
    // Bytes waiting, streams counted at their full remaining length.
    uint64_t queued() const;
    void clear();
    // Tells the line loop to look at the board again (an upload has news).
    void wake() const
    {
        if (wake_)
            wake_();
    }

private:
    struct Piece {
        std::string bytes;
        size_t taken = 0;
        bool generated = false;
        Stream kind = Stream::Counting;
        uint64_t next = 0;
        uint64_t count = 0;
    };
    mutable std::mutex mutex_;
    std::deque<Piece> pieces_;
    std::function<void()> wake_;
};

} // namespace virelo::sim
