#pragma once
// The packet monitor's logic: while started, the bus library's tap feeds it every packet the
// program exchanges; a timer on the owner's thread decodes what came into the bounded store.
// Stopped (the window closed), no tap is set and the libraries pay nothing.
#include "MonitorStore.h"
#include "PacketFeed.h"
#include "bus/BusLibrary.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <optional>

namespace tarvik {

class TPacketMonitor : public QObject {
    Q_OBJECT
public:
    explicit TPacketMonitor(TBusLibrary& bus, size_t capacity = TMonitorStore::kDefaultCapacity,
                            QObject* parent = nullptr);
    ~TPacketMonitor() override;

    // False when the loaded library has no tap; the monitor then waits for one that has.
    bool Start();
    void Stop();
    bool Started() const { return started_; }
    bool TapAvailable() const { return bus_.TapAvailable(); }

    // Paused, what arrives is not recorded (but counted).
    void SetPaused(bool paused);
    bool Paused() const { return paused_; }
    size_t NotRecorded() const { return notRecorded_; }

    void Clear();
    void SetFilter(const TMonitorFilter& filter);
    const TMonitorStore& Store() const { return store_; }

    // Takes what the tap delivered; the timer calls it every 100 ms.
    void Poll();

    // The rows the filter lets through, as CSV; the error text on failure, the file untouched.
    std::optional<QString> SaveCsv(const QString& path) const;

signals:
    void RowsAppended(size_t removedVisible, size_t addedVisible);
    void RowsReset();
    void CountsChanged();

private:
    TBusLibrary& bus_;
    TPacketFeed feed_;
    TPacketDecoder decoder_;
    TMonitorStore store_;
    QTimer timer_;
    bool started_ = false;
    bool paused_ = false;
    size_t notRecorded_ = 0;
};

} // namespace tarvik
