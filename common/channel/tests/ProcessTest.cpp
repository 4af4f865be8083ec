// Two and three real processes on one channel: a message sent from inside a handler while the
// first sender still waits, a duplicate-start record and its answer, a dead and a hung peer,
// and a peer of another user. How each program reacts to a message is its own tests' business.
#include "channel/ChannelSocket.h"
#include "channel/DualBootMess.h"
#include "channel/PortMessage.h"
#include "channel/SendData.h"
#include "TestApp.h"
#include "pty/SimProcess.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace virelo;

namespace {

// A peer process whose stdout lines the test waits for while its own event loop keeps running,
// so that the peer's messages to us are served meanwhile.
class Peer {
public:
    explicit Peer(const std::vector<std::string>& args) { proc_.start(CHANNEL_PEER_EXE, args); }

    // The first line starting with `prefix` (searching from the last match on), or empty after
    // the time-out.
    QString waitFor(const QString& prefix, int timeoutMs = 10000)
    {
        QElapsedTimer t;
        t.start();
        for (;;) {
            take();
            for (qsizetype i = next_; i < lines_.size(); ++i) {
                if (lines_[i].startsWith(prefix)) {
                    next_ = i + 1;
                    return lines_[i];
                }
            }
            if (t.elapsed() > timeoutMs || !proc_.running())
                return {};
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        }
    }

    bool waitForExit(int timeoutMs = 10000)
    {
        QElapsedTimer t;
        t.start();
        while (proc_.running() && t.elapsed() < timeoutMs)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        return !proc_.running();
    }

    // "ready <handle> <socket>" of the peer's receiver.
    QString socketPath(const QString& readyLine) const { return readyLine.section(' ', 2); }

    virelo::sim::SimProcess& process() { return proc_; }

private:
    // The lines the peer has written so far.
    void take()
    {
        while (const auto line = proc_.lineWithin(0)) {
            if (line->empty())
                return;
            lines_.append(QString::fromLocal8Bit(line->data(), static_cast<qsizetype>(line->size())).trimmed());
        }
    }

    virelo::sim::SimProcess proc_;
    QStringList lines_;
    qsizetype next_ = 0;
};

using ChannelProcessTest = PrivateRuntimeDirTest;

struct Received {
    int32_t kind;
    QString text;
    uint32_t sender;
    bool onMainThread;
};

void recordInto(TSendData& channel, std::vector<Received>& got)
{
    channel.OnMessage = [&got](TSendData* c) {
        got.push_back({c->DataKind, c->Str(), c->SenderHandle(),
                       QThread::currentThread() == QCoreApplication::instance()->thread()});
    };
}

} // namespace

TEST_F(ChannelProcessTest, MessageFromAnotherProcessRunsTheHandlerOnTheMainThreadWithItsSender)
{
    TSendData me;
    me.UniqueName = kComSharingChannel;
    std::vector<Received> got;
    recordInto(me, got);
    ASSERT_TRUE(me.CreateReceiver());

    Peer sender({"send", kComSharingChannel.toStdString(), "1", "COM9"});
    const QString sent = sender.waitFor("sent ");
    // The one-shot sender has no receiver of its own (it never turns its event loop).
    EXPECT_TRUE(sent.endsWith("found=1 delivered=1")) << sent.toStdString();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].kind, 1);
    EXPECT_EQ(got[0].text, "COM9");
    EXPECT_EQ(QString::number(got[0].sender, 16), sent.section(' ', 1, 1));
    EXPECT_TRUE(got[0].onMainThread);
}

TEST_F(ChannelProcessTest, AnswerSentFromInsideTheHandlerReachesASenderStillInsideSendData)
{
    TSendData me;
    me.UniqueName = kComSharingChannel;
    me.ReplyTimeoutMs = 5000;
    std::vector<Received> got;
    recordInto(me, got);
    ASSERT_TRUE(me.CreateReceiver());
    Peer peer({"nested"});
    const QString ready = peer.waitFor("ready");
    ASSERT_FALSE(ready.isEmpty());
    const QString peerHandle = ready.section(' ', 1, 1);

    // The peer sends its release notice while we are still inside SendData: both sends reach
    // both processes only if each side serves the other while it waits. Our handler is
    // detached meanwhile, so neither message reaches it.
    std::vector<int> waits;
    for (const char* name : {"COM3", "com3"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(SendPortMessage(me, kPortOpenRequest, name, [&waits](int ms) { waits.push_back(ms); }));
        EXPECT_EQ(me.Delivered(), 2);
        EXPECT_EQ(peer.waitFor("got "), QString("got 0 ") + name);
        EXPECT_EQ(peer.waitFor("answered"), "answered delivered=2");
    }
    EXPECT_EQ(waits, (std::vector<int>{300, 300}));
    EXPECT_TRUE(got.empty());

    // With the handler attached, it sees our own message and then the nested answer, each with
    // its sender, all on the main thread.
    me.DataKind = kPortOpenRequest;
    me.SetStr("COM7");
    EXPECT_TRUE(me.SendData());
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].kind, kPortOpenRequest);
    EXPECT_EQ(got[0].text, "COM7");
    EXPECT_EQ(got[0].sender, me.Handle());
    EXPECT_EQ(got[1].kind, kPortReleaseNotice);
    EXPECT_EQ(got[1].text, "COM7");
    EXPECT_EQ(QString::number(got[1].sender, 16), peerHandle);
    EXPECT_TRUE(got[0].onMainThread && got[1].onMainThread);
}

TEST_F(ChannelProcessTest, DualBootRecordCrossesWhole)
{
    Peer peer({"record"});
    ASSERT_FALSE(peer.waitFor("ready").isEmpty());
    const QString instance = peer.waitFor("instance ").section(' ', 1, 1);
    ASSERT_FALSE(instance.isEmpty());

    TSendData me;
    me.UniqueName = kDualBootChannel;
    std::vector<QByteArray> answers;
    me.OnMessage = [&answers](TSendData* c) { answers.push_back(c->ReceiveMemory); };
    ASSERT_TRUE(me.CreateReceiver());

    TDualBootMess ask;
    ask.mes = msIsThereSomeone;
    ask.hwd = 0x12345678;
    ask.portnumber = 7;
    ask.baudrate = 115200;
    SetDualBootText(ask.profile, "Bench");
    SetDualBootText(ask.filenmae, "/tmp/" + QString(4000, 'f'));
    SetDualBootText(ask.scriptfillename, "/tmp/boot.scr");
    me.SendMemory = EncodeDualBootMess(ask);
    EXPECT_TRUE(me.SendData());
    EXPECT_EQ(me.Delivered(), 2);
    EXPECT_EQ(peer.waitFor("record"), "record size=8305 mes=0 hwd=12345678 port=7 baud=115200 profile=Bench file=/tmp/" + QString(4000, 'f') + " script=/tmp/boot.scr");

    // Our own record came back to us, then the peer's answer: the same bytes but for mes and hwd.
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0], me.SendMemory);
    TDualBootMess expected = ask;
    expected.mes = msImHere;
    expected.hwd = instance.toUInt(nullptr, 16);
    EXPECT_EQ(answers[1], EncodeDualBootMess(expected));
}

TEST_F(ChannelProcessTest, DeadPeerIsSkippedAndItsSocketCleanedUp)
{
    Peer peer({"idle", "Dead"});
    const QString ready = peer.waitFor("ready");
    ASSERT_FALSE(ready.isEmpty());
    const std::string socket = peer.socketPath(ready).toStdString();
    ::kill(peer.process().pid, SIGKILL); // no chance to remove its socket
    ASSERT_TRUE(peer.waitForExit());
    ASSERT_EQ(::access(socket.c_str(), F_OK), 0);

    TSendData me;
    me.UniqueName = "Dead";
    ASSERT_TRUE(me.CreateReceiver());
    EXPECT_TRUE(me.SendData());
    EXPECT_EQ(me.Delivered(), 1);
    EXPECT_NE(::access(socket.c_str(), F_OK), 0);
}

TEST_F(ChannelProcessTest, HungPeerCostsOnlyTheBoundedWaitAndTheOthersStillGetTheMessage)
{
    Peer hung({"hang", "Hang"});
    ASSERT_FALSE(hung.waitFor("ready").isEmpty());
    Peer idle({"idle", "Hang"});
    ASSERT_FALSE(idle.waitFor("ready").isEmpty());

    TSendData me;
    me.UniqueName = "Hang";
    // Bounded, yet long enough for the idle peer to answer on a loaded machine.
    me.ReplyTimeoutMs = 2000;
    ASSERT_TRUE(me.CreateReceiver());
    me.DataKind = 4;
    me.SetStr("still here");
    EXPECT_TRUE(me.SendData());
    EXPECT_EQ(me.Delivered(), 2); // ourselves and the idle peer, not the hung one
    EXPECT_EQ(idle.waitFor("msg"), "msg 4 " + QString::number(me.Handle(), 16) + " still here");
}

TEST_F(ChannelProcessTest, ProcessOfAnotherUserIsRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run a peer as another user";
    TSendData me;
    me.UniqueName = "Guarded";
    std::vector<Received> got;
    recordInto(me, got);
    ASSERT_TRUE(me.CreateReceiver());
    // Open the folders so that the other user can reach the socket at all; the peer check is
    // what must refuse it.
    const std::string runtimeRoot = root();
    ASSERT_EQ(::chmod(dir_.path().toLocal8Bit().constData(), 0755), 0);
    ASSERT_EQ(::chmod(runtimeRoot.c_str(), 0755), 0);
    ASSERT_EQ(::chmod((runtimeRoot + "/Guarded").c_str(), 0755), 0);
    ASSERT_EQ(::chmod(me.SocketPath().c_str(), 0777), 0);

    const QByteArray frame = channel::encodeFrame(42, 0, QByteArray("COM1\0", 5));
    const std::string path = me.SocketPath();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(3);
        // Our own connect refuses a listener of another user...
        channel::ConnectResult result;
        if (channel::connectTo(path, result) >= 0 || result != channel::ConnectResult::Foreign)
            ::_exit(4);
        // ...and a raw connection from another user must be refused by the receiver.
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
            ::_exit(5);
        (void)::send(fd, frame.constData(), static_cast<size_t>(frame.size()), MSG_NOSIGNAL);
        pollfd p{fd, POLLIN, 0};
        char ack = 0;
        const bool acked = ::poll(&p, 1, 3000) == 1 && ::recv(fd, &ack, 1, 0) == 1;
        ::_exit(acked ? 1 : 0);
    }
    int status = 0;
    QElapsedTimer t;
    t.start();
    while (::waitpid(child, &status, WNOHANG) == 0 && t.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(got.empty());
}

TEST_F(ChannelProcessTest, ProcessesSendingAtTheSameTimeServeEachOtherWithoutTimingOut)
{
    Peer one({"echo", "Crowd"});
    Peer two({"echo", "Crowd"});
    ASSERT_FALSE(one.waitFor("ready").isEmpty());
    ASSERT_FALSE(two.waitFor("ready").isEmpty());
    TSendData me;
    me.UniqueName = "Crowd";
    me.ReplyTimeoutMs = 20000; // a deadlock would show as a wait this long, not as a quick pass
    int received = 0;
    me.OnMessage = [&received](TSendData*) { ++received; };
    ASSERT_TRUE(me.CreateReceiver());

    // All three send to all three at once, three rounds.
    for (int round = 0; round < 3; ++round) {
        one.process().send("go\n");
        two.process().send("go\n");
        me.SetStr("parent");
        EXPECT_TRUE(me.SendData());
        EXPECT_EQ(me.Delivered(), 3);
        EXPECT_EQ(one.waitFor("sent"), "sent delivered=3");
        EXPECT_EQ(two.waitFor("sent"), "sent delivered=3");
    }
    one.process().closeInput();
    two.process().closeInput();
    EXPECT_EQ(one.waitFor("received"), "received 9");
    EXPECT_EQ(two.waitFor("received"), "received 9");
    EXPECT_EQ(received, 9);
}
