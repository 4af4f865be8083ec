#pragma once
// TSendData: sends a block of bytes to every receiver of a named channel on this desktop session
// (every process of this user that holds a TSendData of the same UniqueName, this one included)
// and receives such blocks. Each receiver listens on a Unix domain socket in the channel's
// private folder. SendData is synchronous: it returns after every receiver's handler has run,
// skipping receivers that are gone or do not answer within ReplyTimeoutMs. While it waits, the
// calling thread keeps serving messages sent to its own receivers, so a receiver may send back
// from inside its handler.
//
// Main thread only: handlers run on the thread that created the components.
#include <QByteArray>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QSocketNotifier;

namespace virelo {

class TSendData : public QObject {
    Q_OBJECT
public:
    explicit TSendData(QObject* parent = nullptr);
    ~TSendData() override;
    TSendData(const TSendData&) = delete;
    TSendData& operator=(const TSendData&) = delete;

    // The channel name. The receiver is made with the name set when it is created (on the
    // first event-loop turn after construction, or by CreateReceiver); later changes move
    // only the sending side.
    QString UniqueName = QStringLiteral("HogeHogeReceiver");
    // Sent as the message kind; set from each received message before OnMessage runs.
    int32_t DataKind = 0;
    // Called for every received message; detach it (set it empty) to ignore messages. One
    // that throws leaves the message unacknowledged, its reason in LastError and on stderr.
    std::function<void(TSendData*)> OnMessage;
    // The bytes to send, and the bytes of the last received message.
    QByteArray SendMemory;
    QByteArray ReceiveMemory;

    // Replaces SendMemory by the text in the locale's 8-bit encoding plus a NUL byte.
    void SetStr(const QString& text);
    // ReceiveMemory up to its first NUL byte, as 8-bit text.
    QString Str() const;

    // Delivers SendMemory with DataKind to every receiver of the channel. True when at least
    // one receiver was found (normally this component's own).
    // A SendMemory above 16 MiB is not sent (false).
    bool SendData();

    // Makes the receiver now instead of on the first event-loop turn; false when the channel
    // folder is unusable (see LastError). Calling it again does nothing.
    bool CreateReceiver();
    bool HasReceiver() const { return listenFd_ >= 0; }

    // This component's identity, carried as the sender of every message it sends.
    uint32_t Handle() const { return handle_; }
    // The sender of the last received message.
    uint32_t SenderHandle() const { return senderHandle_; }
    // How many receivers ran their handler during the last SendData.
    int Delivered() const { return delivered_; }
    const std::string& LastError() const { return error_; }
    const std::string& SocketPath() const { return socketPath_; }

    // Bounded wait per receiver (connect, write, handler); a hung receiver costs at most this.
    int ReplyTimeoutMs = 3000;

private:
    friend class ChannelHub;
    void onReadable();

    uint32_t handle_ = 0;
    uint32_t senderHandle_ = 0;
    int delivered_ = 0;
    int listenFd_ = -1;
    std::string socketPath_;
    std::string error_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

// A per-process identity for records that carry "a window handle" (nonzero, random).
uint32_t InstanceId();

} // namespace virelo
