#pragma once
// The one text both programs show when a serial device's permissions keep the user out, with
// the fix: membership of the group that owns serial ports.
#include <string>

namespace virelo {

// What keeps this user from reading and writing `devicePath` and how to fix it, or an empty
// text when the permissions let the user in (or the device does not exist).
std::string PortPermissionProblem(const std::string& devicePath);

} // namespace virelo
