// The byte interpreter of ScreenBuffer: control characters, ESC [ sequences and SGR colours.
#include "screen/ScreenBuffer.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace brisel {
namespace {

// Colours of SGR 30..37 and 40..47, normal and bold. Black is grey unless bold.
constexpr std::array<TColor, 8> kNormal = {
    Rgb(128, 128, 128),
    Rgb(128, 0, 0),
    Rgb(0, 128, 0),
    Rgb(128, 128, 0),
    Rgb(0, 0, 128),
    Rgb(128, 0, 128),
    Rgb(0, 128, 128),
    Rgb(192, 192, 192),
};
constexpr std::array<TColor, 8> kBold = {
    Rgb(0, 0, 0),
    Rgb(255, 0, 0),
    Rgb(0, 255, 0),
    Rgb(255, 255, 0),
    Rgb(0, 0, 255),
    Rgb(255, 0, 255),
    Rgb(0, 255, 255),
    Rgb(255, 255, 255),
};

// Colour index of a text colour value, -1 when the value is none. 17..23 are an older
// numbering of red, blue, magenta, green, yellow, cyan, white.
int TextColourIndex(int v)
{
    if (v >= 30 && v <= 37)
        return v - 30;
    // Indexed by v - 17 and holding palette indices: 18 reads kOld[1] = 4, the same entry as SGR
    // 34.
    constexpr std::array<int, 7> kOld = {1, 4, 5, 2, 3, 6, 7};
    if (v >= 17 && v <= 23)
        return kOld[static_cast<std::size_t>(v - 17)];
    return -1;
}

constexpr int kBel = 7, kBs = 8, kHt = 9, kLf = 10, kFf = 12, kCr = 13, kEsc = 27;

} // namespace

void ScreenBuffer::WriteBuf(const void* buffer, std::size_t count)
{
    const auto* p = static_cast<const uint8_t*>(buffer);
    const uint8_t* const end = p + count;
    while (p < end) {
        // Runs of printable bytes are the bulk of any stream; store them a row piece at a time.
        if (state_ == ScrState::Normal && *p >= 32)
            p += PutRun(p, static_cast<std::size_t>(end - p));
        else
            Step(*p++);
    }
    // Spans are held back during the loop so that neighbouring runs merge; without this flush the
    // listener would not hear of text that ends in the middle of a row.
    FlushSpan();
}

void ScreenBuffer::Step(uint8_t b)
{
    switch (state_) {
    case ScrState::Normal:
        if (b < 32)
            Control(b);
        else
            PutRun(&b, 1);
        break;
    // Only '[' opens a sequence. Any other byte is swallowed, even a second ESC, so ESC ESC [31m
    // prints [31m.
    case ScrState::Escape:
        if (b == '[') {
            state_ = ScrState::Sequence;
            numcnt_ = 1;
            // -1 marks a parameter that was not given, which Sequence tells apart from a typed 0.
            numeric_.fill(-1);
        } else {
            state_ = ScrState::Normal;
        }
        break;
    case ScrState::Sequence:
        Sequence(b);
        break;
    }
}

std::size_t ScreenBuffer::PutRun(const uint8_t* p, std::size_t n)
{
    const auto room = static_cast<std::size_t>(columns_ - cur_.x + 1);
    const std::size_t limit = std::min(n, room);
    std::size_t k = 1;
    while (k < limit && p[k] >= 32)
        ++k;

    Row& rw = row(cur_.y);
    const int c0 = cur_.x - 1;
    Materialize(rw, c0);
    const auto from = static_cast<std::size_t>(c0);
    std::memcpy(rw.c->ch.data() + from, p, k);
    std::fill_n(rw.c->text.data() + from, k, textColor_);
    std::fill_n(rw.c->back.data() + from, k, backColor_);
    const int last = c0 + static_cast<int>(k); // 1-based column of the last cell written
    rw.used = std::max(rw.used, last);

    if (spanRow_ != cur_.y) {
        FlushSpan();
        spanRow_ = cur_.y;
        spanLo_ = cur_.x;
        spanHi_ = last;
    } else {
        spanLo_ = std::min(spanLo_, cur_.x);
        spanHi_ = std::max(spanHi_, last);
    }

    cur_.x = last + 1;
    if (cur_.x > columns_) {
        CarriageReturn();
        LineFeed();
    }
    return k;
}

void ScreenBuffer::Control(uint8_t b)
{
    switch (b) {
    case kBel:
        listener_->bell();
        break;
    case kBs:
        cur_.x = std::max(1, cur_.x - 1);
        break;
    case kHt: {
        // Stops are columns 9, 17, 25 and so on: column 1 goes to 9, while column 75 gives 81 and
        // wraps on an 80-column screen.
        const int next = ((cur_.x - 1) / 8) * 8 + 9;
        if (next > columns_) {
            CarriageReturn();
            LineFeed();
        } else {
            cur_.x = next;
        }
        break;
    }
    case kLf:
        LineFeed();
        if (lineBreak_ == TLineBreak::LF)
            CarriageReturn();
        break;
    case kFf:
        ClrScr();
        break;
    case kCr:
        CarriageReturn();
        if (lineBreak_ == TLineBreak::CR)
            LineFeed();
        break;
    case kEsc:
        state_ = ScrState::Escape;
        break;
    default:
        break;
    }
}

void ScreenBuffer::Sequence(uint8_t b)
{
    if (b >= '0' && b <= '9') {
        // Parameters past the tenth are dropped; values saturate instead of overflowing.
        if (numcnt_ <= kParams) {
            int32_t& v = numeric_[static_cast<std::size_t>(numcnt_ - 1)];
            const int d = b - '0';
            if (v < 0)
                v = 0;
            // The test runs before the multiplication: 214748364 followed by 7 still fits as
            // INT32_MAX, followed by 8 it saturates. Further digits leave it there.
            v = v > (INT32_MAX - d) / 10 ? INT32_MAX : v * 10 + d;
        }
        return;
    }
    if (b == ';') {
        // Stops at kParams + 1, the value that makes the digit branch drop its input.
        if (numcnt_ <= kParams)
            ++numcnt_;
        return;
    }
    if (b == '>')
        return;

    // Every byte that gets here ends the sequence, control characters and '?' included; after ESC
    // [? the rest, such as 25l, is printed.
    state_ = ScrState::Normal;
    const int p1 = Param(1);
    // A missing count means 1, but a typed 0 stays 0 and moves nothing. The wide type keeps cur_.y
    // + INT32_MAX from overflowing before MoveTo clamps it.
    const long long n = p1 < 0 ? 1 : p1;
    switch (b) {
    case 'A':
        MoveTo(cur_.x, cur_.y - n);
        break;
    case 'B':
        MoveTo(cur_.x, cur_.y + n);
        break;
    case 'C':
        MoveTo(cur_.x + n, cur_.y);
        break;
    case 'D':
        MoveTo(cur_.x - n, cur_.y);
        break;
    case 'H':
    case 'f':
        // Missing parameters arrive as -1 and are clamped to 1, so a bare ESC [H goes home.
        MoveTo(Param(2), p1);
        break;
    case 'J':
        if (p1 < 0 || p1 == 2)
            ClrScr();
        break;
    case 'K':
        if (p1 < 0)
            ClrEol();
        break;
    case 'M':
        if (p1 < 0)
            UpEoP();
        break;
    case 'h':
        if (p1 == 5)
            SetCursor(false);
        break;
    case 'l':
        if (p1 == 5)
            SetCursor(true);
        break;
    case 'm':
        Sgr();
        break;
    case 's':
        saved_ = cur_;
        break;
    case 'u':
        MoveTo(saved_.x, saved_.y);
        break;
    default:
        break;
    }
}

void ScreenBuffer::Sgr()
{
    // Code 7 swaps the colours in force when the sequence began, not those set by earlier
    // parameters of the same sequence.
    const TColor t0 = textColor_;
    const TColor b0 = backColor_;
    const auto reset = [this] {
        bold_ = false;
        textColor_ = kResetText;
        backColor_ = kResetBack;
    };
    const auto k = std::count_if(numeric_.begin(), numeric_.end(), [](int32_t v) { return v >= 0; });
    if (k == 0) {
        reset();
        return;
    }
    for (int i = 1; i <= k; ++i) {
        const int v = Param(i);
        // Chosen anew for each parameter, so 1;31 gives the bright red and 31;1 the dark one.
        const auto& palette = bold_ ? kBold : kNormal;
        if (const int t = TextColourIndex(v); t >= 0) {
            textColor_ = palette[static_cast<std::size_t>(t)];
        } else if (v >= 40 && v <= 47) {
            backColor_ = palette[static_cast<std::size_t>(v - 40)];
        } else if (v == 1) {
            bold_ = true;
        } else if (v == 7) {
            textColor_ = b0;
            backColor_ = t0;
        } else if (v == 2 || v == 3 || v == 4 || v == 5 || v == 6 || v == 8) {
            // accepted without a visible effect
        } else {
            // Reached by 0 and by every code not handled above.
            reset();
        }
    }
}

} // namespace brisel
