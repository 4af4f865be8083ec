/*
 * Opens a raw pty pair and plays the far end of the line through its master side, while the
 * slave's path is given out for a port to open. The slave descriptor is held open too, so the
 * master stays usable before a port opens the path and after it closes again.
 */
#include "TransferPtyBoard.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <termios.h>
#include <unistd.h>

namespace brisel::test {

TPtyBoard::TPtyBoard()
{
    char name[256];
    if (openpty(&master_, &slave_, name, nullptr, nullptr) != 0)
        throw std::runtime_error("openpty failed");
    path_ = name;
    // Raw mode stops the tty layer from echoing, translating line ends or acting on control bytes,
    // so binary data passes unchanged.
    termios tio{};
    tcgetattr(slave_, &tio);
    cfmakeraw(&tio);
    tcsetattr(slave_, TCSANOW, &tio);
}

TPtyBoard::~TPtyBoard()
{
    close(slave_);
    close(master_);
}

void TPtyBoard::Write(const std::vector<uint8_t>& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            throw std::runtime_error("pty write failed");
        done += static_cast<size_t>(n);
    }
}

std::vector<uint8_t> TPtyBoard::Read(size_t count, int timeoutMs)
{
    std::vector<uint8_t> got;
    uint8_t buffer[4096];
    while (got.size() < count) {
        pollfd p{master_, POLLIN, 0};
        // The timeout starts anew for each chunk, so it limits silence, not the whole read.
        if (poll(&p, 1, timeoutMs) <= 0)
            break;
        ssize_t n = ::read(master_, buffer, std::min(sizeof buffer, count - got.size()));
        if (n <= 0)
            break;
        got.insert(got.end(), buffer, buffer + n);
    }
    return got;
}

// SIZE_MAX is out of reach, so silence or a failed read ends the loop.
std::vector<uint8_t> TPtyBoard::Drain(int quietMs) { return Read(SIZE_MAX, quietMs); }

} // namespace brisel::test
