#pragma once
// TMMThreadScan: steps the line speed through the speed table and finds the devices at each.
#include "MainThreadSteps.h"

#include "catalogue/dxtypes.h"

#include <array>
#include <cstdint>
#include <vector>

namespace tarvik {

class TForm1;

// The scan's speed table of a protocol, fastest first (260 or 9 entries).
const std::vector<uint32_t>& ScanSpeedTable(int protocol);
// Index of the entry nearest to `speed` (the first of equally near ones).
int NearestSpeedIndex(const std::vector<uint32_t>& table, uint32_t speed);

class TMMThreadScan : public TWorkerThread {
public:
    TMMThreadScan(TForm1& form);

    bool th2scanok = false;

protected:
    void Execute() override;

private:
    void nextSpeed();
    void scanBroadcast();
    void scanIdById();
    void refreshComact(bool sending);

    TForm1& form_;
    // the record shared with the main-thread steps
    const std::vector<uint32_t>* pbrarray = nullptr;
    int32_t max_pingind = 0;
    int32_t pingind = 0;
    bool cntinu = false;
    std::atomic<bool> comact{false};
    bool AdvPing = false;
    bool quick = false;                // the quick scan's speeds, without the pause between IDs
    std::vector<uint32_t> quickSpeeds; // those the line can be set to
    uint64_t devid = 0;
    int32_t i = 0;
    std::array<uint8_t, 256 * 3> alarm{};
    TDXAXRXMemoryMap mem;
    uint16_t dxerr = 0;
};

} // namespace tarvik
