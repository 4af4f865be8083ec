#include "serial/SerialPort.h"
#include "serial/SerialReader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <pty.h>
#include <random>
#include <string>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

using virelo::ChunkHandover;
using virelo::LineSettings;
using virelo::SerialPort;
using virelo::SerialReader;
using virelo::StopBits;

namespace {

struct Pty {
    int master = -1;
    int slave = -1;
    std::string path;
    Pty()
    {
        char name[256] = {};
        EXPECT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
        path = name;
        // Raw on both sides so every byte value passes unchanged.
        termios t{};
        tcgetattr(slave, &t);
        cfmakeraw(&t);
        tcsetattr(slave, TCSANOW, &t);
        ::close(slave);
        slave = -1;
    }
    ~Pty() { ::close(master); }
};

// Counts the reader's requests; the test thread plays the user-interface thread.
struct Notifications {
    std::mutex mutex;
    std::condition_variable changed;
    // A count rather than a flag, so a request made before the consumer starts to wait is not
    // lost.
    int pending = 0;
    void Notify()
    {
        std::lock_guard lock(mutex);
        ++pending;
        changed.notify_all();
    }
    // Uses up one request. False after timeoutMs without one, so a stalled reader fails the test
    // instead of hanging it.
    bool WaitOne(int timeoutMs)
    {
        std::unique_lock lock(mutex);
        if (!changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return pending > 0; }))
            return false;
        --pending;
        return true;
    }
};

// The fixed seed gives the same bytes in each run, and their lack of pattern makes a lost,
// repeated or swapped chunk show up in a comparison.
std::vector<uint8_t> RandomBytes(size_t n)
{
    std::mt19937 gen(7);
    std::vector<uint8_t> v(n);
    for (auto& b : v)
        b = static_cast<uint8_t>(gen());
    return v;
}

} // namespace

TEST(SerialReader, HandsEveryByteInOrderToTheConsumerThread)
{
    Pty pty;
    SerialPort port;
    ASSERT_TRUE(port.open(pty.path)) << port.lastError();
    Notifications notes;
    ChunkHandover handover([&] { notes.Notify(); });
    SerialReader reader(port, handover);
    reader.Start();

    const auto sent = RandomBytes(4 * 1024 * 1024);
    // The master is in blocking mode, so a write sleeps once the pty is full. It needs its own
    // thread, because room appears only while the test thread delivers.
    std::thread writer([&] {
        size_t done = 0;
        while (done < sent.size()) {
            ssize_t n = ::write(pty.master, sent.data() + done, std::min<size_t>(8192, sent.size() - done));
            if (n > 0)
                done += static_cast<size_t>(n);
        }
    });
    std::vector<uint8_t> got;
    // The 30 seconds apply to each chunk, not to the whole transfer. The bytes are copied inside
    // the callback because the reader reuses its buffer once Deliver has released it.
    while (got.size() < sent.size() && notes.WaitOne(30000))
        handover.Deliver([&](const uint8_t* d, size_t n) { got.insert(got.end(), d, d + n); });
    writer.join();
    reader.Stop();
    ASSERT_EQ(got.size(), sent.size());
    EXPECT_TRUE(got == sent);
}

TEST(SerialReader, StopsReadingWhileTheConsumerIsBehindAndLosesNothing)
{
    Pty pty;
    SerialPort port;
    ASSERT_TRUE(port.open(pty.path)) << port.lastError();
    Notifications notes;
    ChunkHandover handover([&] { notes.Notify(); });
    SerialReader reader(port, handover, 1024);
    reader.Start();

    // Nobody delivers: the reader holds one chunk, the rest stays in the kernel until the
    // pty's buffers are full and the writer is held back.
    fcntl(pty.master, F_SETFL, fcntl(pty.master, F_GETFL) | O_NONBLOCK);
    const auto sent = RandomBytes(16 * 1024 * 1024);
    size_t written = 0;
    // Writes until the pty refuses more. A refusal counts as final only if one byte still does not
    // fit 20 ms later; if it fits, it is added to the total and the filling goes on.
    for (;;) {
        ssize_t n = ::write(pty.master, sent.data() + written, std::min<size_t>(4096, sent.size() - written));
        if (n > 0) {
            written += static_cast<size_t>(n);
            continue;
        }
        ASSERT_EQ(errno, EAGAIN);
        // Full: confirm the reader is not draining it behind our back.
        usleep(20000);
        n = ::write(pty.master, sent.data() + written, 1);
        if (n < 0)
            break;
        written += 1;
    }
    // Stopping short of 16 MiB proves the back-pressure: a reader that kept reading would have
    // made room for all of it.
    ASSERT_LT(written, sent.size()) << "the pty took everything: the reader did not stop";

    std::vector<uint8_t> got;
    // The reader announced its first chunk while the pty was filling, so that request is still
    // pending and the first wait returns at once. Each Deliver then frees the reader to fetch the
    // next chunk.
    while (got.size() < written && notes.WaitOne(30000))
        handover.Deliver([&](const uint8_t* d, size_t n) { got.insert(got.end(), d, d + n); });
    reader.Stop();
    ASSERT_EQ(got.size(), written);
    // Compares with the start of sent only, as the rest never entered the pty.
    EXPECT_TRUE(std::equal(got.begin(), got.end(), sent.begin()));
}

TEST(SerialReader, StopAndCloseReturnWhileTheReaderWaitsInTheHandover)
{
    Pty pty;
    SerialPort port;
    ASSERT_TRUE(port.open(pty.path)) << port.lastError();
    Notifications notes;
    ChunkHandover handover([&] { notes.Notify(); });
    SerialReader reader(port, handover);
    reader.Start();
    ASSERT_EQ(::write(pty.master, "abc", 3), 3);
    // Take stores the chunk before it notifies, so from here on the reader is inside Take and Stop
    // has to get it out through Cancel.
    ASSERT_TRUE(notes.WaitOne(30000));
    // The consumer never takes it (the user-interface thread is busy closing).
    reader.Stop();
    port.close();
    EXPECT_FALSE(handover.Deliver([](const uint8_t*, size_t) { FAIL() << "a chunk after close"; }));

    // Open again: the hand-over carries new bytes, not the old chunk.
    ASSERT_TRUE(port.open(pty.path)) << port.lastError();
    // Must come before Start: while the hand-over is cancelled, Take returns 0 at once and no
    // chunk would be announced. The untaken "abc" is dropped by Start itself.
    handover.Reset();
    reader.Start();
    ASSERT_EQ(::write(pty.master, "xyz", 3), 3);
    std::string got;
    // The three bytes may arrive in more than one chunk, so they are gathered until complete.
    while (got.size() < 3 && notes.WaitOne(30000))
        handover.Deliver([&](const uint8_t* d, size_t n) { got.append(reinterpret_cast<const char*>(d), n); });
    reader.Stop();
    EXPECT_EQ(got, "xyz");
}

TEST(SerialPortWrite, AHeldBackLineNeverFreezesTheWriter)
{
    const auto bytes = RandomBytes(4 * 1024 * 1024); // far more than a pty holds
    {
        Pty pty; // nobody reads the master: the line fills up and holds writes back
        SerialPort port;
        ASSERT_TRUE(port.open(pty.path)) << port.lastError();
        // A deadline: the write returns with what went out.
        long n = port.write(bytes.data(), bytes.size(), 50);
        EXPECT_GE(n, 0);
        EXPECT_LT(n, static_cast<long>(bytes.size()));
    }

    // No deadline: close() from another thread wakes it, and the descriptor goes only after the
    // writer has left.
    Pty pty;
    SerialPort port;
    ASSERT_TRUE(port.open(pty.path)) << port.lastError();
    std::atomic<long> result = -2;
    std::thread writer([&] { result = port.write(bytes.data(), bytes.size()); });
    // The line starts empty, so bytes at the far end can only be the writer's: it is inside
    // write() (a write that starts after close() finds no port and fails instead).
    int arrived = 0;
    while (arrived == 0 && result == -2) {
        pollfd far{pty.master, POLLIN, 0};
        poll(&far, 1, 1000);
        ioctl(pty.master, FIONREAD, &arrived);
    }
    port.close();
    writer.join();
    EXPECT_GT(result.load(), 0);
    EXPECT_LT(result.load(), static_cast<long>(bytes.size()));
    EXPECT_EQ(port.write("x", 1), -1);
}

TEST(SerialPortOpen, APortHeldElsewhereIsRefusedEvenForRoot)
{
    Pty pty;
    SerialPort first;
    ASSERT_TRUE(first.open(pty.path)) << first.lastError();
    SerialPort second;
    EXPECT_FALSE(second.open(pty.path));
    // Read straight after the refused open, so open() has to leave the cause in errno when it
    // returns.
    EXPECT_EQ(errno, EBUSY);
    first.close();
    EXPECT_TRUE(second.open(pty.path)) << second.lastError();
}

TEST(SerialPortOpen, RefusesFramesLinuxCannotMake)
{
    struct Case {
        int dataBits;
        StopBits stop;
        bool accepted;
    };
    const Case cases[] = {
        {8, StopBits::One, true},
        {8, StopBits::Two, true},
        {5, StopBits::OneAndHalf, true},
        {8, StopBits::OneAndHalf, false},
        {6, StopBits::OneAndHalf, false},
        {5, StopBits::Two, false},
        {4, StopBits::One, false},
    };
    Pty pty;
    for (const Case& c : cases) {
        SerialPort port;
        LineSettings s;
        s.dataBits = c.dataBits;
        s.stopBits = c.stop;
        EXPECT_EQ(port.open(pty.path, s), c.accepted) << c.dataBits << " bits, stop " << int(c.stop);
        EXPECT_EQ(port.lastError().empty(), c.accepted) << port.lastError();
        if (c.accepted) {
            termios t{};
            ASSERT_EQ(tcgetattr(port.fd(), &t), 0);
            EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.stop != StopBits::One);
        }
    }
}
