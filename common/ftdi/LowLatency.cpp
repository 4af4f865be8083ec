/*
 * Turns on a tty's low-latency flag by reading its serial settings, changing them only if needed,
 * and reading them again to see that the flag stayed.
 */
#include "ftdi/LowLatency.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace virelo {

bool RequestLowLatency(const std::string& devicePath)
{
    // Without O_NONBLOCK the open could wait for a carrier signal.
    const int fd = ::open(devicePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    serial_struct info{};
    bool set = ::ioctl(fd, TIOCGSERIAL, &info) == 0;
    if (set && (info.flags & ASYNC_LOW_LATENCY) == 0) {
        info.flags |= ASYNC_LOW_LATENCY;
        set = ::ioctl(fd, TIOCSSERIAL, &info) == 0 && ::ioctl(fd, TIOCGSERIAL, &info) == 0
            && (info.flags & ASYNC_LOW_LATENCY) != 0;
    }
    ::close(fd);
    return set;
}

} // namespace virelo
