#include "ChartThreads.h"

#include "app/Form1.h"

#include <chrono>
#include <thread>

namespace tarvik {

namespace {
void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
} // namespace

TThreadJog::TThreadJog(TForm1& form, int32_t nowpos, int32_t nowsp, int32_t nowtrq, PassStep pass)
    : TWorkerThread(form.Steps), form_(form), devid_(form.devid), pass_(std::move(pass)), position_{static_cast<double>(nowpos), nowpos}, speed_{static_cast<double>(nowsp), nowsp}, torque_{static_cast<double>(nowtrq), nowtrq}, sentPosition_(nowpos), sentSpeed_(nowsp), sentTorque_(nowtrq)
{
}

void TThreadJog::write(const TJogInputs& in, int32_t goal)
{
    const uint32_t raw = EncodeGoal(*in.item, goal);
    uint16_t err = 0;
    if (in.item->width == 4)
        form_.Bus.WriteLongData(devid_, in.id, in.item->address, raw, &err);
    else if (form_.Bus.WriteWordData)
        form_.Bus.WriteWordData(devid_, in.id, in.item->address, static_cast<uint16_t>(raw), &err);
}

void TThreadJog::Execute()
{
    double previous = 100000; // so that the first pass counts as a change
    TJogInputs in;
    // One pass every 5 ms: the time a pass spends on the main thread and on the bus is taken
    // out of its pause, unless it fell a whole period behind.
    constexpr auto kPeriod = std::chrono::milliseconds(5);
    auto deadline = std::chrono::steady_clock::now();
    do {
        if (OnPass)
            OnPass();
        Synchronize([&] { in = pass_(position_.goal, speed_.goal, torque_.goal); });
        const bool changed = in.jogvalue != previous;
        previous = in.jogvalue;
        deadline += kPeriod;
        const auto now = std::chrono::steady_clock::now();
        if (deadline < now - kPeriod)
            deadline = now + kPeriod;
        std::this_thread::sleep_until(deadline);
        ++passes_;

        TJogAxis* axis = nullptr;
        int32_t* sent = nullptr;
        int32_t seed = 0;
        switch (in.mode) {
        case jmPosition:
        case jmMultiTurn:
            axis = &position_;
            sent = &sentPosition_;
            seed = in.nowpos;
            break;
        case jmSpeed:
            axis = &speed_;
            sent = &sentSpeed_;
            seed = in.nowsp;
            break;
        case jmTorque:
            axis = &torque_;
            sent = &sentTorque_;
            seed = in.nowtrq;
            break;
        case jmNone:
        case jmExtended: break;
        }
        if (!axis || !in.item)
            continue;
        // Every wheel movement starts from the goal the device had when the wheel moved.
        if (changed && in.wmd)
            axis->accumulator = seed;
        if (!JogStep(in.mode, in.jogvalue, in.ranges, *axis))
            continue;
        if (axis->goal != *sent && in.portOpen)
            write(in, axis->goal);
        *sent = axis->goal;
    } while (in.portOpen && in.editAllowed && in.ranges.position.max > 0 && !Terminated());
}

TThreadTrend::TThreadTrend(TMainThreadSteps& steps, Steps work, bool sleepFirst, int endPauseMs)
    : TWorkerThread(steps), work_(std::move(work)), sleepFirst_(sleepFirst), endPauseMs_(endPauseMs)
{
}

void TThreadTrend::Execute()
{
    uint64_t pass = 0;
    while (!Terminated()) {
        if (sleepFirst_)
            sleepMs(10);
        // exchange returns the old flag: a pass that finds an update still waiting queues nothing
        // and does not raise pass.
        if (!pending_->exchange(true)) {
            ++pass;
            Queue([update = work_.update, pending = pending_, pass] {
                // Cleared before the update runs, so the next one can be queued meanwhile. The
                // lambda shares ownership of the flag because it may outlive the thread object.
                pending->store(false);
                update(pass);
            });
        }
        if (!sleepFirst_)
            sleepMs(10);
    }
    if (work_.end) {
        sleepMs(endPauseMs_);
        Queue(work_.end);
    }
}

} // namespace tarvik
