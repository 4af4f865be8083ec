/*
 * Creates a pseudo-terminal, sets its slave side raw and keeps the master, so that another program
 * can open the slave like a serial port. open() has to succeed before registerComPort(), which
 * enters the slave's path under a COM name; close() undoes both and also cleans up after a failed
 * open. An inotify descriptor reports opens of the slave, and the free functions choose and parse
 * COM numbers.
 */
#include "pty/Pty.h"

#include "serial/PortMap.h"

#include <asm/termbits.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace virelo::sim {

bool Pty::open(std::string* error)
{
    auto fail = [&](const char* what) {
        if (error)
            *error = std::string(what) + ": " + std::strerror(errno);
        // Comes after the message is built, since closing descriptors could overwrite errno.
        close();
        return false;
    };
    close();
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (master_ < 0)
        return fail("cannot create a pty");
    if (grantpt(master_) != 0 || unlockpt(master_) != 0)
        return fail("cannot unlock the pty");
    const char* name = ptsname(master_);
    if (!name)
        return fail("cannot name the pty");
    devicePath_ = name;
    const int slave = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (slave < 0)
        return fail("cannot open the pty");
    // Raw from the start, so nothing is echoed back before a program sets its own mode.
    termios2 tio{};
    const bool got = ioctl(slave, TCGETS2, &tio) == 0;
    tio.c_iflag = 0;
    tio.c_oflag = 0;
    tio.c_lflag = 0;
    // BOTHER takes the speed as a plain number from c_ispeed and c_ospeed instead of a fixed speed
    // code.
    tio.c_cflag = CS8 | CREAD | CLOCAL | BOTHER;
    tio.c_ispeed = tio.c_ospeed = 57600;
    const bool set = got && ioctl(slave, TCSETS2, &tio) == 0;
    // Not held open: the serial port class opens ttys exclusively, and only the last close
    // of the slave side ends that; a program must be able to close and reopen the port.
    ::close(slave);
    if (!set)
        return fail("cannot set up the pty");
    // The watch starts after the open above, so that one is not reported. Failure is not fatal:
    // opened_ stays -1 and idleWait() gives 2 ms instead of 100.
    opened_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (opened_ >= 0 && inotify_add_watch(opened_, name, IN_OPEN) < 0) {
        ::close(opened_);
        opened_ = -1;
    }
    return true;
}

bool Pty::registerComPort(int number, std::string* error)
{
    if (master_ < 0) {
        if (error)
            *error = "no pty";
        return false;
    }
    if (!virelo::registerComPort(number, devicePath_, error))
        return false;
    // Set on success only, so close() does not unregister a number whose registration failed.
    com_ = number;
    return true;
}

uint32_t Pty::lineSpeed() const
{
    termios2 tio{};
    if (master_ < 0 || ioctl(master_, TCGETS2, &tio) != 0)
        return 0;
    return tio.c_ospeed;
}

void Pty::drainOpened() const
{
    char buffer[1024];
    // The descriptor is non-blocking, so the loop ends once the queue is empty; unread events
    // would keep poll firing.
    while (opened_ >= 0 && ::read(opened_, buffer, sizeof buffer) > 0) {
    }
}

std::chrono::milliseconds Pty::idleWait() const
{
    return opened_ >= 0 ? std::chrono::milliseconds(100) : std::chrono::milliseconds(2);
}

void Pty::close()
{
    if (com_)
        virelo::unregisterComPort(*com_);
    com_.reset();
    for (int* fd : {&master_, &opened_}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
}

bool comTaken(int number)
{
    std::error_code ec;
    const auto entry = virelo::portsDir() / virelo::comName(number);
    // is_symlink looks at the link itself while exists follows it, so a link to a vanished device
    // is not taken.
    return std::filesystem::is_symlink(entry, ec) && std::filesystem::exists(entry, ec);
}

std::optional<int> chooseComNumber(std::optional<int> requested, int firstFree, std::string* error)
{
    const std::optional<int> com = requested ? requested : virelo::freeComNumber(firstFree);
    if (!com) {
        *error = "no free COM number";
        return std::nullopt;
    }
    if (comTaken(*com)) {
        *error = virelo::comName(*com) + " is in use";
        return std::nullopt;
    }
    return com;
}

cli::TTakeValue comOption(std::optional<int>& com)
{
    return [&com](const std::string& value, std::string&) {
        com = virelo::comNumber("COM" + value);
        return com.has_value();
    };
}

} // namespace virelo::sim
