#include "TaskbarProgress.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QFileInfo>
#include <QVariantMap>
#include <algorithm>
#include <atomic>

namespace brisel {

namespace {

// Each window has its own connection, so a bus that goes away takes only its signals with it.
// The bus is reached when progress is first shown: a window that never transfers starts no
// D-Bus connection thread.
class TLauncherEntry : public ITaskbarProgress {
public:
    explicit TLauncherEntry(const QString& desktopFile)
        : appUri_(QStringLiteral("application://") + desktopFile) {}
    ~TLauncherEntry() override
    {
        if (connected_)
            QDBusConnection::disconnectFromBus(connectionName_);
    }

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
    bool Connect()
    {
        if (tried_)
            return connected_;
        tried_ = true;
        // No address and no socket in the runtime folder (where libdbus looks then): no session
        // bus to reach, and asking anyway would start Qt's D-Bus thread for nothing.
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")
            && !QFileInfo::exists(qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/bus")))
            return false;
        static std::atomic<int> serial{0};
        connectionName_ = QStringLiteral("brisel-taskbar-%1").arg(serial++);
        connected_ = QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName_).isConnected();
        if (!connected_)
            QDBusConnection::disconnectFromBus(connectionName_);
        return connected_;
    }
    void Send()
    {
        if (!Connect())
            return;
        QDBusMessage update = QDBusMessage::createSignal(QStringLiteral("/com/canonical/unity/launcherentry/brisel"),
                                                         QString::fromLatin1(kLauncherEntryInterface), QStringLiteral("Update"));
        update << appUri_
               << QVariantMap{{QStringLiteral("progress"), percent_ / 100.0},
                              {QStringLiteral("progress-visible"), visible_}};
        QDBusConnection(connectionName_).send(update);
    }

    QString connectionName_;
    QString appUri_;
    bool tried_ = false;
    bool connected_ = false;
    int percent_ = 0;
    bool visible_ = false;
};

} // namespace

std::unique_ptr<ITaskbarProgress> MakeTaskbarProgress(const QString& desktopFile)
{
    return std::make_unique<TLauncherEntry>(desktopFile);
}

} // namespace brisel
