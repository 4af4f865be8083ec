#pragma once
// The terminal's file-transfer front end: starts the XMODEM, YMODEM and ZMODEM components and
// the raw send on the window's port, follows their events into the status bar, cancels, keeps
// the total transfer counter and the message field's blink. Lives on the window's thread; the
// engines' events are carried there.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "handover/PostedCalls.h"

#include "ReceiveStaging.h"
#include "transfer/XfXYModem.h"
#include "transfer/XfZModem.h"
#include "TransferFeeder.h"
#include "TransferInterfaces.h"
#include "TransferProgress.h"
#include "TransferTypes.h"

namespace brisel {

class TTransferFront : public QObject {
    Q_OBJECT

public:
    TTransferFront(TTransferPort& port, TTransferStatus& status, TTransferDialogs& dialogs, TTransferSound& sound,
                   QObject* parent = nullptr);
    ~TTransferFront() override;

    // Settings the window keeps: TProp's Protocol, TRANS-COUNTER, the language file's
    // TransCountMessage and the upload file (DOWNLOAD-FILENAME).
    TTransferProtocol Protocol = tranpXModem;
    int32_t TotalTransmitCounter = 0;
    QString TransCountMessage;
    std::string UploadFile;
    // The components' design settings; tests shorten the time-out.
    int32_t EngineTimeout = 5000;
    int32_t EngineStartTimeout = 10000;
    int32_t EngineBuffer = 8192;

    const TTransferMode& TransferMode() const { return transferMode_; }
    bool Executing() const { return transferMode_.Executing; }
    int32_t FileSize() const { return fileSize_; }
    bool TransmitChecked() const { return transmitChecked_; }
    bool ReceiveChecked() const { return receiveChecked_; }
    // The script engine tells while its command is checked.
    void SetScriptChecked(bool checked) { scriptChecked_ = checked; }
    // Any component active: enables the cancel command.
    bool AnyActive() const;
    // The line belongs to a transfer (a component is active, or a raw send runs).
    bool IsTransferring() const;
    // The receive path's first step: true when the bytes went to the transfer (or were dropped
    // because one owns the line); the screen, the log and the capture skip them then.
    bool RouteReceived(const uint8_t* data, size_t size);

    void ActionFileTransmitExecute();
    void ActionFileReceiveExecute();
    void ActionFileTransCancelExecute();
    void ActionTransmitCountExecute();
    // The Help menu's caption of the counter command: plain + "[" + counter + " times]".
    QString TransmitCountCaption(const QString& plain) const;
    // The script's TRANS: false when nothing could be started.
    bool StartScriptTransfer(int32_t errorLimit, int protocolIndex);

    // The port has closed under us: every component is cancelled, the line is free again.
    void PortClosed();
    // The message field is about to hold why the port goes ("[Device]COM5 Force Close"): the
    // running transfer's progress and end leave it in place.
    void HoldMessage();

    // The message field's blink after a new upload file arrived.
    void StartBlink();
    void EndBlink() { blinkcount_ = 9; }
    int Blinkcount() const { return blinkcount_; }
    void BlinkTimerTimer();
    // The raw send's completion check; its own timer calls it while a raw send runs.
    void Comm1TxEmpty();

    static QString DefaultTransCountMessage();

signals:
    // A transfer the script started has ended (the raw send: its data has left).
    void ScriptTransferEnded(bool ok);
    // Any transfer has ended, with its exit code (0 for a raw send that completed).
    void TransferEnded(int exitCode);
    // Right after TransferEnded of a transfer that completed: bytes that arrived during it but
    // were not its own (the peer's text after its end). The receive path takes them as if just
    // received.
    void UnreadReceived(const QByteArray& data);

private:
    class Link;
    bool Busy() const;
    TXfProtocol* Engine(TTransferProtocol protocol);
    TTransferEngineKind KindOf(const TXfProtocol* engine) const;
    void PrepareLine(TXfTransferMode mode);
    bool StartComponent(TTransferProtocol protocol, TXfTransferMode mode, const std::string& file,
                        int32_t errorLimit);
    bool RawSend(const std::string& file, bool fromScript);
    void TransferStart();
    void TransferEnd(int32_t exitCode);
    void FileInfo(int64_t size);
    // Shows the engine's latest counts, at most once per kProgressIntervalMs.
    void ShowProgress();
    void ApplyProgress(int64_t packet, int64_t bytes);
    void Error(int32_t count);
    void Post(std::function<void()> call);

    TTransferPort& port_;
    TTransferStatus& status_;
    TTransferDialogs& dialogs_;
    TTransferSound& sound_;
    // Before the engines, so that it outlives every thread that posts to it.
    virelo::TPostedCalls posted_;
    std::unique_ptr<Link> link_;
    TTransferFeeder feeder_;
    TXfXModem xmodem_;
    TXfYModem ymodem_;
    TXfZModem zmodem_;
    TXfProtocol* active_ = nullptr;
    TReceiveStaging staging_;

    TTransferMode transferMode_;
    int32_t fileSize_ = 0;
    bool transmitChecked_ = false;
    bool receiveChecked_ = false;
    bool scriptChecked_ = false;
    bool scriptTransfer_ = false;
    bool keepMessage_ = false; // the port closed with a reason in the message field
    std::string lastDownload_;

    // The engines' progress, shown as often as a user can follow it: a block-by-block protocol
    // reports a thousand times a second, and each text and bar change costs the window's thread
    // time the line's answers wait for. The last counts are always shown at the end.
    static constexpr int kProgressIntervalMs = 50;
    std::mutex progressMutex_;
    int64_t progressPacket_ = 0;
    int64_t progressBytes_ = 0;
    bool progressDirty_ = false;  // counts not shown yet
    bool progressPosted_ = false; // a showing is queued or the interval runs
    QTimer progressTimer_;

    // The raw send: a writer thread, then the wait for the output to drain.
    std::thread rawWriter_;
    std::atomic<bool> rawWritten_{false};
    bool rawSending_ = false;
    bool rawFromScript_ = false;
    QTimer rawTimer_;

    QTimer blinkTimer_;
    int blinkcount_ = 0;
};

} // namespace brisel
