/*
 * Turns two independent sources, a udev monitor and a folder of symbolic links, into one
 * DeviceEvent signal. A socket notifier on the monitor's descriptor triggers a read that drains
 * the queued events. The folder watcher says only that something changed, so the links are
 * compared with the snapshot kept from the last look. Both need a running event loop, and the
 * folder is still watched when no monitor can be opened. Udev events usually carry a device node,
 * folder events the link's name.
 */
#include "ports/DeviceWatcher.h"

#include "serial/PortMap.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QSocketNotifier>

#include <libudev.h>
#include <utility>
#include <unistd.h>

namespace virelo {

const char* DeviceEventName(TDeviceEvent event)
{
    switch (event) {
    case TDeviceEvent::Arrived:
        return "arrived";
    case TDeviceEvent::Removed:
        return "removed";
    case TDeviceEvent::NodesChanged:
        return "nodes changed";
    }
    return "?";
}

namespace {

class UdevMonitor : public TDeviceMonitor {
public:
    // Also cleans up after an open that stopped halfway, hence the null checks.
    ~UdevMonitor() override
    {
        if (monitor_)
            udev_monitor_unref(monitor_);
        if (udev_)
            udev_unref(udev_);
    }

    bool open()
    {
        udev_ = udev_new();
        if (!udev_)
            return false;
        // Without a udev daemon (containers, early boot) the kernel's own events are all there is.
        const char* source = ::access("/run/udev/control", F_OK) == 0 ? "udev" : "kernel";
        monitor_ = udev_monitor_new_from_netlink(udev_, source);
        // The filter is installed before receiving is enabled, so the monitor delivers tty events
        // only from the start. The null device type matches any type.
        return monitor_ && udev_monitor_filter_add_match_subsystem_devtype(monitor_, "tty", nullptr) >= 0
            && udev_monitor_enable_receiving(monitor_) >= 0 && udev_monitor_get_fd(monitor_) >= 0;
    }

    int Fd() const override { return udev_monitor_get_fd(monitor_); }

    // Reads until nothing is queued, so one wake-up can return several events. Each received
    // device is a reference owned here, and its strings are copied before it is released.
    std::vector<std::pair<TDeviceEvent, QString>> Read() override
    {
        std::vector<std::pair<TDeviceEvent, QString>> events;
        while (udev_device* device = udev_monitor_receive_device(monitor_)) {
            const QString action = QString::fromUtf8(udev_device_get_action(device));
            const char* node = udev_device_get_devnode(device);
            // A device without a node is named by its kernel name, such as ttyUSB0 instead of
            // /dev/ttyUSB0.
            const QString name = QString::fromUtf8(node ? node : udev_device_get_sysname(device));
            // Stays in force for any action other than add and remove, such as change.
            TDeviceEvent event = TDeviceEvent::NodesChanged;
            if (action == QLatin1String("add"))
                event = TDeviceEvent::Arrived;
            else if (action == QLatin1String("remove"))
                event = TDeviceEvent::Removed;
            events.emplace_back(event, name);
            udev_device_unref(device);
        }
        return events;
    }

private:
    udev* udev_ = nullptr;
    udev_monitor* monitor_ = nullptr;
};

} // namespace

// Null tells the watcher to do without a monitor.
std::unique_ptr<TDeviceMonitor> MakeSystemDeviceMonitor()
{
    auto monitor = std::make_unique<UdevMonitor>();
    if (!monitor->open())
        return nullptr;
    return monitor;
}

TDeviceWatcher::TDeviceWatcher(QObject* parent)
    : TDeviceWatcher(MakeSystemDeviceMonitor(), QString::fromStdString(portsDir().string()), parent)
{
}

TDeviceWatcher::TDeviceWatcher(std::unique_ptr<TDeviceMonitor> monitor, const QString& portsFolder, QObject* parent)
    : QObject(parent)
    , monitor_(std::move(monitor))
    , folder_(portsFolder)
{
    if (monitor_) {
        notifier_ = std::make_unique<QSocketNotifier>(monitor_->Fd(), QSocketNotifier::Read);
        connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { readMonitor(); });
    }
    // The folder has to exist before it can be watched, and the first snapshot gives the first
    // change something to be compared with.
    QDir().mkpath(folder_);
    entries_ = folderEntries();
    folderWatch_ = std::make_unique<QFileSystemWatcher>(QStringList{folder_});
    connect(folderWatch_.get(), &QFileSystemWatcher::directoryChanged, this, [this] { folderChanged(); });
}

TDeviceWatcher::~TDeviceWatcher() = default;

void TDeviceWatcher::readMonitor()
{
    for (const auto& [event, device] : monitor_->Read())
        emit DeviceEvent(event, device);
}

QMap<QString, QString> TDeviceWatcher::folderEntries() const
{
    QMap<QString, QString> entries;
    const QDir dir(folder_);
    // The System filter keeps links whose target is a device file or is gone; without it,
    // unplugging a device would look like its link being removed.
    for (const QFileInfo& info : dir.entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        if (info.isSymLink() && comNumber(info.fileName().toStdString()))
            entries.insert(info.fileName(), info.symLinkTarget());
    }
    return entries;
}

void TDeviceWatcher::folderChanged()
{
    const QMap<QString, QString> now = folderEntries();
    // The new snapshot is stored before any signal goes out, so a handler that leads back here
    // compares against current entries.
    const QMap<QString, QString> before = std::exchange(entries_, now);
    // If COM1 gets a new target, COM2 vanishes and COM3 appears, this loop reports COM1 as changed
    // and COM2 as removed, and the next one reports COM3 as arrived.
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        if (!now.contains(it.key()))
            emit DeviceEvent(TDeviceEvent::Removed, it.key());
        else if (now.value(it.key()) != it.value())
            emit DeviceEvent(TDeviceEvent::NodesChanged, it.key());
    }
    for (auto it = now.cbegin(); it != now.cend(); ++it)
        if (!before.contains(it.key()))
            emit DeviceEvent(TDeviceEvent::Arrived, it.key());
}

} // namespace virelo
