#pragma once
// Low latency through the serial line itself: the FTDI driver gives a port that asks for it
// (ASYNC_LOW_LATENCY) a 1 ms latency timer, and unlike the sysfs file any user who may open the
// port may ask.
#include <string>

namespace virelo {

// Sets ASYNC_LOW_LATENCY on the tty at `devicePath` and reads it back; true when the driver
// then reports the flag set. False when the tty cannot be opened (gone, busy, no permission)
// or its driver has no such setting (a pty).
bool RequestLowLatency(const std::string& devicePath);

} // namespace virelo
