#pragma once
// The two channels the programs share and the port hand-over message: a program about to open a
// port asks its holder to let go (open request), and announces a port it closed (release notice).
#include <QString>

#include <cstdint>
#include <functional>

namespace virelo {

class TSendData;

inline const QString kComSharingChannel = QStringLiteral("VireloCOMSharing");
inline const QString kDualBootChannel = QStringLiteral("ZAVEVAVAVARERORIZUD");

constexpr int32_t kPortOpenRequest = 0;
constexpr int32_t kPortReleaseNotice = 1;
// The holder's time to close the port after an open request.
constexpr int kPortOpenWaitMs = 300;

// Blocks the calling thread for `ms` milliseconds.
void SleepMs(int ms);

// Whether a received port name means the port this program has selected: the same name, or
// two names of one device (COM names, device paths, links to them). Both programs' hand-over
// matches names through this alone. Letter case counts: "com3" is not COM3.
bool IsSamePortName(const QString& received, const QString& own);

// Sends a port message with the channel's own handler detached (so the sender does not react to
// its own message) and re-attached afterwards; after an open request it waits kPortOpenWaitMs
// through `wait`. Returns what SendData returned.
bool SendPortMessage(TSendData& channel, int32_t kind, const QString& portName,
                     const std::function<void(int)>& wait = SleepMs);

} // namespace virelo
