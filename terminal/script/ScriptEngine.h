#pragma once
// The download-script engine: runs a script one line per tick of its timer on the window's
// thread, resets the board (an FTDI adapter's CBUS2 pin, or RTS) with a pulse that ends on a
// timer of its own, drives the reset-wait window,
// watches the received bytes for the next wait line's text and hands TRANS to the transfer
// front end.
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <string>

#include "ResetWait.h"
#include "ScriptCapture.h"
#include "ScriptClock.h"
#include "ScriptText.h"
#include "transfer-front/TransferFront.h"
#include "ftdi/FtdiBackend.h"

namespace brisel {

// The window's port as the engine needs it beyond the transfer front end.
class TScriptPort : public TTransferPort {
public:
    virtual bool SetRts(bool on) = 0;
    // The FTDI pulse needs the adapter free: the port is closed around it (errors ignored).
    virtual void CloseForReset() = 0;
    virtual void ReopenAfterReset() = 0;
};

// Where the script stands with its TRANS line's transfer.
enum class TScriptTransfer { None = 0,
                             Running = 1,
                             Ended = 2 };

class TScriptEngine : public QObject {
    Q_OBJECT

public:
    TScriptEngine(TScriptPort& port, TTransferFront& front, TTransferStatus& status, TTransferSound& sound,
                  TScriptClock& clock = QtScriptClock(), virelo::TFtdiBackend& ftdi = virelo::SystemFtdiBackend(),
                  QObject* parent = nullptr);
    ~TScriptEngine() override;

    // Set from -S, the second-instance hand-over, or the user.
    std::string SCR_CommandScriptFile;
    // SYS-USBRESHOLDTIME
    int USBResetHoldingTime = 300;

    void ActionExecScriptExecute();
    void AutoTransModeTimerTimer();
    // The receive path's capture step (Comm1RxBuf), for bytes that reached the screen.
    void CaptureReceived(const uint8_t* data, size_t size);

    // ActionExecScript's checked state.
    bool ScriptChecked() const { return scriptChecked_; }
    bool ScriptFileExists() const;
    // The command's caption: plain + " [" + file name without folder and extension + "]".
    QString ScriptCaption(const QString& plain) const;

    bool FTDI_LoadFWEntries();
    bool FTDI_CheckFWEntries() const { return ftdiBound_; }
    void FTDI_FreeFWEntries() { ftdiBound_ = false; }
    // Both start a pulse held t ms (at most 5 s) and return at once: true when it started. A
    // pulse still on is ended first; the script's next line waits for the pulse's end.
    bool USB_RESET(int t);
    bool USB_RESET2(int t);
    bool PulseActive() const { return pulse_ != TPulse::None; }
    void ActionUSBResetExecute() { USB_RESET(USBResetHoldingTime); }
    // ActionUSBReset's enabled state as the last pulse left it.
    bool ResetEnabled() const { return resetEnabled_; }

    TResetWait& Form4() { return form4_; }

    // State, for the window and for tests.
    const QStringList& SCR_CommandScript() const { return lines_; }
    uint32_t SCR_lcnt() const { return lcnt_; }
    bool SCR_StartCap() const { return startCap_; }
    const QString& SCR_CapStr() const { return capStr_; }
    bool SCR_CapFind() const { return capFind_; }
    size_t SCR_CapLen() const { return capture_.Length(); }
    TScriptTransfer SCR_Transmitting() const { return transmitting_; }
    bool SCR_TransmitOK() const { return transmitOK_; }
    bool TimerActive() const { return timer_->IsActive(); }
    int TimerInterval() const { return interval_; }

    static QString SuccessText() { return QStringLiteral("Script execution success"); }
    static QString FailText(uint32_t line);

private:
    enum class TLineResult { Ok,
                             Fail };
    TLineResult RunLine(const TScriptLine& line);
    bool RangeNumber(const TScriptLine& line, int64_t low, int64_t high, int& value) const;
    void ClearState();
    void EndScript(bool success, uint32_t line);
    void TransferEnded(bool ok);
    void ResetWaitClosed();
    void StartTimer(int ms);
    // The next line runs once no pulse is on.
    void ScheduleNextLine();
    enum class TPulse { None,
                        Ftdi,
                        Rts };
    // Ends the pulse: every CBUS pin an input again and the port reopened, or RTS off.
    void FinishPulse();
    void PulseElapsed();

    TScriptPort& port_;
    TTransferFront& front_;
    TTransferStatus& status_;
    TTransferSound& sound_;
    virelo::TFtdiBackend& ftdi_;
    std::unique_ptr<TScriptTimer> timer_;
    std::unique_ptr<TScriptTimer> pulseTimer_;
    TPulse pulse_ = TPulse::None;
    std::unique_ptr<virelo::TFtdiHandle> pulseHandle_;
    bool reopenAfterPulse_ = false;
    bool lineWaitsForPulse_ = false;
    TResetWait form4_;

    QStringList lines_;
    uint32_t lcnt_ = 0;
    bool startCap_ = false;
    TScriptCapture capture_;
    QString capStr_;
    bool capFind_ = false;
    TScriptTransfer transmitting_ = TScriptTransfer::None;
    bool transmitOK_ = false;
    int interval_ = 10;
    bool scriptChecked_ = false;
    bool ftdiBound_ = false;
    bool resetEnabled_ = false;
};

} // namespace brisel
