/*
 * Delivers messages between objects whose channel names match, in this process or another, through
 * one socket file per receiver. SendData frames the message, connects to each socket in turn and
 * counts the acks; on the receiving side ChannelHub accepts, gathers bytes until the frame is
 * complete, runs OnMessage and answers. While a sender waits, waitServing also serves the
 * receivers of its own process, so a handler can run inside SendData and an object can receive its
 * own message. The hub's lists have no lock, so all of this must stay on one thread.
 */
#include "channel/SendData.h"

#include "channel/ChannelFolder.h"
#include "channel/ChannelSocket.h"

#include <QDebug>
#include <QDir>
#include <QPointer>
#include <QRandomGenerator>
#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <exception>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace virelo {

using namespace channel;
using Clock = std::chrono::steady_clock;

namespace {

// Draws again on zero, so a handle or instance id is never 0.
uint32_t randomNonZero()
{
    uint32_t v = 0;
    while (v == 0)
        v = QRandomGenerator::system()->generate();
    return v;
}

struct Incoming {
    int fd = -1;
    // Turns null when the receiver is destroyed, which deliver checks before it uses it.
    QPointer<TSendData> target;
    QByteArray buffer;
    std::unique_ptr<QSocketNotifier> notifier;
    // Set from the receiver's ReplyTimeoutMs on accept, but looked at only when acceptPending runs
    // again, so a silent connection can outlive it.
    Clock::time_point deadline;

    ~Incoming()
    {
        if (notifier) {
            // This may run inside the notifier's own signal.
            notifier->setEnabled(false);
            notifier.release()->deleteLater();
        }
        if (fd >= 0)
            ::close(fd);
    }
};

// Every socket of the channel; folder names compare without regard to case.
std::vector<std::string> channelSockets(const std::string& root, const QString& name)
{
    std::vector<std::string> sockets;
    const QDir rootDir(QString::fromStdString(root));
    for (const QString& folder : rootDir.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (folder.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        const QDir dir(rootDir.filePath(folder));
        // Qt lists sockets only with the System filter; the lstat below then drops regular files
        // and links.
        for (const QString& entry : dir.entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
            const std::string path = dir.filePath(entry).toStdString();
            struct stat st {};
            if (::lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode))
                sockets.push_back(path);
        }
    }
    std::sort(sockets.begin(), sockets.end());
    return sockets;
}

// lstat does not follow links, so only a socket that this user owns is unlinked, not the target of
// a link.
void removeStaleSocket(const std::string& path)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_uid == ::geteuid())
        ::unlink(path.c_str());
}

} // namespace

// The receivers of this process and their connections in progress. Serving happens from the
// event loop (socket notifiers) and from a sender's wait loop, through the same functions.
class ChannelHub {
public:
    static ChannelHub& instance()
    {
        static ChannelHub hub;
        return hub;
    }

    void add(TSendData* receiver) { receivers_.push_back(receiver); }

    void remove(TSendData* receiver)
    {
        receivers_.erase(std::remove(receivers_.begin(), receivers_.end(), receiver), receivers_.end());
        // Dropping a connection closes it, and its sender sees the end of the stream instead of an
        // ack. A message being handled right now is no longer in this list, so a handler may
        // delete its receiver.
        incoming_.erase(std::remove_if(incoming_.begin(), incoming_.end(),
                                       [receiver](const auto& c) { return c->target == receiver; }),
                        incoming_.end());
    }

    void acceptPending(TSendData* receiver)
    {
        dropExpired();
        // readIncoming may run a handler that deletes the receiver, so the guard is tested again
        // before each accept.
        QPointer<TSendData> guard(receiver);
        while (guard && guard->listenFd_ >= 0) {
            const int fd = acceptOne(guard->listenFd_);
            if (fd < 0)
                return;
            if (!peerIsSameUser(fd)) {
                ::close(fd);
                continue;
            }
            auto conn = std::make_unique<Incoming>();
            conn->fd = fd;
            conn->target = guard;
            conn->deadline = Clock::now() + std::chrono::milliseconds(guard->ReplyTimeoutMs);
            conn->notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
            // Captures the number, not the Incoming, which may be gone by then; readIncoming looks
            // it up and returns if it finds nothing.
            QObject::connect(conn->notifier.get(), &QSocketNotifier::activated,
                             [this, fd] { readIncoming(fd); });
            // Must come before the read below, which finds the connection through this list.
            incoming_.push_back(std::move(conn));
            // The sender writes the whole message right after connecting.
            readIncoming(fd);
        }
    }

    void readIncoming(int fd)
    {
        Incoming* conn = find(fd);
        if (!conn)
            return;
        char chunk[8192];
        // Reads until the socket is empty. The sender has to keep its end open until the ack: the
        // end of the stream drops the connection even if the whole frame has arrived.
        for (;;) {
            const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
            if (n > 0) {
                conn->buffer.append(chunk, static_cast<qsizetype>(n));
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                break;
            take(fd); // closed early or failed: nothing to deliver
            return;
        }
        // Too little so far: the bytes stay in the buffer until the socket is readable again.
        if (static_cast<size_t>(conn->buffer.size()) < kHeaderSize)
            return;
        const auto header = parseHeader(conn->buffer.constData());
        if (!header) {
            take(fd);
            return;
        }
        if (static_cast<size_t>(conn->buffer.size()) < kHeaderSize + header->size)
            return;
        // Taken off the list before the handler runs, so a handler that itself sends and waits
        // cannot have this message delivered a second time.
        deliver(take(fd), *header);
    }

    // Waits until `fd` reports `events` or the deadline passes, serving this thread's
    // receivers meanwhile. True when `fd` is ready.
    bool waitServing(int fd, short events, Clock::time_point deadline)
    {
        for (;;) {
            const auto now = Clock::now();
            if (now >= deadline)
                return false;
            // Built anew on every turn because handlers may add or remove receivers and
            // connections. The awaited descriptor is always entry 0.
            std::vector<pollfd> fds{{fd, events, 0}};
            std::vector<bool> isListen{false};
            for (TSendData* r : receivers_) {
                if (r->listenFd_ >= 0) {
                    fds.push_back({r->listenFd_, POLLIN, 0});
                    isListen.push_back(true);
                }
            }
            for (const auto& c : incoming_) {
                fds.push_back({c->fd, POLLIN, 0});
                isListen.push_back(false);
            }
            // Rounded up: 0.4 ms left becomes 1, where rounding down to 0 would make poll return
            // at once and the loop spin.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
            const int n = ::poll(fds.data(), fds.size(), static_cast<int>(left));
            if (n < 0 && errno != EINTR)
                return false;
            // Timeout or signal: the next turn checks the deadline.
            if (n <= 0)
                continue;
            // Errors and hang-ups count as ready as well, so true does not promise that the next
            // send or recv succeeds.
            if (fds[0].revents != 0)
                return true;
            for (size_t i = 1; i < fds.size(); ++i) {
                if (fds[i].revents == 0)
                    continue;
                // Serving one entry may close others in this snapshot, so both branches look the
                // number up again and skip it when it is unknown.
                if (!isListen[i]) {
                    readIncoming(fds[i].fd);
                } else if (TSendData* r = receiverOf(fds[i].fd)) {
                    acceptPending(r);
                }
            }
        }
    }

private:
    Incoming* find(int fd)
    {
        for (const auto& c : incoming_)
            if (c->fd == fd)
                return c.get();
        return nullptr;
    }

    TSendData* receiverOf(int listenFd)
    {
        for (TSendData* r : receivers_)
            if (r->listenFd_ == listenFd)
                return r;
        return nullptr;
    }

    // Hands the connection to the caller; ignoring the result destroys it and so closes the
    // socket.
    std::unique_ptr<Incoming> take(int fd)
    {
        auto it = std::find_if(incoming_.begin(), incoming_.end(), [fd](const auto& c) { return c->fd == fd; });
        if (it == incoming_.end())
            return nullptr;
        auto conn = std::move(*it);
        incoming_.erase(it);
        return conn;
    }

    void dropExpired()
    {
        const auto now = Clock::now();
        incoming_.erase(std::remove_if(incoming_.begin(), incoming_.end(),
                                       [now](const auto& c) { return c->deadline < now; }),
                        incoming_.end());
    }

    void deliver(std::unique_ptr<Incoming> conn, const FrameHeader& header)
    {
        // Nothing reads this socket any more, so a notifier left on would keep firing if the
        // handler ran an event loop.
        conn->notifier->setEnabled(false);
        TSendData* target = conn->target.data();
        if (!target)
            return;
        // The receiver keeps its own copy; the sender's buffer is its own business.
        target->ReceiveMemory = conn->buffer.mid(static_cast<qsizetype>(kHeaderSize), static_cast<qsizetype>(header.size));
        target->DataKind = header.kind;
        target->senderHandle_ = header.sender;
        // Works on a copy, so the function stays alive if the handler replaces OnMessage or
        // deletes the receiver. Without a handler the message is still acknowledged.
        if (auto handler = target->OnMessage) {
            // A failing handler must not take the channel down with it; its sender is not
            // acknowledged, so it counts the message as not delivered.
            try {
                handler(target);
            } catch (const std::exception& e) {
                target->error_ = "message handler failed: " + std::string(e.what());
                qWarning("virelo: channel %s: %s", qPrintable(target->UniqueName), target->error_.c_str());
                return;
            }
        }
        // The target is not touched from here on, as the handler may have deleted it. MSG_NOSIGNAL
        // turns a sender that has already gone into an error instead of a SIGPIPE.
        const char ack = kAck;
        (void)::send(conn->fd, &ack, 1, MSG_NOSIGNAL);
    }

    std::vector<TSendData*> receivers_;
    std::vector<std::unique_ptr<Incoming>> incoming_;
};

// Drawn on the first call and then the same for the life of the process.
uint32_t InstanceId()
{
    static const uint32_t id = randomNonZero();
    return id;
}

TSendData::TSendData(QObject* parent)
    : QObject(parent)
    , handle_(randomNonZero())
{
    // Like a component loaded from a form: the receiver appears once the owner has set its
    // properties, on the first event-loop turn.
    QMetaObject::invokeMethod(
        this, [this] { CreateReceiver(); }, Qt::QueuedConnection);
}

TSendData::~TSendData()
{
    // Leaves the hub before the descriptor closes, so waitServing never polls a closed or reused
    // number.
    ChannelHub::instance().remove(this);
    notifier_.reset();
    if (listenFd_ >= 0) {
        ::close(listenFd_);
        ::unlink(socketPath_.c_str());
    }
}

void TSendData::SetStr(const QString& text)
{
    // The NUL is sent as part of the message: "COM3" becomes 5 bytes. Str cuts there, or takes the
    // whole buffer when there is none.
    SendMemory = text.toLocal8Bit();
    SendMemory.append('\0');
}

QString TSendData::Str() const
{
    const qsizetype end = ReceiveMemory.indexOf('\0');
    return QString::fromLocal8Bit(end < 0 ? ReceiveMemory : ReceiveMemory.left(end));
}

bool TSendData::CreateReceiver()
{
    // The owner may call this before the queued call from the constructor, which then finds the
    // socket open and does nothing. After a failure it can be called again.
    if (listenFd_ >= 0)
        return true;
    const auto folder = channelFolder(UniqueName.toStdString(), &error_);
    if (!folder)
        return false;
    // The process id and the handle in hex keep several objects of one process apart: handle 31 in
    // process 4242 gives "4242-1f.sock".
    const std::string path = *folder + "/" + std::to_string(::getpid()) + "-"
        + QString::number(handle_, 16).toStdString() + ".sock";
    const int fd = listenAt(path, &error_);
    if (fd < 0)
        return false;
    listenFd_ = fd;
    socketPath_ = path;
    notifier_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { onReadable(); });
    ChannelHub::instance().add(this);
    return true;
}

void TSendData::onReadable() { ChannelHub::instance().acceptPending(this); }

static bool writeAll(int fd, const QByteArray& bytes, Clock::time_point deadline)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done), MSG_NOSIGNAL);
        if (n > 0) {
            done += n;
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // The receiver may live on this very thread, so a full socket buffer would never empty
            // if this wait did not serve it.
            if (!ChannelHub::instance().waitServing(fd, POLLOUT, deadline))
                return false;
        } else {
            return false;
        }
    }
    return true;
}

// Returns whether at least one receiver was there, not whether it took the message; delivered_
// counts the acks. A receiver whose handler threw makes the result true but adds nothing to the
// count.
bool TSendData::SendData()
{
    int delivered = 0;
    bool found = false;
    const auto root = channelRoot(&error_);
    if (!root || !isValidChannelName(UniqueName.toStdString())) {
        delivered_ = 0;
        return false;
    }
    // The same limit as in parseHeader, where every receiver would drop a larger frame.
    if (static_cast<uint64_t>(SendMemory.size()) > kMaxPayload) {
        error_ = "message too large";
        delivered_ = 0;
        return false;
    }
    // Taken now: a handler that runs while we wait may refill SendMemory.
    const QByteArray frame = encodeFrame(handle_, DataKind, SendMemory);
    // Copied along with the frame because a handler that runs during the waits may delete this
    // object; self tells whether it did.
    const int timeoutMs = ReplyTimeoutMs;
    QPointer<TSendData> self(this);
    for (const std::string& path : channelSockets(*root, UniqueName)) {
        ConnectResult result;
        const int fd = connectTo(path, result);
        if (result == ConnectResult::Stale) {
            removeStaleSocket(path);
            continue;
        }
        // A full queue still proves that a receiver exists, although there is no connection to
        // send on.
        if (result == ConnectResult::Busy)
            found = true;
        if (fd < 0)
            continue;
        found = true;
        // Each receiver gets the full time, so three that never answer hold the caller for up to
        // three times ReplyTimeoutMs.
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        if (writeAll(fd, frame, deadline) && ChannelHub::instance().waitServing(fd, POLLIN, deadline)) {
            char ack = 0;
            // A receiver that dropped the connection gives 0 here and is not counted.
            if (::recv(fd, &ack, 1, 0) == 1 && ack == kAck)
                ++delivered;
        }
        ::close(fd);
        // The object is gone, so only local variables may be used and delivered_ stays unwritten.
        if (!self)
            return found;
    }
    delivered_ = delivered;
    return found;
}

} // namespace virelo
