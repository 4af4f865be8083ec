#pragma once
// Raises "device arrived", "device removed" and "device nodes changed" for serial devices: from
// a udev monitor on the tty subsystem and from a watch on the ports folder.
#include <QMap>
#include <QObject>
#include <QString>

#include <memory>
#include <utility>
#include <vector>

class QFileSystemWatcher;
class QSocketNotifier;

namespace virelo {

enum class TDeviceEvent {
    Arrived,
    Removed,
    NodesChanged,
};
const char* DeviceEventName(TDeviceEvent event);

class TDeviceMonitor {
public:
    virtual ~TDeviceMonitor() = default;
    // Readable when events are pending.
    virtual int Fd() const = 0;
    // The pending events: what happened and to which device.
    virtual std::vector<std::pair<TDeviceEvent, QString>> Read() = 0;
};

// The udev monitor of the tty subsystem; nullptr when udev cannot be watched here.
std::unique_ptr<TDeviceMonitor> MakeSystemDeviceMonitor();

class TDeviceWatcher : public QObject {
    Q_OBJECT
public:
    // The system monitor and the ports folder of the port map.
    explicit TDeviceWatcher(QObject* parent = nullptr);
    // `monitor` may be null (folder only). The folder is created when missing so that it can be
    // watched.
    TDeviceWatcher(std::unique_ptr<TDeviceMonitor> monitor, const QString& portsFolder, QObject* parent = nullptr);
    ~TDeviceWatcher() override;

    bool WatchesSystem() const { return monitor_ != nullptr; }

signals:
    void DeviceEvent(virelo::TDeviceEvent event, const QString& device);

private:
    void readMonitor();
    void folderChanged();
    QMap<QString, QString> folderEntries() const;

    std::unique_ptr<TDeviceMonitor> monitor_;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::unique_ptr<QFileSystemWatcher> folderWatch_;
    QString folder_;
    QMap<QString, QString> entries_; // COM name -> link target
};

} // namespace virelo
