#pragma once
// The chart windows' worker threads. TThreadJog turns the wheel into goal writes every 5 ms;
// TThreadTrend paces the chart updates, which run on the main thread.
#include "JogRules.h"
#include "app/MainThreadSteps.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace tarvik {

class TForm1;

// What the jog thread copies from the window in its one main-thread step per pass.
struct TJogInputs {
    uint8_t id = 0;
    bool portOpen = false;
    double jogvalue = 0;
    int32_t nowpos = 0, nowsp = 0, nowtrq = 0;
    TJogMode mode = jmNone;
    std::optional<TJogItem> item;
    TJogRanges ranges;
    bool wmd = false;
    bool editAllowed = false;
};

class TThreadJog : public TWorkerThread {
public:
    // `pass` runs on the main thread: it receives the goals of the last pass (for the label)
    // and returns the inputs of this one.
    using PassStep = std::function<TJogInputs(int32_t positionGoal, int32_t speedGoal, int32_t torqueGoal)>;
    TThreadJog(TForm1& form, int32_t nowpos, int32_t nowsp, int32_t nowtrq, PassStep pass);

    uint64_t Passes() const { return passes_; }
    // Called on the thread at the start of every pass (the benchmark times the passes).
    std::function<void()> OnPass;

protected:
    void Execute() override;

private:
    void write(const TJogInputs& in, int32_t goal);

    TForm1& form_;
    uint64_t devid_ = 0;
    PassStep pass_;
    TJogAxis position_, speed_, torque_;
    int32_t sentPosition_, sentSpeed_, sentTorque_;
    std::atomic<uint64_t> passes_{0};
};

class TThreadTrend : public TWorkerThread {
public:
    struct Steps {
        std::function<void(uint64_t pass)> update; // queued to the main thread each pass
        std::function<void()> end;                 // queued once after the thread was stopped
    };
    // sleepFirst: sleep, then queue (the jog window); else queue, then sleep (the trend window).
    TThreadTrend(TMainThreadSteps& steps, Steps work, bool sleepFirst, int endPauseMs);

protected:
    void Execute() override;

private:
    Steps work_;
    // One update waits on the main thread at most: a main thread that falls behind skips
    // points instead of piling up work it can never catch up with.
    std::shared_ptr<std::atomic<bool>> pending_ = std::make_shared<std::atomic<bool>>(false);
    bool sleepFirst_;
    int endPauseMs_;
};

} // namespace tarvik
