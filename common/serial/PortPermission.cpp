#include "PortPermission.h"

#include <cerrno>
#include <filesystem>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace virelo {
namespace {

// The group that grants the port when it lets its group read and write (dialout on Debian,
// uucp elsewhere); dialout when the device itself names none worth joining.
std::string GrantingGroup(const std::string& devicePath)
{
    struct stat info {};
    const mode_t readWrite = S_IRGRP | S_IWGRP;
    if (::stat(devicePath.c_str(), &info) == 0 && info.st_gid != 0 && (info.st_mode & readWrite) == readWrite) {
        if (const group* owner = ::getgrgid(info.st_gid); owner && owner->gr_name)
            return owner->gr_name;
    }
    return "dialout";
}

} // namespace

std::string PortPermissionProblem(const std::string& devicePath)
{
    if (::access(devicePath.c_str(), R_OK | W_OK) == 0 || errno != EACCES)
        return {};
    const std::string group = GrantingGroup(devicePath);
    // A ports-folder link names the device behind it: that is what the group guards.
    std::error_code error;
    const std::filesystem::path device = std::filesystem::canonical(devicePath, error);
    return "Permission denied on " + (error ? devicePath : device.string()) + ": add your user to the group " + group + " (sudo usermod -aG " + group + " $USER), then log out and in again.";
}

} // namespace virelo
