// One port against a hand-driven pty: what arrives on the line around a reply.
#include "link/Operations.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace virelo::bus {
namespace {

using Bytes = std::vector<uint8_t>;

// Answers the first request with the given bytes, as a device (or noise) on the line would.
class Line {
public:
    // Opens the master side of a new pty; path() names the slave side, which the port opens as its
    // serial line. unlockpt has to come first, since a locked slave cannot be opened.
    Line()
    {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        grantpt(master_);
        unlockpt(master_);
        path_ = ptsname(master_);
    }
    // The thread still uses master_, so it is joined before the descriptor is closed.
    ~Line()
    {
        if (thread_.joinable())
            thread_.join();
        close(master_);
    }
    const std::string& path() const { return path_; }
    void answerWith(const Bytes& bytes)
    {
        // One request gets one answer, then the thread ends. The two-second limit on poll lets the
        // destructor's join return even when no request arrives.
        thread_ = std::thread([this, bytes] {
            pollfd pfd{master_, POLLIN, 0};
            uint8_t request[64];
            if (poll(&pfd, 1, 2000) > 0 && read(master_, request, sizeof request) > 0)
                [[maybe_unused]]
                ssize_t n = write(master_, bytes.data(), bytes.size());
        });
    }

private:
    int master_ = -1;
    std::string path_;
    std::thread thread_;
};

Bytes concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST(BusPort, FindsTheAddressedReplyBehindNoiseAndLateAnswers)
{
    // On the wire this is FF FF 01 04 00 0C 00 EE: length 4 counts the error, two parameters and
    // the checksum, and EE is the inverted sum 0x11 of the five bytes before it.
    const Bytes reply = buildStatus(Protocol::V1, 1, 0, Bytes{0x0C, 0x00});
    struct Row {
        const char* name;
        Bytes line;
        uint16_t expected;
    };
    // The false header claims ID 3 and 0x40 = 64 more bytes, so the real reply lies inside its
    // body and is found only by looking at those bytes again. The half reply ends after the error
    // byte, five bytes of eight, and sets two failure bits.
    const Row rows[] = {
        {"late answer of another ID first", concat({buildStatus(Protocol::V1, 9, 0, Bytes{1, 2}), reply}), 0},
        {"a false header swallowing the reply", concat({Bytes{0xFF, 0xFF, 0x03, 0x40}, reply}), 0},
        {"only another ID", buildStatus(Protocol::V1, 9, 0, Bytes{1, 2}), VBUS_ERR_OTHER_ID},
        {"nothing but noise", Bytes{0x12, 0xFF, 0x00, 0x77}, VBUS_ERR_TIMEOUT},
        {"half a reply", Bytes(reply.begin(), reply.begin() + 5), VBUS_ERR_TIMEOUT | VBUS_ERR_MALFORMED},
    };
    for (const Row& row : rows) {
        // A Line answers just once, so each row needs its own. The port is declared after it and
        // is therefore destroyed first.
        Line line;
        BusPort port(Protocol::V1);
        ASSERT_TRUE(port.open(line.path(), 1000000));
        // Plenty for the answering thread on a loaded machine; only the failing rows wait it out.
        port.setTimeOutOffset(std::chrono::milliseconds(250));
        line.answerWith(row.line);
        uint8_t value[2] = {};
        const ErrorWord e = readBlock(port, 1, 0, value);
        EXPECT_EQ(e.word, row.expected) << row.name;
        if (row.expected == 0) {
            EXPECT_EQ(value[0], 0x0C) << row.name;
        }
    }
}

// A refused ping may carry fewer parameters than the model number needs: it is not read then.
TEST(BusPort, PingTakesTheModelNumberOnlyFromACompleteAnswer)
{
    // No row sends this value, so finding it afterwards shows that ping left the model number
    // alone.
    constexpr uint16_t kUntouched = 0xBEEF;
    struct Row {
        const char* name;
        Bytes line;
        uint16_t expectedWord;
        uint16_t expectedModel;
    };
    const Row rows[] = {
        {"complete answer", buildStatus(Protocol::V2, 1, 0, Bytes{0x06, 0x04, 0x2A}), 0, 0x0406},
        {"refused, no parameters", buildStatus(Protocol::V2, 1, 0x01, Bytes{}), 0x01, kUntouched},
        {"refused, one parameter", buildStatus(Protocol::V2, 1, 0x01, Bytes{0x06}), 0x01, kUntouched},
    };
    for (const Row& row : rows) {
        Line line;
        BusPort port(Protocol::V2);
        ASSERT_TRUE(port.open(line.path(), 1000000));
        port.setTimeOutOffset(std::chrono::milliseconds(250));
        line.answerWith(row.line);
        uint16_t model = kUntouched;
        const ErrorWord e = ping(port, 1, &model);
        EXPECT_EQ(e.word, row.expectedWord) << row.name;
        EXPECT_EQ(model, row.expectedModel) << row.name;
    }
}

// Wire time is rounded up: 210 bits at 57600 bps take 3645.8 us and count as 3646.
TEST(BusPort, TheReplyAllowanceFollowsSpeedAndOffset)
{
    BusPort port(Protocol::V2);
    Line line;
    ASSERT_TRUE(port.open(line.path(), 57600));
    using std::chrono::microseconds;
    // 10 + 11 bytes at 57600 bps: 210 bits = 3646 us, plus the longest return delay.
    EXPECT_EQ(port.replyAllowance(10, 11), microseconds(3646 + 508));
    port.setTimeOutOffset(std::chrono::milliseconds(16));
    ASSERT_TRUE(port.setBaudrate(1000000));
    EXPECT_EQ(port.replyAllowance(10, 11), microseconds(210 + 508 + 16000));
    EXPECT_FALSE(port.setBaudrate(0));
}

} // namespace
} // namespace virelo::bus
