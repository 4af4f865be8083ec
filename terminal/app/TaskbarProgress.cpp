/*
 * Sends a window's transfer progress to the desktop as D-Bus signals on the session bus.
 * MakeTaskbarProgress opens a named connection and returns a sender bound to it, or a do-nothing
 * object when there is no bus, so callers treat both alike. The sender remembers the last
 * percentage and visibility and signals only when one of them changes.
 */
#include "TaskbarProgress.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariantMap>
#include <algorithm>
#include <atomic>

namespace brisel {

namespace {

class TNoTaskbarProgress : public ITaskbarProgress {
public:
    void SetProgress(int) override {}
    void Clear() override {}
};

// Each window has its own connection, so a bus that goes away takes only its signals with it.
class TLauncherEntry : public ITaskbarProgress {
public:
    TLauncherEntry(const QString& connectionName, const QString& desktopFile)
        : connectionName_(connectionName)
        , appUri_(QStringLiteral("application://") + desktopFile)
    {
    }
    ~TLauncherEntry() override { QDBusConnection::disconnectFromBus(connectionName_); }

    // Only changes are sent: a transfer reports far more often than the percentage moves.
    void SetProgress(int percent) override
    {
        percent = std::clamp(percent, 0, 100);
        // visible_ is tested too, because percent_ starts at 0: without it a first SetProgress(0),
        // or the same value again after Clear, would send nothing.
        if (visible_ && percent == percent_)
            return;
        percent_ = percent;
        visible_ = true;
        Send();
    }
    void Clear() override
    {
        if (!visible_)
            return;
        visible_ = false;
        Send();
    }

private:
    void Send()
    {
        QDBusMessage update = QDBusMessage::createSignal(QStringLiteral("/com/canonical/unity/launcherentry/brisel"),
            QString::fromLatin1(kLauncherEntryInterface), QStringLiteral("Update"));
        update << appUri_
               << QVariantMap{{QStringLiteral("progress"), percent_ / 100.0},
                      {QStringLiteral("progress-visible"), visible_}};
        QDBusConnection(connectionName_).send(update);
    }

    QString connectionName_;
    QString appUri_;
    int percent_ = 0;
    bool visible_ = false;
};

} // namespace

std::unique_ptr<ITaskbarProgress> MakeTaskbarProgress(const QString& desktopFile)
{
    static std::atomic<int> serial{0};
    // Qt looks connections up by name, so a reused name would make two windows share one; the
    // counter gives brisel-taskbar-0, then -1 and so on.
    const QString name = QStringLiteral("brisel-taskbar-%1").arg(serial++);
    if (!QDBusConnection::connectToBus(QDBusConnection::SessionBus, name).isConnected()) {
        // Drops the name of the failed connection here, since no TLauncherEntry will exist to do
        // it.
        QDBusConnection::disconnectFromBus(name);
        return std::make_unique<TNoTaskbarProgress>();
    }
    return std::make_unique<TLauncherEntry>(name, desktopFile);
}

} // namespace brisel
