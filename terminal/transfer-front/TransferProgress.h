#pragma once
// The status texts and progress of a running transfer, as pure rules on the engines' counts.
#include <cstdint>
#include <optional>
#include <string>

namespace brisel {

struct TTransferProgress {
    int percent;      // progress bar and taskbar, 0..100
    std::string text; // message field
};

enum class TTransferEngineKind { XModem,
                                 YModem,
                                 ZModem };

// A size the receiver cannot rely on (none, or the engine's "unknown" marker) counts as 0.
int32_t AnnouncedSize(int64_t size);

// One progress event of an engine; nullopt where the field stays as it is (a send of a file of
// unknown size, a ZMODEM receive without a size). `packet` is not used for ZMODEM.
std::optional<TTransferProgress> ProgressFor(TTransferEngineKind kind, bool receiving, int64_t packet,
                                             int64_t bytes, int32_t fileSize);

// "FAIL! (<count>)"
std::string FailText(int32_t errorCount);
// The end of a transfer that did not complete: "FAIL! (<exit code>) <what ended it>".
std::string EndFailText(int32_t exitCode);

} // namespace brisel
