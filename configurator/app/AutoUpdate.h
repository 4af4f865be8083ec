#pragma once
// TMMThreadAutoUpdate: rereads the whole control table of the target device in a loop.
#include "MainThreadSteps.h"

#include <atomic>
#include <cstdint>

namespace tarvik {

class TForm1;

class TMMThreadAutoUpdate : public TWorkerThread {
public:
    explicit TMMThreadAutoUpdate(TForm1& form);

    int32_t AutoUpdateErrCount = 0;

protected:
    void Execute() override;

private:
    void refresh();

    TForm1& form_;
    // the state shared with the main-thread steps
    double diftt = 0;
    uint16_t dxerr = 0;
    int32_t TotalByteNum = 0;
    std::atomic<int32_t> AutoUpdateInterval{50};
    std::atomic<uint32_t> TargetID{0};
    std::atomic<uint64_t> devid{0};
    std::atomic<bool> comact{false};
};

} // namespace tarvik
