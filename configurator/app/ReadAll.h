#pragma once
// TMMThreadReadAll: Read All with the bus reads off the main thread, so that a slow or absent
// device never holds the window. What each read means (the model it found, the grid to lay out,
// whether to read again) is decided on the main thread, one step per read.
#include "MainThreadSteps.h"

#include <cstdint>
#include <functional>

namespace tarvik {

class TForm1;

// Which read of Read All a result answers.
enum class TReadAllStage {
    Header,     // a listed device's first bytes: its model number
    Identify,   // the table as the current model has it
    AfterReset, // after a range error, with the grid cleared to the unknown model's
    Final,      // the model is known: this read fills the grid
    Done,
};

class TMMThreadReadAll : public TWorkerThread {
public:
    TMMThreadReadAll(TForm1& form, uint8_t id, TReadAllStage first);

protected:
    void Execute() override;

private:
    TForm1& form_;
    const uint8_t id_;
    const TReadAllStage first_;
};

// One exchange of a foreground sequence (a ping, a reset, a packet and its reply) off the main
// thread, under the bus lock; its result is taken on the main thread once it has ended.
class TBusExchangeThread : public TWorkerThread {
public:
    TBusExchangeThread(TForm1& form, std::function<bool(uint16_t& status)> exchange);

    bool Ok() const { return ok_; }
    uint16_t Status() const { return status_; }

protected:
    void Execute() override;

private:
    TForm1& form_;
    const std::function<bool(uint16_t&)> exchange_;
    bool ok_ = false; // written by the thread, read after it has ended
    uint16_t status_ = 0;
};

} // namespace tarvik
