/*
 * Runs a download script on one-shot timers, so nothing blocks. A tick executes one line, which
 * leaves in interval_ the delay before the next tick; a running transfer or reset pulse holds that
 * tick back until it ends. A wait line does not itself wait: while the line before it sits out its
 * delay, received bytes are searched for the wait line's text, and the wait line's own tick merely
 * checks the result. Timers, received bytes, transfer end and reset-wait window share this state
 * without a lock, so their calls must come on one thread.
 */
#include "ScriptEngine.h"

#include <QFileInfo>

#include <algorithm>
#include <filesystem>

namespace brisel {

namespace {

constexpr int kLineDelay = 10; // NOP, RESET, RESET2, a wait line that succeeded
constexpr int kTickDelay = 50; // what a line leaves unless it says otherwise (PURGE)
// Longest hold in ms. RESET and RESET2 accept numbers up to 100000, but RESET 8000 still holds the
// board for only 5000 ms.
constexpr int kPulseMax = 5000;
constexpr int kTransErrorLimit = 10;

bool IsWait(const QString& command) { return command == u"WAITFOR" || command == u"PWAITFOR"; }

} // namespace

TScriptEngine::TScriptEngine(TScriptPort& port, TTransferFront& front, TTransferStatus& status, TTransferSound& sound,
                             TScriptClock& clock, virelo::TFtdiBackend& ftdi, QObject* parent)
    : QObject(parent)
    , port_(port)
    , front_(front)
    , status_(status)
    , sound_(sound)
    , ftdi_(ftdi)
    , timer_(clock.MakeTimer())
    , pulseTimer_(clock.MakeTimer())
    , form4_(port, clock)
{
    timer_->OnTimeout = [this] { AutoTransModeTimerTimer(); };
    pulseTimer_->OnTimeout = [this] { PulseElapsed(); };
    form4_.OnClosed = [this] { ResetWaitClosed(); };
    connect(&front_, &TTransferFront::ScriptTransferEnded, this, &TScriptEngine::TransferEnded);
    ClearState();
}

TScriptEngine::~TScriptEngine()
{
    timer_->Stop();
    // The line is not left held; the port is not reopened for a window that is going away.
    reopenAfterPulse_ = false;
    FinishPulse();
}

// The number is 1-based and counts the loaded lines. Empty lines are dropped on loading, so it can
// be lower than the line number an editor shows.
QString TScriptEngine::FailText(uint32_t line)
{
    return QStringLiteral("Script execution fails(") + QString::number(line) + QStringLiteral(")!!!");
}

bool TScriptEngine::ScriptFileExists() const
{
    // The error_code overload keeps a failing file system query from throwing; such a file counts
    // as absent.
    std::error_code ec;
    return !SCR_CommandScriptFile.empty() && std::filesystem::is_regular_file(SCR_CommandScriptFile, ec);
}

QString TScriptEngine::ScriptCaption(const QString& plain) const
{
    if (!ScriptFileExists())
        return plain;
    // Only the last extension goes: for "/tmp/board.v2.txt" the caption ends in " [board.v2]".
    return plain + QStringLiteral(" [") + QFileInfo(QString::fromStdString(SCR_CommandScriptFile)).completeBaseName() + QStringLiteral("]");
}

// Leaves lines_ and transmitOK_ alone, so the script and the last transfer's outcome can still be
// read after the end. Resetting transmitting_ makes TransferEnded ignore a transfer that finishes
// later.
void TScriptEngine::ClearState()
{
    lcnt_ = 0;
    startCap_ = false;
    capFind_ = false;
    capStr_.clear();
    capture_.Clear();
    transmitting_ = TScriptTransfer::None;
    lineWaitsForPulse_ = false;
}

void TScriptEngine::StartTimer(int ms)
{
    interval_ = ms;
    timer_->Start(ms);
}

void TScriptEngine::ActionExecScriptExecute()
{
    status_.TermWinSetFocus();
    if (front_.Executing()) {
        sound_.Play(TSound::Error);
        return;
    }
    if (scriptChecked_ || front_.TransmitChecked() || front_.ReceiveChecked()) {
        sound_.Play(TSound::Error);
        return;
    }
    // The beep alone may not be heard: what is missing goes to the message field too.
    std::error_code ec;
    // An upload file is demanded before the script is even read, so a script without a TRANS line
    // needs one too.
    if (!std::filesystem::is_regular_file(front_.UploadFile, ec)) {
        sound_.Play(TSound::Error);
        status_.ShowMessage(front_.UploadFile.empty()
                                ? QStringLiteral("No upload file chosen")
                                : "Upload file not found: " + QString::fromStdString(front_.UploadFile),
                            TMessageIcon::Failure);
        return;
    }
    front_.EndBlink();
    timer_->Stop();
    status_.SetMessageGrey(false);
    ClearState();
    lines_.clear();
    const TScriptLoad load = LoadScriptFile(SCR_CommandScriptFile, lines_);
    if (load == TScriptLoad::Ok && !lines_.isEmpty()) {
        status_.SetMessageIcon(TMessageIcon::Script);
        StartTimer(kLineDelay);
        scriptChecked_ = true;
        front_.SetScriptChecked(true);
    } else {
        sound_.Play(TSound::Error);
        const QString file = QString::fromStdString(SCR_CommandScriptFile);
        status_.ShowMessage(load == TScriptLoad::Missing        ? "Script file not found: " + file
                                : load == TScriptLoad::TooLarge ? "Script file too large: " + file
                                                                : "Script file holds no command: " + file,
                            TMessageIcon::Failure);
    }
    status_.UpdateToolButton();
}

// Clearing scriptChecked_ is what really stops the script: a late tick, transfer end or pulse end
// checks it and then starts no further line.
void TScriptEngine::EndScript(bool success, uint32_t line)
{
    timer_->Stop();
    if (success) {
        sound_.Play(TSound::Information);
        ClearState();
        status_.ShowMessage(SuccessText(), TMessageIcon::Success);
    } else {
        status_.ShowMessage(FailText(line), TMessageIcon::Failure);
        ClearState();
        sound_.Play(TSound::Error);
    }
    scriptChecked_ = false;
    front_.SetScriptChecked(false);
    status_.RestartFileNameTimer(true);
}

// With a pulse on, only a flag is set and PulseElapsed starts the timer with the interval_ kept
// here. RESET 300 with a working adapter therefore puts the next line about 310 ms later: 300 for
// the pulse, then 10 for the line.
void TScriptEngine::ScheduleNextLine()
{
    if (PulseActive())
        lineWaitsForPulse_ = true;
    else
        StartTimer(interval_);
}

// One tick: checks the port, runs line lcnt_, arms the capture for the line after it and schedules
// the next tick. The end is noticed one tick after the last line, so that line's delay is waited
// out too: with 3 lines the fourth tick finds lcnt_ at 3 and reports success.
void TScriptEngine::AutoTransModeTimerTimer()
{
    timer_->Stop();
    if (!scriptChecked_)
        return;
    // A pulse the user started meanwhile: the port may be closed for it.
    if (PulseActive()) {
        // interval_ still holds the previous line's delay, so that delay runs once more after the
        // pulse.
        lineWaitsForPulse_ = true;
        return;
    }
    interval_ = kTickDelay;
    status_.RestartFileNameTimer(false);
    const uint32_t count = static_cast<uint32_t>(lines_.size());
    const QString current = lcnt_ < count ? lines_[static_cast<qsizetype>(lcnt_)] : QString();
    const QString next = lcnt_ + 1 < count ? lines_[static_cast<qsizetype>(lcnt_ + 1)] : QString();

    if (!port_.IsOpen()) {
        EndScript(false, lcnt_ + 1);
    } else if (lcnt_ + 1 > count) {
        EndScript(true, 0);
    } else {
        status_.ShowMessage(QString::number(lcnt_ + 1) + QStringLiteral("/") + QString::number(count) + QStringLiteral(": ") + current);
        TScriptLine line = SplitScriptLine(current);
        TScriptLine ahead = SplitScriptLine(next);
        // The next wait line's text is watched for while this line runs.
        bool arm = !ahead.text.isEmpty() && IsWait(ahead.command);
        // The expected text is stored with its escapes already replaced, the same form the wait
        // line compares against later.
        if (arm)
            capStr_ = ProcessEscapes(ahead.text);
        else
            capture_.Clear();
        if (RunLine(line) == TLineResult::Fail) {
            EndScript(false, lcnt_ + 1);
        } else {
            // Capturing starts empty and only after the line has run, so an answer to an earlier
            // line cannot satisfy the coming wait line.
            startCap_ = arm;
            if (arm) {
                capture_.Clear();
                capFind_ = false;
            }
            ++lcnt_;
            // While a transfer runs no tick is pending; TransferEnded schedules the next line.
            if (transmitting_ != TScriptTransfer::Running)
                ScheduleNextLine();
        }
    }
    status_.UpdateToolButton();
}

// Both bounds are inclusive and value is untouched on failure. The comparison is made in 64 bits
// before narrowing, so 4294967306 is refused instead of wrapping to 10.
bool TScriptEngine::RangeNumber(const TScriptLine& line, int64_t low, int64_t high, int& value) const
{
    std::optional<int64_t> number = ParseScriptNumber(line.number);
    if (!number || *number < low || *number > high)
        return false;
    value = static_cast<int>(*number);
    return true;
}

// Executes one line and sets interval_ for the tick after it. An unknown command, a bad number or
// a missing text fails the line and with it the script.
TScriptEngine::TLineResult TScriptEngine::RunLine(const TScriptLine& line)
{
    const QString& command = line.command;
    int n = 0;
    if (command == u"SLEEP") {
        if (!RangeNumber(line, 10, 100000, n))
            return TLineResult::Fail;
        interval_ = n;
        return TLineResult::Ok;
    }
    if (command == u"NOP") {
        interval_ = kLineDelay;
        return TLineResult::Ok;
    }
    if (command == u"BOOTCHAR") {
        // Without a text the window would have nothing to send and nothing would close it.
        if (!RangeNumber(line, 10, 100000, n) || line.text.isEmpty())
            return TLineResult::Fail;
        // The full delay is only the upper limit: ResetWaitClosed cuts it short once the window
        // closes.
        interval_ = n;
        if (!form4_.Visible()) {
            form4_.TimeOutTime = n;
            form4_.sendstr = line.text;
            form4_.Show();
        }
        return TLineResult::Ok;
    }
    if (command == u"RESET" || command == u"RESET2") {
        if (!RangeNumber(line, 10, 100000, n))
            return TLineResult::Fail;
        interval_ = kLineDelay;
        // The line goes on whatever the pulse did: no adapter is not an error.
        if (command == u"RESET")
            USB_RESET(n);
        else
            USB_RESET2(n);
        return TLineResult::Ok;
    }
    if (command == u"SEND") {
        if (!RangeNumber(line, 10, 100000, n) || line.text.isEmpty())
            return TLineResult::Fail;
        interval_ = n;
        QByteArray bytes = ToAnsi(ProcessEscapes(line.text));
        // Purging has to come before the write; afterwards it could discard the bytes just handed
        // over.
        port_.Purge(true, true);
        if (!port_.Write(reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<size_t>(bytes.size())))
            return TLineResult::Fail;
        return TLineResult::Ok;
    }
    if (IsWait(command)) {
        // The number must be present but its value is not used: the time allowed is the previous
        // line's delay. After SEND 100 the answer has about 100 ms to arrive. A wait line that
        // comes first in the script fails, as nothing was captured for it.
        bool found = !line.number.isEmpty() && capFind_ && capStr_ == ProcessEscapes(line.text);
        capFind_ = false;
        capStr_.clear();
        capture_.Clear();
        if (!found)
            return TLineResult::Fail;
        interval_ = kLineDelay;
        return TLineResult::Ok;
    }
    if (command == u"TRANS") {
        if (!RangeNumber(line, 10, 10000, n))
            return TLineResult::Fail;
        std::optional<TTransferProtocol> protocol = ProtocolFromScriptName(line.text.toStdString());
        if (!protocol)
            return TLineResult::Fail;
        // The delay counts from the end of the transfer and does not limit the transfer itself.
        interval_ = n;
        // Set before the start because TransferEnded ignores an end that arrives in another state.
        transmitting_ = TScriptTransfer::Running;
        capture_.Clear();
        if (!front_.StartScriptTransfer(kTransErrorLimit, *protocol)) {
            transmitting_ = TScriptTransfer::None;
            return TLineResult::Fail;
        }
        return TLineResult::Ok;
    }
    if (command == u"PURGE") {
        capture_.Clear();
        port_.Purge(true, true);
        return TLineResult::Ok;
    }
    return TLineResult::Fail;
}

// The search covers the whole buffer and not just the new chunk, so "BOOT>" is found even when it
// arrives as "BOO" and "T>".
void TScriptEngine::CaptureReceived(const uint8_t* data, size_t size)
{
    if (!startCap_ || size == 0)
        return;
    capture_.Queue(data, size);
    // Once seen the text stays found: older bytes may leave the buffer, the fact does not.
    if (!capFind_)
        capFind_ = capture_.Find(ToAnsi(capStr_));
    // Closing the window brings the wait line forward: with BOOTCHAR 10000 and the prompt seen
    // after 800 ms, it runs at about 810 ms.
    if (capFind_ && form4_.Visible())
        form4_.Close();
}

void TScriptEngine::TransferEnded(bool ok)
{
    if (!scriptChecked_ || transmitting_ != TScriptTransfer::Running)
        return;
    transmitting_ = TScriptTransfer::Ended;
    // A failed transfer does not fail the script here; the result is only recorded and the next
    // line runs either way.
    transmitOK_ = ok;
    ScheduleNextLine();
}

void TScriptEngine::ResetWaitClosed()
{
    // The next line runs 10 ms after the window closed instead of waiting out BOOTCHAR's delay.
    interval_ = kLineDelay;
    // An idle timer is left alone: if a pulse holds the next line back, PulseElapsed uses the
    // shortened interval_.
    if (timer_->IsActive())
        timer_->Start(kLineDelay);
}

bool TScriptEngine::FTDI_LoadFWEntries()
{
    // Availability is asked for only while unbound; once bound, the state holds until
    // FTDI_FreeFWEntries.
    if (!ftdiBound_)
        ftdiBound_ = ftdi_.Available();
    resetEnabled_ = ftdiBound_;
    return ftdiBound_;
}

bool TScriptEngine::USB_RESET(int t)
{
    // Ending an earlier pulse first also reopens the port it had closed. Otherwise IsOpen below
    // would report false and the port would stay closed after this pulse.
    FinishPulse();
    t = std::clamp(t, 0, kPulseMax);
    bool result = false;
    if (ftdiBound_) {
        // The pulse needs the adapter free: the port is closed until the pulse ends.
        reopenAfterPulse_ = port_.IsOpen();
        if (reopenAfterPulse_)
            port_.CloseForReset();
        // FTDI's own vendor and product IDs, as the vendor library lists them.
        std::optional<std::vector<virelo::TFtdiDevice>> devices = ftdi_.ListDevices(0, 0);
        // With two adapters there is no telling which board to reset.
        if (devices && devices->size() == 1) {
            pulseHandle_ = ftdi_.Open(devices->front());
            if (!pulseHandle_ && devices->front().noAccess)
                ftdi_.ReportNoAccess(devices->front());
            result = pulseHandle_ != nullptr;
        }
    }
    resetEnabled_ = result && ftdiBound_;
    // Set even when no adapter was opened, so that PulseElapsed takes the FTDI branch of
    // FinishPulse and reopens a port closed above.
    pulse_ = TPulse::Ftdi;
    // CBUS bit-bang: CBUS2 an output driven low for the hold time.
    if (pulseHandle_ && pulseHandle_->SetBitMode(0x40, 0x20))
        pulseTimer_->Start(t);
    else
        PulseElapsed();
    return result;
}

bool TScriptEngine::USB_RESET2(int t)
{
    FinishPulse();
    t = std::clamp(t, 0, kPulseMax);
    resetEnabled_ = port_.IsOpen();
    if (!resetEnabled_)
        return false;
    port_.SetRts(true);
    pulse_ = TPulse::Rts;
    pulseTimer_->Start(t);
    return true;
}

// Can be called at any time: with no pulse on it only stops the timer. It leaves
// lineWaitsForPulse_ set, so when a new pulse replaces an old one, the waiting line resumes after
// the new one.
void TScriptEngine::FinishPulse()
{
    pulseTimer_->Stop();
    switch (std::exchange(pulse_, TPulse::None)) {
    case TPulse::None: break;
    case TPulse::Ftdi:
        if (pulseHandle_) {
            // Every pin an input again; closing the handle frees the adapter for the port.
            pulseHandle_->SetBitMode(0x00, 0x20);
            pulseHandle_.reset();
        }
        if (std::exchange(reopenAfterPulse_, false) && !port_.IsOpen())
            port_.ReopenAfterReset();
        break;
    case TPulse::Rts: port_.SetRts(false); break;
    }
}

void TScriptEngine::PulseElapsed()
{
    FinishPulse();
    // The flag is taken and cleared in one step, so a held-back line is started once, and not at
    // all if the script has ended meanwhile.
    if (std::exchange(lineWaitsForPulse_, false) && scriptChecked_)
        StartTimer(interval_);
}

} // namespace brisel
