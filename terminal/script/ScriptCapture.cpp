/*
 * Keeps the latest received bytes in a fixed buffer, oldest first, and searches them for a text.
 */
#include "ScriptCapture.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace brisel {

void TScriptCapture::Queue(const uint8_t* data, size_t size)
{
    constexpr size_t kKeep = kSize - 1;
    // A chunk this large replaces the whole content; only its last 4095 bytes are kept.
    if (size >= kKeep) {
        std::memcpy(buffer_.data(), data + (size - kKeep), kKeep);
        length_ = kKeep;
        return;
    }
    if (length_ + size > kKeep) {
        // With 4000 bytes held and 200 arriving, 105 are dropped and 3895 move to the front, which
        // makes 4095 again.
        size_t drop = length_ + size - kKeep;
        std::memmove(buffer_.data(), buffer_.data() + drop, length_ - drop);
        length_ -= drop;
    }
    std::memcpy(buffer_.data() + length_, data, size);
    length_ += size;
}

bool TScriptCapture::Find(const QByteArray& text) const
{
    if (text.isEmpty() || static_cast<size_t>(text.size()) > length_)
        return false;
    std::string_view hay(reinterpret_cast<const char*>(buffer_.data()), length_);
    return hay.find(std::string_view(text.constData(), static_cast<size_t>(text.size()))) != std::string_view::npos;
}

} // namespace brisel
