#pragma once
// Whole-file reads and crash-safe rewrites of settings files.
#include <string>
#include <string_view>

namespace virelo {

// The directory part of a path: "." for a bare name, "/" for a name in the root.
std::string directoryOf(const std::string& path);

// Reads the whole file. Returns 0, or the errno of the failure (ENOENT when it is missing).
int readWholeFile(const std::string& path, std::string& bytes);

// Replaces the file's content in one step: the bytes go to a new file in the same directory,
// which is synced and then renamed over the old one, so a crash leaves either the old or the
// new file and never a truncated one. A symlink is followed and stays a symlink; the old
// file's permissions are kept; a read-only file or a missing directory is an error.
// Throws EIniGTWriteError.
void replaceFileContent(const std::string& path, std::string_view bytes);

// Held from reading a file to replacing it, so that two writers (threads or processes, e.g. two
// terminals on one settings file) never lose each other's keys. It locks the file's directory,
// which the rename leaves in place, rather than the file, which it replaces.
class IniWriteLock {
public:
    explicit IniWriteLock(const std::string& path);
    ~IniWriteLock();
    IniWriteLock(const IniWriteLock&) = delete;
    IniWriteLock& operator=(const IniWriteLock&) = delete;

private:
    int fd_ = -1;
};

} // namespace virelo
