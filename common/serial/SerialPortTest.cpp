/*
 * Exercises a serial port over a kernel pseudo-terminal, so no hardware is needed. The port opens
 * the slave by its path while the test plays the far end through the master descriptor. Reads are
 * expected to return a byte count, 0 when the time runs out and -1 once the far end has closed.
 */
#include "serial/SerialPort.h"

#include <gtest/gtest.h>
#include <pty.h>
#include <string>
#include <unistd.h>

using virelo::LineSettings;
using virelo::SerialPort;

namespace {

struct Pty {
    int master = -1;
    int slave = -1;
    std::string path;
    Pty()
    {
        char name[256] = {};
        // A fatal ASSERT cannot be used in a constructor, so a failed openpty is recorded here and
        // the test runs on to its own check of open().
        EXPECT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
        path = name;
    }
    ~Pty()
    {
        ::close(master);
        ::close(slave);
    }
};

} // namespace

TEST(SerialPort, OpensAPtyAndMovesBytesBothWays)
{
    Pty pty;
    SerialPort port;
    ASSERT_TRUE(port.open(pty.path)) << port.lastError();
    ASSERT_EQ(port.write("hello", 5), 5);
    char buf[16] = {};
    ASSERT_EQ(::read(pty.master, buf, sizeof buf), 5);
    EXPECT_EQ(std::string(buf, 5), "hello");

    // The length is passed because the first byte is zero. With no newline the bytes get through
    // only outside canonical mode, and 0x11 is XON, which software flow control on input would
    // swallow.
    ASSERT_EQ(::write(pty.master, "\x00\xff\x11", 3), 3);
    unsigned char in[8] = {};
    ASSERT_EQ(port.read(in, sizeof in, 1000), 3);
    EXPECT_EQ(in[0], 0x00);
    EXPECT_EQ(in[1], 0xff);
    EXPECT_EQ(in[2], 0x11);
}

TEST(SerialPort, ReadTimesOutWithZeroWhenNothingArrives)
{
    Pty pty;
    SerialPort port;
    ASSERT_TRUE(port.open(pty.path));
    char c;
    EXPECT_EQ(port.read(&c, 1, 10), 0);
    EXPECT_EQ(port.read(&c, 1, 0), 0);
}

TEST(SerialPort, AcceptsLineSpeedsOutsideTheStandardTable)
{
    Pty pty;
    SerialPort port;
    ASSERT_TRUE(port.open(pty.path));
    // The same open port takes each speed in turn; ending on 9600 checks that an ordinary speed
    // still works after the unusual ones.
    for (uint32_t baud : {57143u, 1000000u, 3000000u, 4500000u, 10500000u, 9600u}) {
        EXPECT_TRUE(port.setBaudRate(baud)) << baud << ": " << port.lastError();
        EXPECT_EQ(port.baudRate(), baud);
    }
}

TEST(SerialPort, OpeningAMissingDeviceFailsWithAReason)
{
    SerialPort port;
    EXPECT_FALSE(port.open("/dev/does-not-exist-virelo"));
    EXPECT_FALSE(port.isOpen());
    EXPECT_NE(port.lastError().find("does-not-exist"), std::string::npos);
}

TEST(SerialPort, ReadReportsFailureWhenTheOtherSideCloses)
{
    auto* pty = new Pty;
    SerialPort port;
    ASSERT_TRUE(port.open(pty->path));
    ::close(pty->master);
    // Keeps the destructor from closing that descriptor number a second time, when it might
    // already belong to something else.
    pty->master = -1;
    char c;
    EXPECT_EQ(port.read(&c, 1, 200), -1);
    delete pty;
}

TEST(SerialPort, PurgeDropsUnreadInput)
{
    Pty pty;
    SerialPort port;
    ASSERT_TRUE(port.open(pty.path));
    ASSERT_EQ(::write(pty.master, "junk", 4), 4);
    char c;
    // Wait until the bytes have reached the slave's queue.
    ASSERT_EQ(port.read(&c, 1, 1000), 1);
    ASSERT_EQ(::write(pty.master, "more", 4), 4);
    // One byte of "junk" was read, so at most three are left; a count of four means the second
    // write has begun to arrive.
    while (port.inputQueued() < 4) {
        usleep(1000);
    }
    port.purge(true, false);
    EXPECT_EQ(port.inputQueued(), 0);
    EXPECT_EQ(port.read(&c, 1, 0), 0);
}

// A pty keeps no modem lines and ignores a break; what the port says about them must not be a
// made-up "all lines low" or a failure, and the bytes around a break keep their order.
TEST(SerialPort, ABreakOnAPtyKeepsTheBytesAroundItInOrderAndItsLinesAreUnknown)
{
    Pty pty;
    SerialPort port;
    EXPECT_FALSE(port.sendBreak()) << "a closed port sends no break";
    EXPECT_FALSE(port.modemLines());
    ASSERT_TRUE(port.open(pty.path));
    EXPECT_FALSE(port.modemLines()) << "a pty has no modem lines to report";
    ASSERT_EQ(port.write("ab", 2), 2);
    EXPECT_TRUE(port.sendBreak()) << port.lastError();
    ASSERT_EQ(port.write("cd", 2), 2);
    char buf[8] = {};
    std::string seen;
    while (seen.size() < 4) {
        const ssize_t n = ::read(pty.master, buf, sizeof buf);
        // Stops the test before a -1 could be cast to a huge size. One read may return only part
        // of the four bytes, hence the loop.
        ASSERT_GT(n, 0);
        seen.append(buf, static_cast<size_t>(n));
    }
    EXPECT_EQ(seen, "abcd");
    port.close();
    EXPECT_FALSE(port.sendBreak());
    EXPECT_NE(port.lastError().find("not open"), std::string::npos) << port.lastError();
}
