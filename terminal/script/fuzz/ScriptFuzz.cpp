// Fuzz target: a download script of any bytes, run line by line as the window runs it, against
// a board whose answers are the bytes after the script's first NUL. Time is the target's own:
// every timer fires at once, so SLEEP 100000 costs nothing. Whatever the script says, it must
// end (success or a failed line) within its line count, touching no memory it does not own.
#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "script/ScriptEngine.h"

namespace {

using namespace brisel;

void Check(bool ok)
{
    if (!ok)
        std::abort();
}

class TFuzzPort : public TScriptPort {
public:
    bool IsOpen() const override { return open; }
    bool Write(const uint8_t*, size_t) override { return true; }
    void Purge(bool, bool) override {}
    size_t OutputQueued() override { return 0; }
    bool SetRts(bool) override { return true; }
    void CloseForReset() override { open = false; }
    void ReopenAfterReset() override { open = true; }
    bool open = true;
};

class TFuzzClock : public TScriptClock {
public:
    class TTimer : public TScriptTimer {
    public:
        explicit TTimer(TFuzzClock& clock)
            : clock_(clock) { clock_.timers.push_back(this); }
        ~TTimer() override { std::erase(clock_.timers, this); }
        void Start(int ms) override
        {
            active = true;
            due = clock_.now + ms;
        }
        void Stop() override { active = false; }
        bool IsActive() const override { return active; }
        bool active = false;
        int64_t due = 0;

    private:
        TFuzzClock& clock_;
    };

    std::unique_ptr<TScriptTimer> MakeTimer() override { return std::make_unique<TTimer>(*this); }
    // Fires the timer due first; false when none is running.
    bool FireNext()
    {
        TTimer* next = nullptr;
        for (TTimer* t : timers)
            if (t->active && (!next || t->due < next->due))
                next = t;
        if (!next)
            return false;
        now = std::max(now, next->due);
        next->active = false;
        if (next->OnTimeout)
            next->OnTimeout();
        return true;
    }

    int64_t now = 0;
    std::vector<TTimer*> timers;
};

class TQuietStatus : public TTransferStatus {
public:
    void ShowMessage(const QString&, std::optional<TMessageIcon>) override {}
    void SetMessageIcon(TMessageIcon) override {}
    void SetMessageGrey(bool) override {}
    void SetProgress(int) override {}
    void TaskbarFollows() override {}
    void RestartFileNameTimer(bool) override {}
    void TermWinSetFocus() override {}
    void UpdateToolButton() override {}
};

class TNoDialogs : public TTransferDialogs {
public:
    std::optional<std::string> AskUploadFile(const std::string&) override { return std::nullopt; }
    std::optional<std::string> AskDownloadFile(const std::string&) override { return std::nullopt; }
    bool AskCounterReset(const QString&) override { return false; }
};

class TNoSound : public TTransferSound {
public:
    void Play(TSound) override {}
};

class TNoFtdi : public virelo::TFtdiBackend {
public:
    bool Available() override { return false; }
    std::optional<std::vector<virelo::TFtdiDevice>> ListDevices(uint16_t, uint16_t) override { return std::nullopt; }
    std::unique_ptr<virelo::TFtdiHandle> Open(const virelo::TFtdiDevice&) override { return nullptr; }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir folder;
    const uint8_t* end = data + size;
    const uint8_t* nul = std::find(data, end, uint8_t{0});
    const std::string script = folder.filePath(QStringLiteral("fuzz.brisel_script")).toStdString();
    {
        std::ofstream out(script, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), nul - data);
    }
    const std::vector<uint8_t> board(nul == end ? end : nul + 1, end);
    const std::string upload = folder.filePath(QStringLiteral("upload.bin")).toStdString();
    if (!std::ifstream(upload))
        std::ofstream(upload, std::ios::binary) << std::string(300, 'U');

    TFuzzPort port;
    TQuietStatus status;
    TNoDialogs dialogs;
    TNoSound sound;
    TFuzzClock clock;
    TNoFtdi ftdi;
    TTransferFront front(port, status, dialogs, sound);
    front.UploadFile = upload;
    front.EngineTimeout = 20;
    front.EngineStartTimeout = 20;
    TScriptEngine engine(port, front, status, sound, clock, ftdi);
    engine.SCR_CommandScriptFile = script;
    engine.ActionExecScriptExecute();

    // A line takes a tick or two, BOOTCHAR's wait up to 100000 / 30 of the window's ticks; a
    // transfer ends by itself within its short time-outs.
    const size_t lines = static_cast<size_t>(engine.SCR_CommandScript().size());
    size_t given = 0;
    size_t ticks = 0;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (engine.ScriptChecked()) {
        Check(std::chrono::steady_clock::now() < giveUp);
        if (given < board.size()) {
            const size_t n = std::min<size_t>(16, board.size() - given);
            engine.CaptureReceived(board.data() + given, n);
            given += n;
        }
        if (front.Executing() || !clock.FireNext()) {
            // A transfer runs, or its end is on its way to this thread.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            continue;
        }
        Check(++ticks <= 3500 * lines + 100);
    }
    return 0;
}
