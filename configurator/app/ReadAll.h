#pragma once
// TMMThreadReadAll: Read All with the bus reads off the main thread, so that a slow or absent
// device never holds the window. What each read means (the model it found, the grid to lay out,
// whether to read again) is decided on the main thread, one step per read.
#include "MainThreadSteps.h"

#include <cstdint>

namespace tarvik {

class TForm1;

// Which read of Read All a result answers.
enum class TReadAllStage {
    Header,        // a listed device's first bytes: its model number
    Identify,      // the table as the current model has it
    AfterReset,    // after a range error, with the grid cleared to the unknown model's
    Final,         // the model is known: this read fills the grid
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

} // namespace tarvik
