#pragma once
// A repeatable byte stream like a board's console output: text lines ending in CR LF, SGR colour
// changes and now and then a cursor move or an erase.
#include <cstdint>
#include <string>

namespace bench {

class Rng {
public:
    explicit Rng(uint64_t seed)
        : s_(seed) {}
    uint32_t next()
    {
        s_ ^= s_ << 13;
        s_ ^= s_ >> 7;
        s_ ^= s_ << 17;
        return static_cast<uint32_t>(s_);
    }
    uint32_t below(uint32_t n) { return next() % n; }

private:
    uint64_t s_;
};

inline std::string MakeStream(std::size_t size, uint64_t seed = 0x5eed)
{
    static const char* const kSgr[] = {"\033[0m", "\033[1;32m", "\033[31m", "\033[1;33;44m",
                                       "\033[m", "\033[36m", "\033[7m", "\033[1;37;41m"};
    static const char* const kMoves[] = {"\033[5;10H", "\033[2A", "\033[K", "\033[3C", "\033[H", "\033[12;1f"};
    Rng rng(seed);
    std::string s;
    s.reserve(size + 256);
    while (s.size() < size) {
        const uint32_t words = 2 + rng.below(10);
        for (uint32_t w = 0; w < words; ++w) {
            if (rng.below(6) == 0)
                s += kSgr[rng.below(8)];
            const uint32_t len = 1 + rng.below(8);
            for (uint32_t i = 0; i < len; ++i)
                s += static_cast<char>('!' + rng.below(94));
            s += ' ';
        }
        if (rng.below(20) == 0)
            s += kMoves[rng.below(6)];
        s += "\r\n";
    }
    s.resize(size);
    return s;
}

} // namespace bench
