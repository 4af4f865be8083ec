#include "channel/SingleInstance.h"

#include "channel/ChannelFolder.h"
#include "channel/SendData.h"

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

bool TSingleInstance::TryAcquire()
{
    if (lockFd_ >= 0)
        return true;
    const auto root = channelRoot();
    if (!root || !isValidChannelName(name_.toStdString()))
        return false;
    const std::string lockPath = *root + "/" + name_.toStdString() + ".lock";
    const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    channel_ = std::make_unique<TSendData>();
    channel_->UniqueName = name_ + QStringLiteral(".instance");
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        channel_->SetStr(kActivate);
        channel_->SendData();
        channel_.reset();
        return false;
    }
    lockFd_ = fd;
    channel_->OnMessage = [this](TSendData* c) {
        if (c->Str() == kActivate && OnActivate)
            OnActivate();
    };
    channel_->CreateReceiver();
    return true;
}

} // namespace virelo
