/*
 * Resolves a channel name to the directory that holds its sockets, creating and checking each
 * level on the way. channelFolder validates the name, then gets the root, then the subfolder, and
 * both levels go through ensurePrivateFolder. The first failure ends the chain and leaves its
 * reason in the optional error string.
 */
#include "channel/ChannelFolder.h"

#include <QDir>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace virelo {

static bool fail(std::string* error, const std::string& text)
{
    if (error)
        *error = text;
    return false;
}

bool ensurePrivateFolder(const std::string& path, std::string* error)
{
    // An existing entry is not an error yet; the checks below decide whether it is acceptable.
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return fail(error, "cannot create " + path + ": " + std::strerror(errno));
    struct stat st {};
    // lstat does not follow a symbolic link, so a link to a directory fails the S_ISDIR test.
    if (::lstat(path.c_str(), &st) != 0)
        return fail(error, "cannot read " + path + ": " + std::strerror(errno));
    if (!S_ISDIR(st.st_mode))
        return fail(error, path + " is not a directory");
    if (st.st_uid != ::geteuid())
        return fail(error, path + " belongs to another user");
    // Mode 0755 & 077 gives 055, so the folder is narrowed to 0700; a folder already at 0700 gives
    // 0 and skips the chmod.
    if ((st.st_mode & 077) != 0 && ::chmod(path.c_str(), 0700) != 0)
        return fail(error, "cannot make " + path + " private: " + std::strerror(errno));
    return true;
}

std::optional<std::string> channelRoot(std::string* error)
{
    std::string root;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/')
        root = std::string(runtime) + "/virelo";
    else
        root = QDir::tempPath().toStdString() + "/virelo-" + std::to_string(::geteuid());
    if (!ensurePrivateFolder(root, error))
        return std::nullopt;
    return root;
}

bool isValidChannelName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos
        && name.find('\0') == std::string::npos;
}

std::optional<std::string> channelFolder(const std::string& name, std::string* error)
{
    if (!isValidChannelName(name)) {
        fail(error, "invalid channel name \"" + name + "\"");
        return std::nullopt;
    }
    auto root = channelRoot(error);
    if (!root)
        return std::nullopt;
    std::string folder = *root + "/" + name;
    if (!ensurePrivateFolder(folder, error))
        return std::nullopt;
    return folder;
}

} // namespace virelo
