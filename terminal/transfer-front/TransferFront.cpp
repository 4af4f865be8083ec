/*
 * Runs file transfers over the window's port. A menu or script call leads to StartComponent or to
 * RawSend. With a component, received bytes pass through the feeder, progress and errors are
 * posted to the status display, and TransferEnd frees the line, places received files and signals
 * the result. A raw send writes from its own thread and is completed by Comm1TxEmpty, polled by a
 * timer. The line counts as taken while active_, rawSending_ or transferMode_.Executing is set.
 */
#include "TransferFront.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "RawData.h"

namespace brisel {

std::optional<TTransferProtocol> ProtocolFromScriptName(std::string_view name)
{
    for (const TTransferProtocolInfo& info : kTransferProtocols) {
        std::string_view known = info.scriptName;
        // The sizes are compared first because std::equal reads as many characters of `name` as
        // `known` has. Only the caller's letters are folded, so a table name has to be in upper
        // case to match.
        if (known.size() == name.size() && std::equal(known.begin(), known.end(), name.begin(), [](char a, char b) {
                return a == std::toupper(static_cast<unsigned char>(b));
            }))
            return info.protocol;
    }
    return std::nullopt;
}

// The engines' port: the window's port, with the feeder's pending bytes as part of the input.
class TTransferFront::Link : public TXfLink {
public:
    // Stores the references and nothing more: feeder_ is declared after link_ and is not
    // constructed yet when this runs.
    Link(TTransferPort& port, TTransferFeeder& feeder)
        : port_(port)
        , feeder_(feeder)
    {
    }
    // A failed write is left to the engine's time-outs, or to the close of the port that
    // cancels the transfer.
    void Write(const uint8_t* data, size_t size) override { port_.Write(data, size); }
    void PurgeInput() override
    {
        // Bytes waiting in the feeder have already left the port, so purging the port alone would
        // still deliver them to the engine.
        feeder_.Clear();
        port_.Purge(true, false);
    }
    void PurgeOutput() override { port_.Purge(false, true); }
    size_t OutputQueued() override { return port_.OutputQueued(); }

private:
    TTransferPort& port_;
    TTransferFeeder& feeder_;
};

QString TTransferFront::DefaultTransCountMessage()
{
    // The doubled backslash keeps "\n" as two characters, the form ActionTransmitCountExecute
    // replaces, so the default and a configured text take the same path.
    return QStringLiteral("Total transmit count is %d.\\nDo you return value to 0?");
}

TTransferFront::TTransferFront(TTransferPort& port, TTransferStatus& status, TTransferDialogs& dialogs, TTransferSound& sound,
                               QObject* parent)
    : QObject(parent)
    , port_(port)
    , status_(status)
    , dialogs_(dialogs)
    , sound_(sound)
    , link_(std::make_unique<Link>(port, feeder_))
{
    for (TXfProtocol* engine : {static_cast<TXfProtocol*>(&xmodem_), static_cast<TXfProtocol*>(&ymodem_),
                                static_cast<TXfProtocol*>(&zmodem_)}) {
        engine->Comm = link_.get();
        engine->OnTransferStart = [this](TXfProtocol&) { TransferStart(); };
        engine->OnTransferEnd = [this](TXfProtocol&, int32_t code) {
            // The end runs from the event loop, where nothing may unwind; its failure is shown.
            try {
                TransferEnd(code);
            } catch (const std::exception& e) {
                status_.ShowMessage(QStringLiteral("Transfer end failed: ") + QString::fromLocal8Bit(e.what()),
                                    TMessageIcon::Failure);
            }
        };
        engine->OnError = [this](TXfProtocol&, int32_t, int32_t count) { Post([this, count] { Error(count); }); };
        engine->PostToHost = [this](std::function<void()> call) { Post(std::move(call)); };
    }
    auto fileInfo = [this](TXfProtocol&, const std::string&, int64_t size) {
        Post([this, size] { FileInfo(size); });
    };
    auto packet = [this](TXfProtocol&, int64_t number, int64_t bytes) {
        std::lock_guard lock(progressMutex_);
        progressPacket_ = number;
        progressBytes_ = bytes;
        progressDirty_ = true;
        // Only the first count queues a call; later ones just overwrite the stored pair until
        // ShowProgress finds nothing new and clears progressPosted_. A burst of packets thus
        // cannot flood the event loop.
        if (!progressPosted_) {
            progressPosted_ = true;
            Post([this] { ShowProgress(); });
        }
    };
    xmodem_.OnFileInfo = fileInfo;
    ymodem_.OnFileInfo = fileInfo;
    zmodem_.OnFileInfo = fileInfo;
    xmodem_.OnPacketEvent = packet;
    ymodem_.OnPacketEvent = packet;
    // This event carries no packet number, so 0 stands in for it.
    zmodem_.OnFileProgress = [packet](TXfProtocol& sender, int64_t bytes) { packet(sender, 0, bytes); };

    progressTimer_.setSingleShot(true);
    progressTimer_.setInterval(kProgressIntervalMs);
    connect(&progressTimer_, &QTimer::timeout, this, &TTransferFront::ShowProgress);
    rawTimer_.setInterval(10);
    connect(&rawTimer_, &QTimer::timeout, this, &TTransferFront::Comm1TxEmpty);
    blinkTimer_.setInterval(200);
    connect(&blinkTimer_, &QTimer::timeout, this, &TTransferFront::BlinkTimerTimer);
}

TTransferFront::~TTransferFront()
{
    for (TXfProtocol* engine : {static_cast<TXfProtocol*>(&xmodem_), static_cast<TXfProtocol*>(&ymodem_),
                                static_cast<TXfProtocol*>(&zmodem_)})
        engine->Cancel();
    // The sink captures `this`, so the port has to let go of it before the members are destroyed.
    port_.SetTransferSink({});
    // The engines are declared after feeder_ and are destroyed before it, so the feeder's thread
    // must end here, while the engine it points to still exists.
    feeder_.Stop();
    // Destroying a joinable thread would terminate the program; the join lasts until the writer's
    // last write returns.
    if (rawWriter_.joinable())
        rawWriter_.join();
}

void TTransferFront::Post(std::function<void()> call) { posted_.Post(std::move(call)); }

bool TTransferFront::AnyActive() const
{
    return xmodem_.IsActive() || ymodem_.IsActive() || zmodem_.IsActive();
}

bool TTransferFront::IsTransferring() const
{
    // Executing alone is not enough: it is set only once the engine reports its start, and
    // PortClosed clears it while active_ still waits for the end event.
    return transferMode_.Executing || active_ != nullptr || rawSending_;
}

bool TTransferFront::RouteReceived(const uint8_t* data, size_t size)
{
    if (!IsTransferring())
        return false;
    // During a raw send no engine wants the bytes, so they are dropped, yet the result is still
    // true.
    if (active_)
        feeder_.Push(data, size);
    return true;
}

bool TTransferFront::Busy() const
{
    // The menu commands test this wider condition. StartScriptTransfer tests IsTransferring alone,
    // since scriptChecked_ would otherwise refuse the script's own transfer.
    return IsTransferring() || scriptChecked_ || transmitChecked_ || receiveChecked_;
}

TXfProtocol* TTransferFront::Engine(TTransferProtocol protocol)
{
    switch (protocol) {
    case tranpXModem:
    case tranpXModem1K:
    case tranpXModemG:
        // The subtraction needs the tranp values to be consecutive and in the order of
        // TXfXProtocol; tranpXModemG then gives 2. The YMODEM case below relies on the same.
        xmodem_.Protocol = static_cast<TXfXProtocol>(protocol - tranpXModem);
        return &xmodem_;
    case tranpYModem:
    case tranpYModemG:
        ymodem_.Protocol = static_cast<TXfYProtocol>(protocol - tranpYModem);
        return &ymodem_;
    case tranpZModem:
        return &zmodem_;
    case tranpRAW:
        break;
    }
    return nullptr;
}

// Any other pointer, null included, falls through to ZModem, which is why ApplyProgress tests
// active_ first.
TTransferEngineKind TTransferFront::KindOf(const TXfProtocol* engine) const
{
    if (engine == &xmodem_)
        return TTransferEngineKind::XModem;
    if (engine == &ymodem_)
        return TTransferEngineKind::YModem;
    return TTransferEngineKind::ZModem;
}

void TTransferFront::PrepareLine(TXfTransferMode mode)
{
    (mode == TXfTransferMode::tmUpload ? transmitChecked_ : receiveChecked_) = true;
    transferMode_.Mode = mode;
    // Stays false until TransferStart; until then the checked flag and active_ show that the line
    // is taken.
    transferMode_.Executing = false;
}

// Returns false for the raw protocol, for a staging folder that cannot be made and for an engine
// that throws; active_ is null again in each case. True means only that the engine was started;
// the outcome arrives through TransferEnd.
bool TTransferFront::StartComponent(TTransferProtocol protocol, TXfTransferMode mode, const std::string& file,
                                    int32_t errorLimit)
{
    TXfProtocol* engine = Engine(protocol);
    if (!engine)
        return false;
    engine->Mode = mode;
    engine->Timeout = EngineTimeout;
    engine->StartTimeout = EngineStartTimeout;
    engine->BufferSize = EngineBuffer;
    // With 0 the engine keeps the limit it already has.
    if (errorLimit > 0)
        engine->MaxErrors = errorLimit;
    if (mode == TXfTransferMode::tmUpload) {
        xmodem_.FileName = file;
        ymodem_.Files = zmodem_.Files = {file};
    } else {
        // A received file reaches its final name only once it is complete.
        std::string target = engine == &xmodem_ ? staging_.BeginFile(file)
                                                : staging_.BeginFolder(std::filesystem::path(file).parent_path().string());
        if (target.empty())
            return false;
        xmodem_.FileName = target;
        ymodem_.TargetFolder = zmodem_.TargetFolder = target;
        // Partial files belong in the real destination, because the staging folder is deleted when
        // the receive ends.
        zmodem_.PartialFolder = staging_.Folder();
    }
    transferMode_.TransferProtocol = protocol;
    fileSize_ = 0;
    {
        std::lock_guard lock(progressMutex_);
        progressDirty_ = false;
    }
    keepMessage_ = false;
    PrepareLine(mode);
    // Has to come before the engine starts, or it would drop the peer's first answers.
    // StartScriptTransfer does no purge of its own and depends on this one.
    if (mode == TXfTransferMode::tmUpload)
        port_.Purge(true, true);
    active_ = engine;
    feeder_.Start(*engine);
    try {
        engine->Execute();
    } catch (const std::exception&) {
        // Undoes by hand what TransferEnd would otherwise release, including the staging folder
        // just made.
        feeder_.Stop();
        active_ = nullptr;
        transmitChecked_ = receiveChecked_ = false;
        staging_.Finish(false, {});
        return false;
    }
    // Only now: an engine that has not started yet would ignore what it is given.
    port_.SetTransferSink([this](const uint8_t* data, size_t size) { return feeder_.Offer(data, size); });
    return true;
}

void TTransferFront::ActionFileTransmitExecute()
{
    status_.SetProgress(0);
    if (Busy() || !port_.IsOpen()) {
        sound_.Play(TSound::Error);
        status_.UpdateToolButton();
        return;
    }
    std::optional<std::string> file = dialogs_.AskUploadFile(UploadFile);
    if (!file) {
        status_.UpdateToolButton();
        return;
    }
    UploadFile = *file;
    status_.TaskbarFollows();
    port_.Purge(true, true);
    if (Protocol == tranpRAW) {
        // The result can be ignored because RawSend reports a failed load itself, with sound and
        // message.
        RawSend(*file, false);
    } else if (!StartComponent(Protocol, TXfTransferMode::tmUpload, *file, 0)) {
        sound_.Play(TSound::Error);
    }
    status_.TermWinSetFocus();
    status_.UpdateToolButton();
}

void TTransferFront::ActionFileReceiveExecute()
{
    if (Busy() || !port_.IsOpen()) {
        sound_.Play(TSound::Error);
        status_.UpdateToolButton();
        return;
    }
    std::optional<std::string> file = dialogs_.AskDownloadFile(lastDownload_);
    if (!file) {
        status_.UpdateToolButton();
        return;
    }
    lastDownload_ = *file;
    status_.SetProgress(0);
    status_.TaskbarFollows();
    if (Protocol != tranpRAW && !StartComponent(Protocol, TXfTransferMode::tmDownload, *file, 0))
        sound_.Play(TSound::Error);
    status_.TermWinSetFocus();
    status_.UpdateToolButton();
}

// Only asks the engines to stop: active_, the checked flags and the staging folder are released in
// TransferEnd. A raw send is not affected.
void TTransferFront::ActionFileTransCancelExecute()
{
    for (TXfProtocol* engine : {static_cast<TXfProtocol*>(&xmodem_), static_cast<TXfProtocol*>(&ymodem_),
                                static_cast<TXfProtocol*>(&zmodem_)})
        if (engine->IsActive())
            engine->Cancel();
}

bool TTransferFront::StartScriptTransfer(int32_t errorLimit, int protocolIndex)
{
    bool started = false;
    std::error_code ec;
    // The index comes from the script, so its range is checked before the cast to the enum.
    // Passing `ec` makes a missing or unreadable path count as no regular file instead of
    // throwing.
    if (protocolIndex >= 0 && protocolIndex < kTransferProtocolCount && !IsTransferring() && std::filesystem::is_regular_file(UploadFile, ec)) {
        status_.SetProgress(0);
        status_.TaskbarFollows();
        auto protocol = static_cast<TTransferProtocol>(protocolIndex);
        if (protocol == tranpRAW) {
            started = RawSend(UploadFile, true);
            status_.RestartFileNameTimer(true);
        } else {
            started = StartComponent(protocol, TXfTransferMode::tmUpload, UploadFile, errorLimit);
            // Setting this after the start is early enough, because the end event runs from the
            // event loop. The raw branch uses rawFromScript_ instead.
            if (started)
                scriptTransfer_ = true;
        }
    }
    status_.TermWinSetFocus();
    status_.UpdateToolButton();
    return started;
}

// True means the writer thread has started, not that the data has left; Comm1TxEmpty reports the
// end.
bool TTransferFront::RawSend(const std::string& file, bool fromScript)
{
    std::vector<uint8_t> data;
    const TRawLoad load = LoadRawData(file, data);
    if (load != TRawLoad::Ok) {
        sound_.Play(TSound::Error);
        status_.ShowMessage(QString::fromStdString(RawLoadFailText(file, load)), TMessageIcon::Failure);
        return false;
    }
    uint8_t sum = RawSum(data);
    status_.ShowMessage(QString::number(data.size()) + QStringLiteral(" byte"));
    transferMode_.TransferProtocol = tranpRAW;
    transferMode_.Mode = TXfTransferMode::tmUpload;
    transferMode_.Executing = true;
    rawSending_ = true;
    rawFromScript_ = fromScript;
    // Component transfers are counted in TransferStart; a raw send is counted here, and only when
    // a script asked for it.
    if (fromScript)
        ++TotalTransmitCounter;
    // A writer that has finished stays joinable until joined, and assigning a new thread over it
    // would terminate the program.
    if (rawWriter_.joinable())
        rawWriter_.join();
    rawWritten_ = false;
    // A large file at a low line speed takes minutes; the window's thread must not wait for it.
    rawWriter_ = std::thread([this, bytes = std::move(data), sum] {
        // The sum byte follows only when the data was written.
        if (port_.Write(bytes.data(), bytes.size()))
            port_.Write(&sum, 1);
        // Set after a failed write too, since Comm1TxEmpty waits for it before it ends the send.
        rawWritten_ = true;
    });
    rawTimer_.start();
    return true;
}

void TTransferFront::Comm1TxEmpty()
{
    // A closed port counts as drained; otherwise a send cut off by the close would hold the line
    // for good.
    if (!rawSending_ || !rawWritten_ || (port_.IsOpen() && port_.OutputQueued() > 0))
        return;
    rawTimer_.stop();
    // Setting rawWritten_ is the writer's last step, so this join hardly waits.
    if (rawWriter_.joinable())
        rawWriter_.join();
    rawSending_ = false;
    sound_.Play(TSound::Information);
    transferMode_.Executing = false;
    status_.SetProgress(100);
    status_.TaskbarFollows();
    if (rawFromScript_) {
        // Cleared before the signal, because a connected slot may start the next raw send, which
        // sets the flag again.
        rawFromScript_ = false;
        emit ScriptTransferEnded(true);
    }
    emit TransferEnded(0);
    status_.UpdateToolButton();
}

void TTransferFront::TransferStart()
{
    transferMode_.Executing = true;
    ++TotalTransmitCounter;
}

void TTransferFront::FileInfo(int64_t size) { fileSize_ = AnnouncedSize(size); }

// Called by the queued call, by the interval's time-out and by TransferEnd.
void TTransferFront::ShowProgress()
{
    int64_t packet, bytes;
    {
        std::lock_guard lock(progressMutex_);
        if (!progressDirty_) {
            progressPosted_ = false; // the next count posts again
            return;
        }
        progressDirty_ = false;
        packet = progressPacket_;
        bytes = progressBytes_;
    }
    // progressPosted_ stays true while the interval runs, so new counts are only stored. With
    // counts at 0, 10 and 40 ms, the first shows at once, the third at about 50 ms and the second
    // not at all.
    progressTimer_.start();
    ApplyProgress(packet, bytes);
}

void TTransferFront::ApplyProgress(int64_t packet, int64_t bytes)
{
    // Counts still on their way after the port closed with a reason leave that reason alone.
    if (!active_ || keepMessage_)
        return;
    std::optional<TTransferProgress> progress =
        ProgressFor(KindOf(active_), transferMode_.Mode == TXfTransferMode::tmDownload, packet, bytes, fileSize_);
    if (!progress)
        return;
    status_.SetProgress(progress->percent);
    status_.TaskbarFollows();
    status_.ShowMessage(QString::fromStdString(progress->text));
}

void TTransferFront::Error(int32_t count)
{
    sound_.Play(TSound::Error);
    if (!keepMessage_)
        status_.ShowMessage(QString::fromStdString(FailText(count)));
}

// Undoes what StartComponent set up, in a fixed order: last counts, line, leftovers, files,
// status, signals. The state is cleared before the signals, so a slot can start the next transfer.
void TTransferFront::TransferEnd(int32_t exitCode)
{
    // Progress not shown yet belongs to this transfer.
    ShowProgress();
    // Comes after ShowProgress, which may just have restarted the timer.
    progressTimer_.stop();
    {
        std::lock_guard lock(progressMutex_);
        // With the timer stopped nothing else would reset this, and the next transfer's counts
        // would not be posted.
        progressPosted_ = false;
    }
    // The line is the receive path's again, then the feeder stops, so that nothing reaches the
    // engine after its leftovers are taken.
    port_.SetTransferSink({});
    std::vector<uint8_t> undelivered = feeder_.Stop();
    TXfProtocol* engine = active_;
    std::vector<uint8_t> unread = engine ? engine->TakeUnreadBytes() : std::vector<uint8_t>{};
    // The engine's unread bytes arrived before those still in the feeder: "AB" and "CD" give
    // "ABCD".
    unread.insert(unread.end(), undelivered.begin(), undelivered.end());
    active_ = nullptr;
    transmitChecked_ = receiveChecked_ = false;
    transferMode_.Executing = false;
    if (staging_.Active()) {
        std::vector<std::string> completed;
        // For XMODEM the list stays empty; Finish judges that one file by the exit code.
        if (engine == &ymodem_)
            completed = ymodem_.Files;
        else if (engine == &zmodem_)
            completed = zmodem_.Files;
        staging_.Finish(exitCode == xf::Success, completed);
    }
    // After a failure the bar no longer shows the part that got through.
    if (exitCode != xf::Success) {
        status_.SetProgress(0);
        status_.TaskbarFollows();
    }
    // The script learns the result from the signal, so neither sound nor message is given here.
    if (scriptTransfer_) {
        scriptTransfer_ = false;
        emit ScriptTransferEnded(exitCode == xf::Success);
    } else if (exitCode != xf::Success) {
        // A transfer that did not complete says what ended it, unless the port's close already
        // said why.
        sound_.Play(TSound::Error);
        if (!keepMessage_) {
            status_.ShowMessage(QString::fromStdString(EndFailText(exitCode)), TMessageIcon::Failure);
            status_.RestartFileNameTimer(true);
        }
    } else {
        sound_.Play(TSound::Information);
        status_.RestartFileNameTimer(true);
    }
    // Reset only after the last status text above, so a held message lasts through the whole end.
    keepMessage_ = false;
    emit TransferEnded(exitCode);
    // After a failed or cancelled transfer the rest is more of the broken transfer, not text.
    if (exitCode == xf::Success && !unread.empty())
        emit UnreadReceived(QByteArray(reinterpret_cast<const char*>(unread.data()), static_cast<qsizetype>(unread.size())));
    status_.UpdateToolButton();
}

void TTransferFront::HoldMessage()
{
    // Until its end event has run, a transfer may still write to the message field.
    if (active_)
        keepMessage_ = true;
}

void TTransferFront::PortClosed()
{
    ActionFileTransCancelExecute();
    // active_ is left for TransferEnd, so IsTransferring stays true until the end event has run.
    transferMode_.Executing = false;
    status_.SetProgress(0);
}

void TTransferFront::ActionTransmitCountExecute()
{
    QString text = TransCountMessage.isEmpty() ? DefaultTransCountMessage() : TransCountMessage;
    text.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
    // Plain replacement instead of printf formatting: a configured text without %d, or with other
    // percent signs, does no harm.
    text.replace(QStringLiteral("%d"), QString::number(TotalTransmitCounter));
    sound_.Play(TSound::Information);
    if (dialogs_.AskCounterReset(text))
        TotalTransmitCounter = 0;
}

QString TTransferFront::TransmitCountCaption(const QString& plain) const
{
    // With plain "Count" and a counter of 12 this gives "Count[12 times]".
    return plain + QStringLiteral("[") + QString::number(TotalTransmitCounter) + QStringLiteral(" times]");
}

void TTransferFront::StartBlink()
{
    blinkcount_ = 0;
    blinkTimer_.start();
}

void TTransferFront::BlinkTimerTimer()
{
    if (!port_.IsOpen()) {
        blinkTimer_.stop();
        blinkcount_ = 0;
        status_.SetMessageGrey(false);
        return;
    }
    status_.SetMessageIcon(TMessageIcon::UploadFile);
    // Grey on even counts, normal on odd ones. Counts 0 to 9 make ten ticks of 200 ms, about two
    // seconds, and 9 is odd, so the blink ends in the normal colour. EndBlink sets 9 so that the
    // next tick does this last step.
    status_.SetMessageGrey(blinkcount_ % 2 == 0);
    if (blinkcount_ >= 9)
        blinkTimer_.stop();
    else
        ++blinkcount_;
}

} // namespace brisel
