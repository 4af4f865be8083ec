#pragma once
// Whether some program holds a serial device open. The FTDI board operations check it before
// they detach the kernel's serial driver: doing that under a program that has the port open
// would cut that program off.
#include <string>

namespace virelo {

// True when any process this user can see has `devicePath` (symlinks followed) open, or when
// a non-blocking open of it is refused as busy or finds it locked (a port opened exclusively,
// as ours are). A path that is no character device is never in use.
bool TtyInUse(const std::string& devicePath);

} // namespace virelo
