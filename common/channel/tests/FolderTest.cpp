// One process: receivers of several channels, the private folders, and malformed messages.
#include "channel/ChannelFolder.h"
#include "channel/ChannelSocket.h"
#include "channel/SendData.h"
#include "TestApp.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <stdexcept>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace virelo;

namespace {

using ChannelFolderTest = PrivateRuntimeDirTest;

// What a handler saw. The kind starts at -1 so that a handler that never ran differs from one that
// got kind 0.
struct Seen {
    int calls = 0;
    int32_t kind = -1;
    QString text;
    uint32_t sender = 0;
};

// Replaces the channel's handler by one that writes through a reference, so seen must outlive
// every message the channel serves.
void record(TSendData& channel, Seen& seen)
{
    channel.OnMessage = [&seen](TSendData* c) {
        ++seen.calls;
        seen.kind = c->DataKind;
        seen.text = c->Str();
        seen.sender = c->SenderHandle();
    };
}

// lstat looks at the entry itself, not at a link's target. The mask drops the file type bits, and
// a failed call gives 0, which matches none of the modes expected here.
mode_t modeOf(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

} // namespace

// "Alpha" and "ALPHA" must meet in one channel while "Beta" stays apart. Delivered is 2 because
// the sender's own receiver counts along with b.
TEST_F(ChannelFolderTest, SenderReachesItselfAndEveryReceiverOfTheChannelWhateverTheCase)
{
    TSendData a, b, other;
    a.UniqueName = "Alpha";
    b.UniqueName = "ALPHA";
    other.UniqueName = "Beta";
    Seen seenA, seenB, seenOther;
    record(a, seenA);
    record(b, seenB);
    record(other, seenOther);
    ASSERT_TRUE(a.CreateReceiver());
    ASSERT_TRUE(b.CreateReceiver());
    ASSERT_TRUE(other.CreateReceiver());

    a.DataKind = 5;
    a.SetStr("hello");
    EXPECT_TRUE(a.SendData());
    EXPECT_EQ(a.Delivered(), 2);
    EXPECT_EQ(seenA.calls, 1);
    EXPECT_EQ(seenB.calls, 1);
    EXPECT_EQ(seenB.kind, 5);
    EXPECT_EQ(seenB.text, "hello");
    EXPECT_EQ(seenB.sender, a.Handle());
    // Receiving overwrites the receiver's own DataKind, so a component that sends after a message
    // must set the kind again.
    EXPECT_EQ(b.DataKind, 5);
    EXPECT_EQ(seenOther.calls, 0);
}

// No CreateReceiver call here: the receiver must come from the event loop alone, hence the check
// before and after one processEvents.
TEST_F(ChannelFolderTest, ReceiverAppearsOnTheFirstEventLoopTurnInPrivateFolders)
{
    TSendData channel;
    channel.UniqueName = "Gamma";
    EXPECT_FALSE(channel.HasReceiver());
    QCoreApplication::processEvents();
    ASSERT_TRUE(channel.HasReceiver());
    // rfind with start position 0 can match only at the very beginning, so 0 means the path starts
    // with the channel's folder.
    EXPECT_EQ(channel.SocketPath().rfind(root() + "/Gamma/", 0), 0u);
    EXPECT_EQ(modeOf(root()), 0700u);
    EXPECT_EQ(modeOf(root() + "/Gamma"), 0700u);
    EXPECT_EQ(modeOf(channel.SocketPath()), 0600u);
}

// The inner scope ends the component's life while the path copy survives for the second check.
TEST_F(ChannelFolderTest, ReceiverRemovesItsSocketWhenDestroyed)
{
    std::string path;
    {
        TSendData channel;
        channel.UniqueName = "Delta";
        ASSERT_TRUE(channel.CreateReceiver());
        path = channel.SocketPath();
        EXPECT_EQ(::access(path.c_str(), F_OK), 0);
    }
    EXPECT_NE(::access(path.c_str(), F_OK), 0);
}

// A channel name becomes a folder name, so names that are special or hold a slash must fail on
// both the receiving and the sending side. The last check shows that "../escape" created nothing
// in the fixture's folder.
TEST_F(ChannelFolderTest, ChannelNamesThatAreNotPlainFolderNamesAreRefused)
{
    for (const char* name : {"", ".", "..", "../escape", "a/b"}) {
        SCOPED_TRACE(name);
        TSendData channel;
        channel.UniqueName = name;
        EXPECT_FALSE(channel.CreateReceiver());
        EXPECT_FALSE(channel.SendData());
    }
    EXPECT_FALSE(QFileInfo::exists(dir_.path() + "/escape"));
}

TEST_F(ChannelFolderTest, SocketLeftByADeadReceiverIsSkippedAndRemoved)
{
    TSendData channel;
    channel.UniqueName = "Epsilon";
    ASSERT_TRUE(channel.CreateReceiver());
    const std::string stale = root() + "/Epsilon/1-dead.sock";
    // Listening and then closing the bare descriptor leaves the socket file behind, as a process
    // that died without cleaning up would.
    const int fd = channel::listenAt(stale);
    ASSERT_GE(fd, 0);
    ::close(fd); // the owner is gone, its socket file is not

    EXPECT_TRUE(channel.SendData());
    // Only the live receiver counts, and the send itself must have deleted the stale file.
    EXPECT_EQ(channel.Delivered(), 1);
    EXPECT_NE(::access(stale.c_str(), F_OK), 0);
}

TEST_F(ChannelFolderTest, MalformedMessagesAreDroppedWithoutCallingTheHandler)
{
    TSendData channel;
    channel.UniqueName = "Zeta";
    Seen seen;
    record(channel, seen);
    ASSERT_TRUE(channel.CreateReceiver());

    QByteArray oversized = channel::encodeFrame(1, 0, "x");
    // Bytes 12 to 15 are overwritten to claim a huge payload: read low byte first, FF FF FF 7F is
    // 2147483647, far above the 16 MiB limit, while just one payload byte follows.
    oversized[12] = '\xFF';
    oversized[13] = '\xFF';
    oversized[14] = '\xFF';
    oversized[15] = '\x7F';
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"wrong magic", QByteArray("XXXX") + QByteArray(12, '\0')},
        {"oversized payload", oversized},
        {"payload cut short", channel::encodeFrame(1, 0, "COM3").left(18)},
        {"header cut short", QByteArray("VRC1", 4)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        channel::ConnectResult result;
        const int fd = channel::connectTo(channel.SocketPath(), result);
        ASSERT_GE(fd, 0);
        // The write side is shut down after the bytes, so the receiver meets the end of the stream
        // in the cut-short cases instead of waiting for the rest.
        ASSERT_EQ(::send(fd, c.bytes.constData(), static_cast<size_t>(c.bytes.size()), MSG_NOSIGNAL), c.bytes.size());
        ::shutdown(fd, SHUT_WR);
        // Serve until the receiver drops the connection.
        QElapsedTimer t;
        t.start();
        char ack = 0;
        ssize_t n = -1;
        // Receiver and test share this thread, so the loop must turn events for the receiver to
        // run at all. recv gives -1 while the connection is open and idle, 0 once the receiver has
        // closed it, and 1 if an acknowledgement came; only 0 passes.
        while (t.elapsed() < 5000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            n = ::recv(fd, &ack, 1, MSG_DONTWAIT);
            if (n >= 0)
                break;
        }
        EXPECT_EQ(n, 0);
        ::close(fd);
    }
    EXPECT_EQ(seen.calls, 0);
}

// A throwing handler costs its own acknowledgement and nothing else: the other receiver is still
// served, and the failing one works again on the next send.
TEST_F(ChannelFolderTest, AFailingHandlerIsReportedAndTheChannelKeepsServing)
{
    TSendData sender, failing, healthy;
    sender.UniqueName = failing.UniqueName = healthy.UniqueName = "Eta";
    Seen seen;
    record(healthy, seen);
    bool fail = true;
    failing.OnMessage = [&fail](TSendData*) {
        if (fail)
            throw std::runtime_error("no room for the port list");
    };
    ASSERT_TRUE(failing.CreateReceiver());
    ASSERT_TRUE(healthy.CreateReceiver());

    sender.SetStr("COM3");
    testing::internal::CaptureStderr();
    // The result is still true since it tells that a receiver was found, not that its handler
    // succeeded.
    EXPECT_TRUE(sender.SendData());
    const std::string said = testing::internal::GetCapturedStderr();
    // The sender has made no receiver of its own, as no event-loop turn has passed, so healthy
    // alone accounts for the 1 here and both others for the 2 below.
    EXPECT_EQ(sender.Delivered(), 1) << "the failing receiver does not acknowledge";
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(failing.LastError(), "message handler failed: no room for the port list");
    EXPECT_NE(said.find("channel Eta: message handler failed: no room for the port list"), std::string::npos) << said;

    fail = false;
    EXPECT_TRUE(sender.SendData());
    EXPECT_EQ(sender.Delivered(), 2);
    EXPECT_EQ(seen.calls, 2);
}

// The link is placed before any channel call could create the root as a real folder. Its target is
// a usable directory, so the refusal comes from the link itself.
TEST_F(ChannelFolderTest, RootThatIsASymlinkIsRefused)
{
    QTemporaryDir elsewhere;
    ASSERT_EQ(::symlink(elsewhere.path().toLocal8Bit().constData(), root().c_str()), 0);
    std::string error;
    EXPECT_FALSE(channelRoot(&error));
    EXPECT_NE(error.find("not a directory"), std::string::npos);
    TSendData channel;
    channel.UniqueName = "Eta";
    EXPECT_FALSE(channel.CreateReceiver());
    EXPECT_FALSE(channel.SendData());
}

TEST_F(ChannelFolderTest, WithoutRuntimeDirTheTempFolderIsUsedAndMustBeOurs)
{
    QTemporaryDir tmp;
    const QByteArray oldTmp = qgetenv("TMPDIR");
    qunsetenv("XDG_RUNTIME_DIR");
    qputenv("TMPDIR", tmp.path().toLocal8Bit());
    // The folder name carries the effective user id, so user 1000 gets "virelo-1000" and users
    // sharing one temp folder do not collide.
    const std::string expected = tmp.path().toStdString() + "/virelo-" + std::to_string(::geteuid());
    EXPECT_EQ(channelRoot(), expected);
    EXPECT_EQ(modeOf(expected), 0700u);
    if (::geteuid() == 0) {
        // Only root can give the folder away to show that a foreign one is refused.
        ASSERT_EQ(::chown(expected.c_str(), 65534, 65534), 0);
        std::string error;
        EXPECT_FALSE(channelRoot(&error));
        EXPECT_NE(error.find("another user"), std::string::npos);
    }
    // TMPDIR is process-wide and also steers where QTemporaryDir creates folders, so it is put
    // back for the tests that follow.
    if (oldTmp.isEmpty())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", oldTmp);
}

TEST_F(ChannelFolderTest, LargeMessageReachesItsOwnSenderWithoutDeadlockAndOversizedIsRefused)
{
    TSendData a, b;
    a.UniqueName = b.UniqueName = "Theta";
    QByteArray gotA, gotB;
    a.OnMessage = [&gotA](TSendData* c) { gotA = c->ReceiveMemory; };
    b.OnMessage = [&gotB](TSendData* c) { gotB = c->ReceiveMemory; };
    ASSERT_TRUE(a.CreateReceiver());
    ASSERT_TRUE(b.CreateReceiver());

    // Far more than a socket buffer: the sender must read its own message while writing it.
    QByteArray big(4 << 20, '\0');
    // Multiples of 7 cut to one byte run through all 256 values before repeating (i = 37 gives
    // 259, stored as 3), so shifted content would show. The data holds NUL bytes, which is why the
    // handlers keep ReceiveMemory and not Str.
    for (qsizetype i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 7);
    a.SendMemory = big;
    EXPECT_TRUE(a.SendData());
    EXPECT_EQ(a.Delivered(), 2);
    EXPECT_EQ(gotA, big);
    EXPECT_EQ(gotB, big);

    // Emptied first, so that anything found in gotB afterwards could come only from the refused
    // send. Its size, 16777217 bytes, is one over the limit.
    gotB.clear();
    a.SendMemory = QByteArray((16 << 20) + 1, 'x');
    EXPECT_FALSE(a.SendData());
    EXPECT_TRUE(gotB.isEmpty());
}
