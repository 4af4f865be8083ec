#pragma once
// Base of the file-transfer components: one transfer thread per transfer, a bounded receive queue
// fed by DataReceived, time-outs, error counting, cancel, exit codes and events.
//
// Threading: events other than OnTransferStart are raised on the transfer thread and the thread
// waits for the handler; a host with a UI thread marshals them there (blocking). The end step
// (OnTransferEnd) goes through PostToHost when set, else it runs on the transfer thread.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "XfFile.h"

namespace brisel {

// Exit codes (OnTransferEnd) and error codes (OnError) shared by all protocols.
namespace xf {
inline constexpr int32_t Success = 0;
inline constexpr int32_t ErrTimeout = -1;
inline constexpr int32_t ExitCancelled = -3;
inline constexpr int32_t ExitPeerCancelled = -4;
inline constexpr int32_t ExitProtocol = -5;
inline constexpr int32_t ExitReadFailed = -7;
inline constexpr int32_t ExitWriteFailed = -8;
inline constexpr int32_t ExitTooManyErrors = -9;
inline constexpr int32_t ExitNoSender = -10;
inline constexpr int32_t ExitCreateFailed = -11;
inline constexpr int32_t ExitOpenFailed = -12;
inline constexpr int32_t ExitOverrun = -14;
inline constexpr int32_t ErrBadBlock = -15;
inline constexpr int32_t ErrUnexpected = -16;
inline constexpr int32_t ErrReposition = -17;
inline constexpr int32_t ErrBadHeader = -19;
inline constexpr int32_t ErrNak = -20;
inline constexpr int32_t ExitFileError = -21;
inline constexpr int32_t ExitSubpacketTooLong = -23;
inline constexpr int32_t ErrCommandRefused = -25;
// Receiving: the file's length at its end differs from the size the sender announced.
inline constexpr int32_t ExitSizeMismatch = -26;
} // namespace xf

// What an engine needs of a port. Write is called from the transfer thread.
class TXfLink {
public:
    virtual ~TXfLink() = default;
    virtual void Write(const uint8_t* data, size_t size) = 0;
    virtual void PurgeInput() = 0;
    virtual void PurgeOutput() = 0;
    virtual size_t OutputQueued() = 0;
};

enum class TXfTransferMode { tmUpload = 0,
                             tmDownload = 1 };

class EXfProtocolError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TXfProtocolThread;

class TXfProtocol {
public:
    using TNotifyEvent = std::function<void(TXfProtocol& Sender)>;
    using TTransferEndEvent = std::function<void(TXfProtocol& Sender, int32_t ExitCode)>;
    using TErrorEvent = std::function<void(TXfProtocol& Sender, int32_t ErrorCode, int32_t ErrorCount)>;
    using TFileEvent = std::function<void(TXfProtocol& Sender, const std::string& Name, int64_t Size)>;
    using TPostFunction = std::function<void(std::function<void()>)>;

    TXfProtocol() = default;
    // Destroying an active component ends its thread with -3; nothing more is sent and
    // OnTransferEnd is not raised.
    virtual ~TXfProtocol();
    TXfProtocol(const TXfProtocol&) = delete;
    TXfProtocol& operator=(const TXfProtocol&) = delete;

    TXfLink* Comm = nullptr;
    TXfTransferMode Mode = TXfTransferMode::tmUpload;
    int32_t Timeout = 60000; // ms to wait for the next byte
    int32_t MaxErrors = 10;
    int32_t BufferSize = 4096; // receive queue storage and admission limit
    bool Strict = true;
    int32_t StartTimeout = 10000; // the fixed waits for a peer's first answer and its goodbye

    TNotifyEvent OnTransferStart;
    // Must not throw: it runs from the host's event loop (PostToHost) or at the end of the
    // transfer thread, where nothing may unwind.
    TTransferEndEvent OnTransferEnd;
    TErrorEvent OnError;
    TPostFunction PostToHost;

    // Hands received bytes to the running transfer. Never drops a byte: returns how many were
    // taken (fewer than offered when the queue is full); the reader keeps the rest, waits with
    // WaitForRoom and offers them again. Without a transfer everything is taken and ignored.
    virtual size_t DataReceived(const uint8_t* data, size_t size);
    // Waits until the queue has room, the transfer ends, or timeoutMs passes.
    bool WaitForRoom(int timeoutMs);
    // The bytes the last transfer was handed but never read (what the peer sent after its end),
    // followed by those offered since it ended; the host passes them on as ordinary input.
    // Until this is called after a transfer, offered bytes are kept for it (up to kUnreadLimit).
    std::vector<uint8_t> TakeUnreadBytes();
    static constexpr size_t kUnreadLimit = 1 << 20;

    virtual void Execute();
    virtual void Cancel();
    bool IsActive() const;
    int32_t ErrorCode() const;
    int32_t ErrorCount() const;
    int32_t ExitCode() const;
    // For hosts without an event loop: waits until the transfer has ended (ExitCode is then set).
    bool WaitForEnd(int timeoutMs = -1);

protected:
    virtual std::shared_ptr<TXfProtocolThread> CreateThread() = 0;
    virtual void DoTransferStart();
    virtual void DoTransferEnd(int32_t exitCode);
    virtual void PrepareTransfer();
    // The finished thread's results (received names) go back to the component here.
    virtual void TransferFinished(TXfProtocolThread& thread);
    // Ends a running thread for good (-3, nothing more sent, no OnTransferEnd). A component whose
    // TransferFinished uses its own members calls this from its destructor.
    void TerminateTransfer();

private:
    friend class TXfProtocolThread;
    std::shared_ptr<TXfProtocolThread> CurrentThread() const;
    void ThreadEnded();
    void FinishTransfer();
    void JoinRetired();

    mutable std::mutex mutex_;
    std::condition_variable endedCv_;
    std::shared_ptr<TXfProtocolThread> thread_;
    std::vector<std::shared_ptr<TXfProtocolThread>> retired_;
    int32_t exitCode_ = 0;
    bool destroying_ = false;
    std::vector<uint8_t> unread_;
    bool keepUnread_ = false;
    std::shared_ptr<TXfProtocol*> alive_ = std::make_shared<TXfProtocol*>(this);
};

class TXfProtocolThread {
public:
    explicit TXfProtocolThread(TXfProtocol& owner);
    virtual ~TXfProtocolThread();
    TXfProtocolThread(const TXfProtocolThread&) = delete;
    TXfProtocolThread& operator=(const TXfProtocolThread&) = delete;

    size_t Push(const uint8_t* data, size_t size);
    // After the end: what was queued and not read, then what was pushed since.
    std::vector<uint8_t> TakeUnread();
    bool WaitForRoom(int timeoutMs);
    void Abort();
    void Terminate();
    int32_t ErrorCode() const;
    int32_t ErrorCount() const;
    int32_t ExitCode() const { return exitCode_; }

protected:
    // Each runs one whole transfer and returns its exit code. A failure met deep inside reading
    // (a cancel, too many errors, a peer's cancel sequence) may instead unwind with FailTransfer.
    virtual int32_t Transmit() = 0;
    virtual int32_t Receive() = 0;
    // The protocol's cancel sequence; SendCancel sends it and remembers that it went out.
    virtual void WriteCancelSequence() = 0;
    void SendCancel();
    // A transfer that ends in failure tells the peer first, unless the peer cancelled or the
    // cancel sequence already went out, so that the peer stops at once instead of waiting.
    virtual void StopPeer(int32_t exitCode);
    // Called after each counted time-out, so a protocol can ask its peer again.
    virtual void Silence() {}
    void ResetState();

    // One byte from the queue, waiting Timeout ms per counted time-out; 0 once aborted.
    uint8_t ReadByte();
    // Takes bytes already fetched from the queue up to (not including) `stop` (none when
    // negative), at most `max`; never waits. The fast path for long runs of plain data.
    size_t TakeUntil(uint8_t* out, size_t max, int stop = -1);
    // The next queued byte without taking it; -1 when the queue is empty.
    int PeekByte();
    bool HasData() { return PeekByte() >= 0; }
    // True as soon as a byte is queued; false after timeoutMs or on abort.
    bool WaitForData(int timeoutMs);
    // Takes up to `max` queued bytes, waiting up to timeoutMs for the first (for what a failed
    // transfer still has to read); 0 when none came, or at Cancel.
    size_t TakeAny(uint8_t* out, size_t max, int timeoutMs);
    void CountError(int32_t code, bool cancel);
    // Unwinds to EndTransfer with a failure's exit code; never used for a success.
    [[noreturn]] void FailTransfer(int32_t code);
    bool Aborted() const;
    bool Terminating() const;

    void Write(const uint8_t* data, size_t size);
    void WriteByte(uint8_t byte) { Write(&byte, 1); }
    void PurgeInput();
    void PurgeOutput();
    size_t OutputQueued();
    // Waits until the port has sent everything; false when aborted first.
    bool WaitOutputEmpty();
    // Ends early at Cancel, so that no pause holds up a cancelled transfer; the spacing of a
    // cancel sequence itself (endsAtCancel false) ends only when the thread terminates.
    void Pause(int ms, bool endsAtCancel = true);

    // Runs an event handler on this thread, not while terminating. A handler's exception ends
    // the transfer as a protocol failure, which the host reports like any other.
    void Raise(const std::function<void()>& call);

    TXfProtocol& owner_;
    const TXfTransferMode mode_;
    const int timeout_;
    const int maxErrors_;
    const bool strict_;
    const int startTimeout_;
    TXfFile file_;

private:
    friend class TXfProtocol;
    // What FailTransfer throws; only RunProtocol catches it.
    struct TFailure {
        int32_t code;
    };
    void Start();
    void Run();
    int32_t RunProtocol();
    // The one end of every transfer: closes the file, tells the peer of a failure, keeps the
    // exit code and hands the end to the component.
    void EndTransfer(int32_t code);
    bool FillLocal(std::unique_lock<std::mutex>& lock);

    mutable std::mutex queueMutex_;
    std::condition_variable dataCv_;
    std::condition_variable roomCv_;
    std::vector<uint8_t> ring_;
    size_t head_ = 0;
    size_t count_ = 0;
    std::atomic<bool> abort_{false};
    std::atomic<bool> terminating_{false};
    std::atomic<bool> ended_{false};
    bool cancelSent_ = false;
    // Bytes already taken from the ring in one batch so that the hot path needs no lock.
    int dataWaiters_ = 0;
    int roomWaiters_ = 0;
    uint8_t local_[16 * 1024];
    size_t localPos_ = 0;
    size_t localLen_ = 0;
    std::vector<uint8_t> late_; // pushed after the end

    std::atomic<int32_t> errorCode_{0};
    std::atomic<int32_t> errorCount_{0};
    std::atomic<int32_t> exitCode_{0};
    std::thread thread_;
};

} // namespace brisel
