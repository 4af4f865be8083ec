#pragma once
// A script engine on a real pty with a clock the test moves: the board's bytes arrive as they
// would, while the script's delays pass only when the test says so.
#include <QByteArray>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "script/ScriptEngine.h"
#include "transfer/test/XfTestSupport.h"
#include "transfer-front/tests/TransferPtyBoard.h"
#include "transfer-front/tests/TransferTestPort.h"

namespace brisel::test {

class TManualClock : public TScriptClock {
public:
    std::unique_ptr<TScriptTimer> MakeTimer() override;
    // Moves time on, firing each timer that falls due, in order.
    void Advance(int64_t ms);
    // ms until the timer falls due; -1 when none is active.
    int64_t NextDue() const;

    int64_t now = 0;

private:
    friend class TManualTimer;
    std::vector<class TManualTimer*> timers_;
};

class TManualTimer : public TScriptTimer {
public:
    explicit TManualTimer(TManualClock& clock);
    ~TManualTimer() override;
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
    TManualClock& clock_;
};

// The window's port as the script sees it, recording what the engine asked of it.
class TScriptTestPort : public TScriptPort {
public:
    bool Open(const std::string& path);
    bool IsOpen() const override { return port.IsOpen(); }
    bool Write(const uint8_t* data, size_t size) override;
    void Purge(bool input, bool output) override;
    size_t OutputQueued() override { return port.OutputQueued(); }
    bool SetRts(bool on) override;
    void CloseForReset() override;
    void ReopenAfterReset() override;

    TTransferTestPort port;
    std::vector<std::string> calls;

private:
    std::string path_;
};

class TFakeFtdi : public virelo::TFtdiBackend {
public:
    bool Available() override { return available; }
    std::optional<std::vector<virelo::TFtdiDevice>> ListDevices(uint16_t vendor, uint16_t product) override;
    std::unique_ptr<virelo::TFtdiHandle> Open(const virelo::TFtdiDevice& device) override;

    bool available = true;
    int devices = 1;
    std::vector<std::string>* calls = nullptr; // shared with the port's record
};

class TRecordingView : public TResetWaitView {
public:
    void ShowWindow() override { calls.push_back("show"); }
    void HideWindow() override { calls.push_back("hide"); }
    void SetLabel(const QString& text) override { labels.push_back(text); }
    void SetProgress(int maximum, int position) override
    {
        progressMax = maximum;
        progress = position;
    }
    void SetMainWindowEnabled(bool enabled) override { mainEnabled = enabled; }
    void BringToFront() override { ++fronts; }
    std::vector<std::string> calls;
    std::vector<QString> labels;
    int progressMax = 0, progress = 0, fronts = 0;
    bool mainEnabled = true;
};

// Everything a script needs, wired as the window wires it.
class TScriptRig {
public:
    // `linePath`: the pty the window opens (the board's, or an lrzsz peer's).
    // `realClock`: the script's delays pass in real time (Qt's timers) instead of on Advance.
    explicit TScriptRig(const std::string& linePath, TScriptClock* realClock = nullptr);
    ~TScriptRig();

    // Writes the script (raw bytes) and starts it. The upload file exists unless told otherwise.
    void Start(const QByteArray& script);
    // Time passes; the board's bytes are delivered before and after.
    void Advance(int64_t ms);
    // Delivers the board's bytes until `done` holds.
    bool Serve(const std::function<bool()>& done, int timeoutMs = 20000);
    // Ticks the script along until it is over; the number of ticks run, or -1 when it hung.
    int RunToEnd(int maxSteps = 100000);
    // Moves time on a millisecond at a time until the reset pulse has ended: how long it held
    // (0 when none was on), or -1 when it did not end within 10 s.
    int64_t HoldPulse();
    bool Running() const { return engine->ScriptChecked(); }

    TTempDir dir;
    TManualClock clock;
    TScriptTestPort port;
    TRecordingStatus status;
    TAnswerDialogs dialogs;
    TRecordingSound sound;
    TFakeFtdi ftdi;
    TRecordingView view;
    std::unique_ptr<TTransferFront> front;
    std::unique_ptr<TScriptEngine> engine;
    QByteArray screen;
    std::string uploadFile;
};

} // namespace brisel::test
