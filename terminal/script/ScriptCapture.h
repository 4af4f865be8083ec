#pragma once
// The look-ahead capture: what the board sent while a line ran, searched for the text the next
// wait line expects.
#include <QByteArray>

#include <array>
#include <cstddef>
#include <cstdint>

namespace brisel {

class TScriptCapture {
public:
    static constexpr size_t kSize = 4096;

    // Appends a received chunk. When it does not fit the oldest bytes make room, so the most
    // recent 4095 bytes are always there: a prompt after a long boot banner is still seen.
    void Queue(const uint8_t* data, size_t size);
    void Clear() { length_ = 0; }
    size_t Length() const { return length_; }
    // The text occurs in the buffer as one run of bytes; an empty text never does.
    bool Find(const QByteArray& text) const;

private:
    std::array<uint8_t, kSize> buffer_{};
    size_t length_ = 0;
};

} // namespace brisel
