/*
 * Feeds a table view from the store's visible rows. The store changes first and the model hears of
 * it afterwards by signal, so the model keeps its own row count and moves it only between the
 * begin and end calls that Qt asks for. Cell and header texts come from the shared text functions;
 * colours and alignment are chosen here.
 */
#include "MonitorModel.h"

#include "monitor/MonitorText.h"

#include <QBrush>
#include <QColor>

namespace tarvik {

TMonitorModel::TMonitorModel(TPacketMonitor& monitor, QObject* parent)
    : QAbstractTableModel(parent), monitor_(monitor), shown_(static_cast<int>(monitor.Store().VisibleCount()))
{
    connect(&monitor_, &TPacketMonitor::RowsAppended, this, &TMonitorModel::rowsAppended);
    connect(&monitor_, &TPacketMonitor::RowsReset, this, &TMonitorModel::rowsReset);
}

// A valid parent is a cell, and cells of a flat table have no children. The count is shown_, not
// the store's, which may already be ahead of what the view was told.
int TMonitorModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : shown_; }

int TMonitorModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(TMonitorColumn::Count);
}

QVariant TMonitorModel::data(const QModelIndex& index, int role) const
{
    // During a removal the view still counts the dropped rows: with gone_ at 2, its row 5 is the
    // store's row 3, and its rows 0 and 1 come out negative and give an empty value.
    const int at = index.row() - gone_;
    if (!index.isValid() || at < 0 || static_cast<size_t>(at) >= monitor_.Store().VisibleCount())
        return {};
    const TMonitorRow& row = monitor_.Store().Visible(static_cast<size_t>(at));
    const auto column = static_cast<TMonitorColumn>(index.column());
    switch (role) {
    case Qt::DisplayRole:
        return QString::fromStdString(CellText(row, column));
    case Qt::ForegroundRole:
        // Tested before the direction, so a sent packet with a bad checksum is red, not blue.
        if (row.checksum == TChecksumState::Bad || (row.direction == TPacketDirection::Received && !row.error.empty()))
            return QBrush(QColor(170, 0, 0));
        if (row.direction == TPacketDirection::Sent)
            return QBrush(QColor(0, 70, 150));
        return {};
    case Qt::TextAlignmentRole:
        if (column == TMonitorColumn::Time || column == TMonitorColumn::Id || column == TMonitorColumn::Address
            || column == TMonitorColumn::Length || column == TMonitorColumn::Reply)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    default:
        return {};
    }
}

QVariant TMonitorModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
        return QAbstractTableModel::headerData(section, orientation, role);
    return QString::fromStdString(ColumnTitle(static_cast<TMonitorColumn>(section)));
}

void TMonitorModel::rowsAppended(size_t removed, size_t added)
{
    if (removed > 0) {
        // The store has dropped them already: the view is told first, reading nothing of them.
        gone_ = static_cast<int>(removed);
        beginRemoveRows({}, 0, gone_ - 1);
        shown_ -= gone_;
        // The shift must be back at 0 before endRemoveRows, because the view may read cells by
        // their new numbers from there on.
        gone_ = 0;
        endRemoveRows();
    }
    if (added > 0) {
        beginInsertRows({}, shown_, shown_ + static_cast<int>(added) - 1);
        shown_ += static_cast<int>(added);
        endInsertRows();
    }
}

void TMonitorModel::rowsReset()
{
    beginResetModel();
    shown_ = static_cast<int>(monitor_.Store().VisibleCount());
    gone_ = 0;
    endResetModel();
}

} // namespace tarvik
