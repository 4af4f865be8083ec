// The receive benchmarks' input: text with colours and line breaks, like a board's chatter, written
// through a raw pty as fast as the reader takes it.
#pragma once

#include <algorithm>
#include <pty.h>
#include <string>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace virelo::bench {

inline std::vector<char> Stream(size_t size)
{
    const char line[] = "\x1b[32mok\x1b[0m sensor 17 = 1023, motor 2 at 512 \x1b[1;33mwarn\x1b[0m step 123456789\r\n";
    std::vector<char> data;
    while (data.size() < size)
        data.insert(data.end(), line, line + sizeof line - 1);
    data.resize(size);
    return data;
}

struct PtyPair {
    int master = -1;
    std::string path;
    PtyPair()
    {
        int slave = -1;
        char name[256] = {};
        openpty(&master, &slave, name, nullptr, nullptr);
        termios t{};
        tcgetattr(slave, &t);
        cfmakeraw(&t);
        tcsetattr(slave, TCSANOW, &t);
        ::close(slave);
        path = name;
    }
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;
    ~PtyPair() { ::close(master); }
};

inline void Feed(int fd, const std::vector<char>& data)
{
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, std::min<size_t>(65536, data.size() - done));
        if (n > 0)
            done += static_cast<size_t>(n);
    }
}

} // namespace virelo::bench
