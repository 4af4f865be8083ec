/*
 * Drives a script engine in virtual time over a pty and logs what it asks of the port and of a
 * fake FTDI device in one shared list, so a test can check the order across both. Timers register
 * with the clock that made them, and moving that clock runs their callbacks on the caller's stack.
 * Received bytes go to the transfer front first and reach the screen and the script's capture only
 * when it declines them. Line traffic still needs Qt's event loop, so a test must both move the
 * clock and process events.
 */
#include "ScriptTestSupport.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <chrono>

namespace brisel::test {

std::unique_ptr<TScriptTimer> TManualClock::MakeTimer() { return std::make_unique<TManualTimer>(*this); }

TManualTimer::TManualTimer(TManualClock& clock)
    : clock_(clock)
{
    clock_.timers_.push_back(this);
}

// Leaves the list so the clock never scans a dead timer; the clock itself must outlive its timers,
// which hold a reference to it.
TManualTimer::~TManualTimer() { std::erase(clock_.timers_, this); }

// Searches the list afresh after each callback, since a callback may start, stop, create or
// destroy timers. With now at 0, Advance(10) and a timer due at 3 that restarts itself for 4 ms,
// it fires at 3 and 7, stays armed for 11, and now ends at 10.
void TManualClock::Advance(int64_t ms)
{
    const int64_t target = now + ms;
    for (;;) {
        TManualTimer* next = nullptr;
        for (TManualTimer* t : timers_)
            if (t->active && t->due <= target && (!next || t->due < next->due))
                next = t;
        if (!next)
            break;
        now = std::max(now, next->due);
        // Cleared before the callback, so that a restart made inside the callback is not wiped
        // out.
        next->active = false;
        if (next->OnTimeout)
            next->OnTimeout();
    }
    now = std::max(now, target);
}

// The result is relative: with now at 5 and timers due at 8 and 12 it is 3.
int64_t TManualClock::NextDue() const
{
    int64_t best = -1;
    for (const TManualTimer* t : timers_)
        if (t->active && (best < 0 || t->due - now < best))
            best = t->due - now;
    return best;
}

bool TScriptTestPort::Open(const std::string& path)
{
    path_ = path;
    return port.Open(path);
}

bool TScriptTestPort::Write(const uint8_t* data, size_t size)
{
    calls.push_back("write " + std::string(reinterpret_cast<const char*>(data), size));
    return port.Write(data, size);
}

void TScriptTestPort::Purge(bool input, bool output)
{
    calls.push_back(std::string("purge") + (input ? " in" : "") + (output ? " out" : ""));
    port.Purge(input, output);
}

bool TScriptTestPort::SetRts(bool on)
{
    calls.push_back(on ? "rts on" : "rts off");
    port.SetRts(on);
    return true;
}

void TScriptTestPort::CloseForReset()
{
    calls.push_back("close");
    port.Close();
}

// Uses the path kept by Open, because the engine's reset call passes none.
void TScriptTestPort::ReopenAfterReset()
{
    calls.push_back("reopen");
    port.Open(path_);
}

namespace {

// Its destructor logs the close, so the moment the engine lets go of the handle shows up in the
// record.
class TFakeHandle : public virelo::TFtdiHandle {
public:
    explicit TFakeHandle(std::vector<std::string>* calls)
        : calls_(calls)
    {
    }
    ~TFakeHandle() override { Log("ftdi close"); }
    bool SetBitMode(uint8_t mask, uint8_t mode) override
    {
        char text[32];
        std::snprintf(text, sizeof text, "bitmode %02X %02X", mask, mode);
        Log(text);
        return true;
    }
    std::optional<uint8_t> GetBitMode() override { return 0; }
    bool SetLatencyTimer(uint8_t) override { return true; }

private:
    void Log(const std::string& what)
    {
        if (calls_)
            calls_->push_back(what);
    }
    std::vector<std::string>* calls_;
};

} // namespace

// The ids are logged in decimal, so 0x10 reads as 16. The devices returned are
// default-constructed; only their number matters.
std::optional<std::vector<virelo::TFtdiDevice>> TFakeFtdi::ListDevices(uint16_t vendor, uint16_t product)
{
    if (calls)
        calls->push_back("ftdi list " + std::to_string(vendor) + ":" + std::to_string(product));
    return std::vector<virelo::TFtdiDevice>(static_cast<size_t>(devices));
}

std::unique_ptr<virelo::TFtdiHandle> TFakeFtdi::Open(const virelo::TFtdiDevice&)
{
    if (calls)
        calls->push_back("ftdi open");
    return std::make_unique<TFakeHandle>(calls);
}

TScriptRig::TScriptRig(const std::string& linePath, TScriptClock* realClock)
{
    if (!port.Open(linePath))
        throw std::runtime_error("cannot open " + linePath);
    ftdi.calls = &port.calls;
    front = std::make_unique<TTransferFront>(port, status, dialogs, sound);
    front->EngineTimeout = 3000;
    engine = std::make_unique<TScriptEngine>(port, *front, status, sound, realClock ? *realClock : clock, ftdi);
    engine->Form4().SetView(&view);
    // Unread transfer bytes re-enter through this same handler, so they too are offered to the
    // front before they count as screen text.
    port.port.OnReceived = [this](const QByteArray& chunk) {
        auto* bytes = reinterpret_cast<const uint8_t*>(chunk.data());
        if (front->RouteReceived(bytes, static_cast<size_t>(chunk.size())))
            return;
        screen += chunk;
        engine->CaptureReceived(bytes, static_cast<size_t>(chunk.size()));
    };
    // As the window does: what a transfer did not use comes back as received.
    QObject::connect(front.get(), &TTransferFront::UnreadReceived, [this](const QByteArray& chunk) {
        port.port.OnReceived(chunk);
    });
    uploadFile = dir / "upload.bin";
    WriteFile(uploadFile, RandomBytes(2000, 3));
}

// The engine refers to the front and the front to the port, so they go in that order.
TScriptRig::~TScriptRig()
{
    engine.reset();
    front.reset();
    port.port.Close();
}

void TScriptRig::Start(const QByteArray& script)
{
    const std::string path = dir / "test.brisel_script";
    WriteFile(path, std::vector<uint8_t>(script.begin(), script.end()));
    engine->SCR_CommandScriptFile = path;
    front->UploadFile = uploadFile;
    engine->ActionExecScriptExecute();
}

void TScriptRig::Advance(int64_t ms)
{
    QCoreApplication::processEvents();
    clock.Advance(ms);
    QCoreApplication::processEvents();
}

bool TScriptRig::Serve(const std::function<bool()>& done, int timeoutMs) { return WaitUntil(done, timeoutMs); }

// A round spent waiting for a transfer counts as a step too. The end is noticed at the top of the
// next round, so maxSteps must exceed the steps the script needs.
int TScriptRig::RunToEnd(int maxSteps)
{
    for (int step = 0; step < maxSteps; ++step) {
        if (!Running())
            return step;
        int64_t due = clock.NextDue();
        if (due < 0) {
            // Waiting for a transfer: its end starts the timer again.
            if (!Serve([&] { return clock.NextDue() >= 0 || !Running(); }, 60000))
                return -1;
            continue;
        }
        Advance(due);
    }
    return -1;
}

int64_t TScriptRig::HoldPulse()
{
    const int64_t start = clock.now;
    // Advance(0) fires what is due at this very moment, so a pulse ending exactly now is not
    // counted a millisecond too long.
    for (clock.Advance(0); engine->PulseActive(); clock.Advance(0)) {
        if (clock.now - start > 10000)
            return -1;
        clock.Advance(1);
    }
    return clock.now - start;
}

} // namespace brisel::test
