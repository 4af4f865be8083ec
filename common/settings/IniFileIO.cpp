#include "settings/IniFileIO.h"

#include "settings/IniGTError.h"

#include <atomic>
#include <climits>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace virelo {

namespace {

[[noreturn]] void fail(const std::string& path, const std::string& why)
{
    throw EIniGTWriteError("Unable to write to " + path + ": " + why);
}

// The file a chain of symlinks ends at, so the rename replaces that file and not the link.
std::string followLinks(std::string path)
{
    for (int depth = 0; depth < 40; ++depth) {
        struct stat st {};
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return path;
        std::string target(PATH_MAX, '\0');
        const ssize_t n = readlink(path.c_str(), target.data(), target.size());
        if (n <= 0)
            return path;
        target.resize(static_cast<size_t>(n));
        path = target.front() == '/' ? target : directoryOf(path) + "/" + target;
    }
    fail(path, "too many levels of symbolic links");
}

class Fd {
public:
    explicit Fd(int fd)
        : fd_(fd) {}
    ~Fd() { close(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    int close()
    {
        const int rc = fd_ >= 0 ? ::close(fd_) : 0;
        fd_ = -1;
        return rc;
    }

private:
    int fd_;
};

bool writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

} // namespace

std::string directoryOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

int readWholeFile(const std::string& path, std::string& bytes)
{
    bytes.clear();
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0)
        return errno;
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            return 0;
        bytes.append(buffer, static_cast<size_t>(n));
    }
}

void replaceFileContent(const std::string& givenPath, std::string_view bytes)
{
    if (givenPath.empty())
        fail("\"\"", "no file name");
    const std::string path = followLinks(givenPath);

    struct stat old {};
    const bool exists = ::stat(path.c_str(), &old) == 0;
    if (exists) {
        if (!S_ISREG(old.st_mode))
            fail(path, "not a regular file");
        // rename() would replace a read-only file as long as its directory is writable.
        if (::access(path.c_str(), W_OK) != 0)
            fail(path, std::strerror(errno));
    }

    const std::string dir = directoryOf(path);
    const std::string base = path.substr(path.rfind('/') + 1);
    static std::atomic<unsigned> counter{0};
    std::string temp;
    int fd = -1;
    for (int attempt = 0; fd < 0; ++attempt) {
        temp = dir + "/." + base + "." + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".tmp";
        // Mode 0666 lets the umask decide for a new file, as for any file the user creates.
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && (errno != EEXIST || attempt > 100))
            fail(path, std::strerror(errno));
    }
    Fd file(fd);

    const auto abandon = [&](const char* step) {
        const std::string why = std::string(step) + ": " + std::strerror(errno);
        file.close();
        ::unlink(temp.c_str());
        fail(path, why);
    };
    if (!writeAll(file.get(), bytes))
        abandon("write");
    if (exists) {
        if (::fchmod(file.get(), old.st_mode & 07777) != 0)
            abandon("chmod");
        // Only root can hand the file back to its owner; anyone else already is the owner.
        if (old.st_uid != ::geteuid() || old.st_gid != ::getegid())
            static_cast<void>(::fchown(file.get(), old.st_uid, old.st_gid));
    }
    if (::fsync(file.get()) != 0)
        abandon("fsync");
    if (file.close() != 0)
        abandon("close");
    if (::rename(temp.c_str(), path.c_str()) != 0)
        abandon("rename");

    // Make the rename itself durable; the new content is already complete either way.
    Fd dirFd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dirFd.get() >= 0)
        static_cast<void>(::fsync(dirFd.get()));
}

IniWriteLock::IniWriteLock(const std::string& path)
{
    // Without the directory the write fails anyway; there is nothing to guard.
    fd_ = ::open(directoryOf(followLinks(path)).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    while (fd_ >= 0 && ::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
    }
}

IniWriteLock::~IniWriteLock()
{
    if (fd_ >= 0)
        ::close(fd_);
}

} // namespace virelo
