/*
 * Drives a Linux tty as a raw serial line through non-blocking calls, with poll doing all the
 * waiting for data or buffer space. open() locks the device and sets up an eventfd before apply()
 * programs the line; read() and write() try the descriptor first and go to waitLine() when it has
 * nothing to give or no room. Both hold their own mutex for the whole call, and close() signals
 * the eventfd and then takes both mutexes before it releases the descriptors. Failures leave their
 * text in error_, which has a separate lock.
 */
#include "serial/SerialPort.h"
#include "serial/PortPermission.h"

#include <asm/termbits.h>
#include <cerrno>
#include <chrono>
#include <algorithm>
#include <cstring>
#include <string>
#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace virelo {

SerialPort::~SerialPort() { close(); }

// Builds the text from errno, so a caller that finds a failure without a system call sets errno
// first. The false result lets callers return fail(...) directly.
bool SerialPort::fail(const std::string& what)
{
    setError(what + ": " + std::strerror(errno));
    return false;
}

void SerialPort::setError(std::string text)
{
    std::lock_guard lock(errorMutex_);
    error_ = std::move(text);
}

// Returns a copy, since another thread may replace the text once the lock is released.
std::string SerialPort::lastError() const
{
    std::lock_guard lock(errorMutex_);
    return error_;
}

std::string UnsupportedLineSettings(const LineSettings& settings)
{
    if (settings.dataBits < 5 || settings.dataBits > 8)
        return std::to_string(settings.dataBits) + " data bits cannot be set on this system";
    if (settings.stopBits == StopBits::OneAndHalf && settings.dataBits != 5)
        return "1.5 stop bits exist only with 5 data bits";
    // CSTOPB is a single bit whose meaning depends on the character size, so the two longer stop
    // lengths cannot both be offered for one size.
    if (settings.stopBits == StopBits::Two && settings.dataBits == 5)
        return "2 stop bits cannot be set with 5 data bits on this system (it gives 1.5)";
    if (settings.baudRate == 0)
        return "a line speed of 0 bps cannot be set";
    return {};
}

bool SerialPort::open(const std::string& path, const LineSettings& settings)
{
    // Reopening starts from a closed port, so a failure further down leaves the object closed, not
    // on its earlier device.
    close();
    setError({});
    std::string unsupported = UnsupportedLineSettings(settings);
    if (!unsupported.empty()) {
        setError(unsupported);
        errno = EINVAL;
        return false;
    }
    // O_NOCTTY keeps the line from becoming the controlling terminal. O_NONBLOCK keeps open from
    // waiting for carrier and makes a full or empty queue answer EAGAIN, on which the read and
    // write loops rely.
    int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && errno == EACCES) {
        // The reason alone leaves a new user stuck; the text says what to do.
        std::string problem = PortPermissionProblem(path);
        // The helper makes system calls of its own, so errno is put back for the caller and for
        // the general message below, used when the helper has no text.
        errno = EACCES;
        if (!problem.empty()) {
            setError(std::move(problem));
            return false;
        }
    }
    if (fd < 0)
        return fail("cannot open " + path);
    // Exclusive use: a second opener (the other program) gets EBUSY instead of sharing bytes.
    // TIOCEXCL is the tty's own lock, which root passes; the flock stops root as well.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved first because closing the descriptor may change errno.
        int err = errno == EWOULDBLOCK ? EBUSY : errno;
        ::close(fd);
        errno = err;
        return fail("cannot open " + path + " (held by another program)");
    }
    ioctl(fd, TIOCEXCL);
    wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wakeFd_ < 0) {
        int err = errno;
        ::close(fd);
        errno = err;
        return fail("cannot open " + path);
    }
    // Published only once the eventfd exists: close() and waitLine() take a valid fd_ to mean that
    // wakeFd_ is valid too.
    fd_ = fd;
    path_ = path;
    if (!apply(settings)) {
        std::string err = lastError();
        close();
        setError(err);
        return false;
    }
    return true;
}

void SerialPort::close()
{
    if (fd_ < 0)
        return;
    // Wake whoever waits on the line, then wait for them to leave before the descriptor goes.
    closing_ = true;
    // Nothing reads the eventfd, so it stays readable and one write wakes a waiting reader and a
    // waiting writer alike.
    uint64_t one = 1;
    [[maybe_unused]] ssize_t woken = ::write(wakeFd_, &one, sizeof one);
    // Taking both locks waits out any call still inside read() or write(). A thread that was
    // queued for a lock gets it after fd_ has become -1 and fails with EBADF.
    std::scoped_lock lock(writeMutex_, readMutex_);
    ::close(fd_);
    fd_ = -1;
    ::close(wakeFd_);
    wakeFd_ = -1;
    // Cleared while the locks are still held, so that a later open() starts with a usable port.
    closing_ = false;
}

// Called with the read or write mutex held, which keeps close() from releasing either descriptor
// during the poll.
int SerialPort::waitLine(short events, int timeoutMs)
{
    pollfd pfd[2] = {{fd_, events, 0}, {wakeFd_, POLLIN, 0}};
    for (;;) {
        int r = poll(pfd, 2, timeoutMs);
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0)
            return -1;
        // Closing takes precedence, even when the line is ready at the same moment.
        if (pfd[1].revents & POLLIN)
            return -2;
        if (r == 0)
            return 0;
        if (pfd[0].revents & POLLNVAL) {
            // poll itself succeeded, so errno is set by hand for the caller's fail().
            errno = EBADF;
            return -1;
        }
        // An error or hang-up counts as ready: the caller's next read or write then meets the
        // failure and reports it.
        return pfd[0].revents & (events | POLLERR | POLLHUP) ? 1 : 0;
    }
}

bool SerialPort::apply(const LineSettings& settings)
{
    if (fd_ < 0) {
        errno = EBADF;
        return fail("port not open");
    }
    struct termios2 tio {};
    if (ioctl(fd_, TCGETS2, &tio) != 0) {
        if (errno != ENOTTY)
            return fail("cannot read line settings");
        setError(path_ + " is not a serial port");
        return false;
    }
    // The flags are built from nothing, so no echo, line editing or character translation from an
    // earlier user of the tty survives. CLOCAL ignores the carrier line, and BOTHER takes the
    // speed as a plain number from c_ispeed and c_ospeed.
    tio.c_iflag = IGNBRK;
    tio.c_oflag = 0;
    tio.c_lflag = 0;
    tio.c_cflag = CREAD | CLOCAL | BOTHER;
    switch (settings.dataBits) {
    case 5: tio.c_cflag |= CS5; break;
    case 6: tio.c_cflag |= CS6; break;
    case 7: tio.c_cflag |= CS7; break;
    // A size such as 9 lands here too, but the check below refuses it before anything reaches the
    // driver.
    default: tio.c_cflag |= CS8; break;
    }
    // Repeated here because apply() and setBaudRate() can be called without going through open().
    std::string unsupported = UnsupportedLineSettings(settings);
    if (!unsupported.empty()) {
        setError(unsupported);
        errno = EINVAL;
        return false;
    }
    if (settings.stopBits != StopBits::One)
        tio.c_cflag |= CSTOPB;
    switch (settings.parity) {
    case Parity::None: break;
    case Parity::Odd: tio.c_cflag |= PARENB | PARODD; break;
    case Parity::Even: tio.c_cflag |= PARENB; break;
    // CMSPAR makes the parity bit constant; PARODD then selects mark, and its absence selects
    // space.
    case Parity::Mark: tio.c_cflag |= PARENB | PARODD | CMSPAR; break;
    case Parity::Space: tio.c_cflag |= PARENB | CMSPAR; break;
    }
    if (settings.flow == FlowControl::RtsCts)
        tio.c_cflag |= CRTSCTS;
    else if (settings.flow == FlowControl::XonXoff)
        tio.c_iflag |= IXON | IXOFF;
    tio.c_ispeed = settings.baudRate;
    tio.c_ospeed = settings.baudRate;
    // With both at 0 the driver never holds a read back, so the time-out is left to waitLine().
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    if (ioctl(fd_, TCSETS2, &tio) != 0)
        return fail("cannot set line settings");
    // Recorded only after the driver accepted them, so setBaudRate() builds on the last settings
    // that worked.
    settings_ = settings;
    baudRate_ = settings.baudRate;
    return true;
}

bool SerialPort::setBaudRate(uint32_t baud)
{
    LineSettings s = settings_;
    s.baudRate = baud;
    return apply(s);
}

bool SerialPort::setLowLatency(bool on)
{
    struct serial_struct ss {};
    // The current values are read first, so that only the latency flag differs when the structure
    // is written back.
    if (ioctl(fd_, TIOCGSERIAL, &ss) != 0)
        return fail("low-latency mode not supported");
    if (on)
        ss.flags |= ASYNC_LOW_LATENCY;
    else
        ss.flags &= ~ASYNC_LOW_LATENCY;
    if (ioctl(fd_, TIOCSSERIAL, &ss) != 0)
        return fail("cannot set low-latency mode");
    return true;
}

long SerialPort::write(const void* data, size_t size, int timeoutMs)
{
    using Clock = std::chrono::steady_clock;
    // Held for the whole message, so that bytes from two writers do not mix, even when a message
    // goes out in several pieces.
    std::lock_guard lock(writeMutex_);
    if (fd_ < 0 || closing_) {
        errno = EBADF;
        fail("port not open");
        return -1;
    }
    // With a negative time-out this value is never looked at.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    auto* p = static_cast<const uint8_t*>(data);
    size_t done = 0;
    while (done < size) {
        ssize_t n = ::write(fd_, p + done, size - done);
        if (n > 0) {
            // The kernel may take part of the data: of 100 bytes it might accept 60, and the next
            // pass offers the remaining 40.
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN) {
            fail("write failed");
            return -1;
        }
        // Waits run in slices of at most a second, after which the write is tried again. A
        // time-out of 2500 ms gives slices of about 1000, 1000 and 500.
        int wait = 1000;
        if (timeoutMs >= 0) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            // With a time-out of 0 the loop still writes what fits at once, then ends here with a
            // short count.
            if (left <= 0)
                break;
            wait = static_cast<int>(std::min<long long>(left, 1000));
        }
        int r = waitLine(POLLOUT, wait);
        if (r == -2)
            break;
        if (r < 0) {
            fail("write wait failed");
            return -1;
        }
    }
    return static_cast<long>(done);
}

long SerialPort::read(void* data, size_t size, int timeoutMs)
{
    // Checked before the lock, so a thread that reads in a loop does not queue for the mutex while
    // close() wants it.
    if (closing_)
        return 0;
    std::lock_guard lock(readMutex_);
    if (fd_ < 0) {
        errno = EBADF;
        fail("port not open");
        return -1;
    }
    // A raw tty with VMIN = 0 answers 0 both for "nothing yet" and at end of file, so poll
    // tells them apart: readable-but-empty twice in a row means the other side has gone.
    bool readableButEmpty = false;
    for (;;) {
        // Reading comes before waiting, so bytes already queued are returned even with a time-out
        // of 0.
        ssize_t n = ::read(fd_, data, size);
        if (n > 0)
            return n;
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN) {
            fail("read failed");
            return -1;
        }
        if (n < 0)
            readableButEmpty = false;
        else if (readableButEmpty) {
            // A read that returns 0 sets no errno, so one is supplied for the message.
            errno = EIO;
            fail("port closed by peer");
            return -1;
        }
        int r = waitLine(POLLIN, timeoutMs);
        if (r == 0 || r == -2)
            return 0;
        if (r < 0) {
            fail("read wait failed");
            return -1;
        }
        // poll reported the line ready, so a 0 from the next read means end of file, while EAGAIN
        // clears the mark again.
        readableButEmpty = true;
    }
}

bool SerialPort::drain()
{
    std::lock_guard lock(writeMutex_);
    // TCSBRK with a non-zero argument sends no break; it only waits for the output to leave.
    return ioctl(fd_, TCSBRK, 1) == 0 || fail("drain failed");
}

void SerialPort::purge(bool input, bool output)
{
    if (input && output)
        ioctl(fd_, TCFLSH, TCIOFLUSH);
    else if (input)
        ioctl(fd_, TCFLSH, TCIFLUSH);
    else if (output)
        ioctl(fd_, TCFLSH, TCOFLUSH);
}

int SerialPort::inputQueued() const
{
    int n = 0;
    // A failed query also gives 0, so 0 does not prove that the port is open.
    return ioctl(fd_, FIONREAD, &n) == 0 ? n : 0;
}

int SerialPort::outputQueued() const
{
    int n = 0;
    return ioctl(fd_, TIOCOUTQ, &n) == 0 ? n : 0;
}

bool SerialPort::setModemBit(int bit, bool on)
{
    // TIOCMBIS and TIOCMBIC touch only the bits passed in, so changing DTR leaves RTS as it was.
    return ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &bit) == 0 || fail("cannot set modem line");
}

bool SerialPort::modemBit(int bit) const
{
    int bits = 0;
    // A driver without modem lines reads as off here; modemLines() is the call that tells the two
    // apart.
    return ioctl(fd_, TIOCMGET, &bits) == 0 && (bits & bit) != 0;
}

bool SerialPort::setDtr(bool on) { return setModemBit(TIOCM_DTR, on); }
bool SerialPort::setRts(bool on) { return setModemBit(TIOCM_RTS, on); }
bool SerialPort::setBreak(bool on)
{
    // The break lasts until a call with false ends it, unlike the timed one in sendBreak().
    return ioctl(fd_, on ? TIOCSBRK : TIOCCBRK) == 0 || fail("cannot set break");
}
std::optional<ModemLines> SerialPort::modemLines() const
{
    int bits = 0;
    if (fd_ < 0 || ioctl(fd_, TIOCMGET, &bits) != 0)
        return std::nullopt;
    return ModemLines{.dtr = (bits & TIOCM_DTR) != 0,
                      .rts = (bits & TIOCM_RTS) != 0,
                      .cts = (bits & TIOCM_CTS) != 0,
                      .dsr = (bits & TIOCM_DSR) != 0,
                      .ring = (bits & TIOCM_RNG) != 0,
                      .dcd = (bits & TIOCM_CD) != 0};
}

bool SerialPort::sendBreak()
{
    // Shares the writers' lock, so the break falls between two messages and close() waits for it
    // to end.
    std::lock_guard lock(writeMutex_);
    if (fd_ < 0 || closing_) {
        errno = EBADF;
        return fail("port not open");
    }
    // TCSBRK with 0 is tcsendbreak(fd, 0): the kernel drains the output, then holds the break.
    return ioctl(fd_, TCSBRK, 0) == 0 || fail("cannot send a break");
}

bool SerialPort::cts() const { return modemBit(TIOCM_CTS); }
bool SerialPort::dsr() const { return modemBit(TIOCM_DSR); }
bool SerialPort::ring() const { return modemBit(TIOCM_RNG); }
bool SerialPort::dcd() const { return modemBit(TIOCM_CD); }

} // namespace virelo
