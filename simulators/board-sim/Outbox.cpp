/*
 * Queues what the board sends and hands it out in chunks of whatever size the reader has room for.
 * Text is stored as bytes, but a stream is kept as kind, count and position and made into bytes in
 * take(), so a billion bytes need one small entry. Writers add at the back and take() empties from
 * the front, under one mutex, which keeps text and streams in order.
 */
#include "board-sim/Outbox.h"

#include <algorithm>

namespace virelo::sim {

uint8_t streamByte(Stream stream, uint64_t index)
{
    if (stream == Stream::Counting)
        return static_cast<uint8_t>(index);
    const uint64_t column = index % 80;
    if (column == 78)
        return '\r';
    if (column == 79)
        return '\n';
    // Each line starts one character later than the one before, within the 95 printable ones:
    // index 0 is a space, index 80 is '!'.
    return static_cast<uint8_t>(' ' + (index / 80 + column) % 95);
}

namespace {

// streamByte() for a run of bytes, without a division per byte.
void fill(Stream stream, uint64_t index, std::span<uint8_t> out)
{
    if (stream == Stream::Counting) {
        for (uint8_t& b : out)
            b = static_cast<uint8_t>(index++);
        return;
    }
    uint64_t line = index / 80;
    unsigned column = static_cast<unsigned>(index % 80);
    unsigned character = static_cast<unsigned>((line + column) % 95);
    for (uint8_t& b : out) {
        if (column < 78) {
            b = static_cast<uint8_t>(' ' + character);
            // Steps to the next character and goes from '~' back to the space, as the % 95 in
            // streamByte() does.
            character = character == 94 ? 0 : character + 1;
        } else {
            b = column == 78 ? '\r' : '\n';
        }
        if (++column == 80) {
            column = 0;
            ++line;
            character = static_cast<unsigned>(line % 95);
        }
    }
}

} // namespace

void Outbox::write(std::string_view text)
{
    if (text.empty())
        return;
    {
        std::lock_guard lock(mutex_);
        // Text joins the last piece unless that is a stream; then it needs a new piece to come out
        // behind it.
        if (pieces_.empty() || pieces_.back().generated)
            pieces_.emplace_back();
        pieces_.back().bytes.append(text);
    }
    // Called after the lock is released, so the callback may use this Outbox without a deadlock.
    if (wake_)
        wake_();
}

void Outbox::write(std::span<const uint8_t> bytes)
{
    write(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

void Outbox::stream(Stream kind, uint64_t count)
{
    if (count == 0)
        return;
    {
        std::lock_guard lock(mutex_);
        pieces_.push_back({.generated = true, .kind = kind, .count = count});
    }
    if (wake_)
        wake_();
}

size_t Outbox::take(std::span<uint8_t> room)
{
    std::lock_guard lock(mutex_);
    size_t filled = 0;
    while (filled < room.size() && !pieces_.empty()) {
        Piece& p = pieces_.front();
        if (p.generated) {
            const size_t n = static_cast<size_t>(std::min<uint64_t>(room.size() - filled, p.count - p.next));
            fill(p.kind, p.next, room.subspan(filled, n));
            p.next += n;
            filled += n;
            // An unfinished piece means that the room is full. Finished ones are removed, so no
            // used-up piece stays in the queue.
            if (p.next < p.count)
                break;
        } else {
            const size_t n = std::min(room.size() - filled, p.bytes.size() - p.taken);
            std::copy_n(p.bytes.begin() + static_cast<std::ptrdiff_t>(p.taken), n, room.begin() + static_cast<std::ptrdiff_t>(filled));
            p.taken += n;
            filled += n;
            if (p.taken < p.bytes.size())
                break;
        }
        pieces_.pop_front();
    }
    return filled;
}

bool Outbox::empty() const
{
    std::lock_guard lock(mutex_);
    return pieces_.empty();
}

uint64_t Outbox::queued() const
{
    std::lock_guard lock(mutex_);
    uint64_t n = 0;
    for (const Piece& p : pieces_)
        n += p.generated ? p.count - p.next : p.bytes.size() - p.taken;
    return n;
}

void Outbox::clear()
{
    std::lock_guard lock(mutex_);
    pieces_.clear();
}

} // namespace virelo::sim
