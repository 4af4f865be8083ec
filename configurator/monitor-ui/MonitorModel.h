#pragma once
// The monitor's filtered rows as a table for the view; follows the store's changes row by row
// so that the view keeps its place while rows come and old ones go.
#include "monitor/PacketMonitor.h"

#include <QAbstractTableModel>

namespace tarvik {

class TMonitorModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TMonitorModel(TPacketMonitor& monitor, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    void rowsAppended(size_t removed, size_t added);
    void rowsReset();

    TPacketMonitor& monitor_;
    int shown_ = 0;
    int gone_ = 0; // store rows already dropped while the view is told about it
};

} // namespace tarvik
