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

enum class TInstanceGuard {
    First,       // this is the only instance; it answers later starts
    AnotherRuns, // that one has been asked to come to the front; this one should end
    Unusable,    // the runtime folder cannot hold the guard; the program runs unguarded
};

class TSingleInstance : public QObject {
    Q_OBJECT
public:
    explicit TSingleInstance(const QString& name, QObject* parent = nullptr);
    ~TSingleInstance() override;

    TInstanceGuard TryAcquire();
    // Why the guard was unusable.
    const QString& LastError() const { return error_; }

    // Called in the running instance when a later start asks it to come to the front.
    std::function<void()> OnActivate;

private:
    QString name_;
    QString error_;
    int lockFd_ = -1;
    std::unique_ptr<TSendData> channel_;
};

// The start-up step: true when the program should go on. On an unusable runtime folder it goes
// on without the guard and says why on standard error, prefixed by `program`.
bool StartSingleInstance(TSingleInstance& guard, const QString& program);

} // namespace virelo
