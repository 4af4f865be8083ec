/*
 * Decides by a non-blocking file lock whether this process is the first one under its name. The
 * winner keeps the descriptor open and listens on the channel named after it with ".instance"
 * added; a later start sends its message there and is told to end. StartSingleInstance turns the
 * three outcomes into go on or stop.
 */
#include "channel/SingleInstance.h"

#include "channel/ChannelFolder.h"
#include "channel/SendData.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace virelo {

namespace {
const QString kActivate = QStringLiteral("activate");
}

TSingleInstance::TSingleInstance(const QString& name, QObject* parent)
    : QObject(parent)
    , name_(name)
{
}

TSingleInstance::~TSingleInstance()
{
    if (lockFd_ >= 0)
        ::close(lockFd_);
}

TInstanceGuard TSingleInstance::TryAcquire()
{
    // flock belongs to the open file, not the process, so a second open here would collide with
    // our own lock and report AnotherRuns.
    if (lockFd_ >= 0)
        return TInstanceGuard::First;
    const auto unusable = [this](const std::string& why) {
        error_ = QString::fromStdString(why);
        return TInstanceGuard::Unusable;
    };
    if (!isValidChannelName(name_.toStdString()))
        return unusable("invalid instance name \"" + name_.toStdString() + "\"");
    std::string why;
    const auto root = channelRoot(&why);
    if (!root)
        return unusable(why);
    const std::string lockPath = *root + "/" + name_.toStdString() + ".lock";
    // O_CLOEXEC keeps a program started from here from inheriting the descriptor, and with it the
    // lock; O_NOFOLLOW makes the open fail when the lock path is a symlink.
    const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return unusable("cannot open " + lockPath + ": " + std::strerror(errno));
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved first because close may overwrite errno.
        const int error = errno;
        ::close(fd);
        if (error != EWOULDBLOCK)
            return unusable("cannot lock " + lockPath + ": " + std::strerror(error));
        TSendData activate;
        activate.UniqueName = name_ + QStringLiteral(".instance");
        activate.SetStr(kActivate);
        activate.SendData();
        return TInstanceGuard::AnotherRuns;
    }
    lockFd_ = fd;
    channel_ = std::make_unique<TSendData>();
    channel_->UniqueName = name_ + QStringLiteral(".instance");
    channel_->OnMessage = [this](TSendData* c) {
        if (c->Str() == kActivate && OnActivate)
            OnActivate();
    };
    channel_->CreateReceiver();
    return TInstanceGuard::First;
}

bool StartSingleInstance(TSingleInstance& guard, const QString& program)
{
    switch (guard.TryAcquire()) {
    case TInstanceGuard::First:
        return true;
    case TInstanceGuard::AnotherRuns:
        return false;
    case TInstanceGuard::Unusable:
        std::fprintf(stderr, "%s: running without the single-instance guard: %s\n", qPrintable(program),
                     qPrintable(guard.LastError()));
        return true;
    }
    return true;
}

} // namespace virelo
