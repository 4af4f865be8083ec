#include "ftdi/PortInUse.h"

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace virelo {

namespace {

bool isNumber(std::string_view s)
{
    return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
}

// Any open file of any visible process on this device. Processes of other users stay hidden
// from a normal user; the busy open below covers those that opened the port exclusively.
bool heldByAProcess(dev_t device)
{
    DIR* proc = ::opendir("/proc");
    if (!proc)
        return false;
    bool held = false;
    while (!held) {
        const dirent* process = ::readdir(proc);
        if (!process)
            break;
        if (!isNumber(process->d_name))
            continue;
        const std::string fdFolder = std::string("/proc/") + process->d_name + "/fd";
        DIR* fds = ::opendir(fdFolder.c_str());
        if (!fds)
            continue;
        while (const dirent* fd = ::readdir(fds)) {
            struct stat st {};
            if (isNumber(fd->d_name) && ::stat((fdFolder + "/" + fd->d_name).c_str(), &st) == 0
                && S_ISCHR(st.st_mode) && st.st_rdev == device) {
                held = true;
                break;
            }
        }
        ::closedir(fds);
    }
    ::closedir(proc);
    return held;
}

} // namespace

bool TtyInUse(const std::string& devicePath)
{
    struct stat st {};
    if (devicePath.empty() || ::stat(devicePath.c_str(), &st) != 0 || !S_ISCHR(st.st_mode))
        return false;
    if (heldByAProcess(st.st_rdev))
        return true;
    const int fd = ::open(devicePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno == EBUSY;
    // Our ports also hold a lock on the device, which root's open passes but the lock does not.
    const bool locked = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return locked;
}

} // namespace virelo
