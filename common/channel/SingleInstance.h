#pragma once
// One running instance per user: a lock on a file in the channel root (the kernel drops it when
// the process ends, so no stale lock survives a crash) and an "activate" message that a second
// start sends to the first before it gives up.
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace virelo {

class TSendData;

class TSingleInstance : public QObject {
    Q_OBJECT
public:
    explicit TSingleInstance(const QString& name, QObject* parent = nullptr);
    ~TSingleInstance() override;

    // True when this is the only instance (it then answers later starts). False when another
    // instance runs: that one has been asked to come to the front, and this one should end.
    // Also false, without a message, when the runtime folder is unusable.
    bool TryAcquire();

    // Called in the running instance when a later start asks it to come to the front.
    std::function<void()> OnActivate;

private:
    QString name_;
    int lockFd_ = -1;
    std::unique_ptr<TSendData> channel_;
};

} // namespace virelo
