/*
 * Serves a three-column table to a Qt view from a vector of rows whose entry 0 holds the column
 * titles, so view row n is stored row n + 1. SetCell and SetValue both write through writeCell,
 * which tells the view at once unless a layout is open. Between BeginLayout and EndLayout the
 * model is in a reset, and rows, titles and spans change without single notices. Each row also
 * keeps its merge leader and the source of its value, which lets a caller skip decoding.
 */
#include "GridModel.h"

#include <QFont>

namespace tarvik {

int TGridModel::rowCount(const QModelIndex& parent) const
{
    // Before the first layout there is not even a title row, and the subtraction would give -1.
    return parent.isValid() || rows_.empty() ? 0 : RowCount() - 1;
}

int TGridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 3; }

QVariant TGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const int row = index.row() + 1;
    if (row >= RowCount())
        return {};
    const Row& r = rows_[static_cast<size_t>(row)];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return r.cells[index.column()];
    case Qt::TextAlignmentRole:
        if (index.column() == 0)
            return int(Qt::AlignCenter);
        return int((index.column() == 1 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
    case Qt::BackgroundRole:
        if (index.column() == 2 && r.colour.isValid())
            return r.colour;
        return {};
    case Qt::ForegroundRole:
        if (index.column() == 2 && stale_)
            return kStaleText;
        return {};
    case Qt::FontRole:
        if (index.column() == 2 && stale_) {
            QFont italic;
            italic.setItalic(true);
            return italic;
        }
        return {};
    default:
        return {};
    }
}

Qt::ItemFlags TGridModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid() && index.column() == 2)
        f |= Qt::ItemIsEditable; // the edit gate decides
    return f;
}

QVariant TGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section > 2)
        return {};
    if (role == Qt::DisplayRole)
        return rows_.empty() ? QString() : rows_[0].cells[section];
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    return {};
}

void TGridModel::SetRowCount(int count)
{
    // The title row always stays, so a count of 0 still leaves one row.
    count = std::max(count, 1);
    // Inside a layout the reset is already open and must not be started a second time.
    if (!inLayout_)
        beginResetModel();
    rows_.resize(static_cast<size_t>(count));
    for (Row& r : rows_)
        r.source.reset();
    if (!inLayout_)
        endResetModel();
}

const QString& TGridModel::Cell(int col, int row) const
{
    // A reference is returned, so the empty text has to outlive the call.
    static const QString empty;
    if (row < 0 || row >= RowCount() || col < 0 || col > 2)
        return empty;
    return rows_[static_cast<size_t>(row)].cells[col];
}

void TGridModel::SetCell(int col, int row, const QString& text)
{
    if (row < 0 || row >= RowCount() || col < 0 || col > 2)
        return;
    if (col == 2)
        rows_[static_cast<size_t>(row)].source.reset();
    writeCell(col, row, text);
}

void TGridModel::SetValue(int row, const QString& text, const TValueSource& source)
{
    if (row < 1 || row >= RowCount())
        return;
    Row& r = rows_[static_cast<size_t>(row)];
    // Stored even when the text stays the same, so the next pass with these bytes can skip the
    // row.
    r.source = source;
    if (r.cells[2] != text || text.isEmpty())
        writeCell(2, row, text);
}

bool TGridModel::ShowsValue(int row, const TValueSource& source) const
{
    if (row < 1 || row >= RowCount())
        return false;
    const Row& r = rows_[static_cast<size_t>(row)];
    // An emptied cell does not count as showing its value, so it is filled again.
    return r.source && *r.source == source && !r.cells[2].isEmpty();
}

void TGridModel::writeCell(int col, int row, const QString& text)
{
    rows_[static_cast<size_t>(row)].cells[col] = text;
    if (inLayout_)
        return;
    if (row == 0) {
        emit headerDataChanged(Qt::Horizontal, col, col);
    } else {
        const QModelIndex i = index(row - 1, col);
        emit dataChanged(i, i, {Qt::DisplayRole});
    }
}

int TGridModel::Span(int row) const
{
    return row >= 0 && row < RowCount() ? rows_[static_cast<size_t>(row)].span : 1;
}

void TGridModel::SetSpan(int row, int span)
{
    if (row < 1 || row >= RowCount())
        return;
    rows_[static_cast<size_t>(row)].span = span;
    // SetSpan(5, 4) gives rows 6, 7 and 8 the leader 5, while row 5 keeps -1 and leads itself. Old
    // followers are not released here, so ClearSpans comes before a new set of merges.
    for (int r = row + 1; r < row + span && r < RowCount(); ++r)
        rows_[static_cast<size_t>(r)].leader = row;
}

void TGridModel::ClearSpans()
{
    for (Row& r : rows_) {
        r.span = 1;
        r.leader = -1;
        r.source.reset();
    }
}

int TGridModel::MergeLeader(int row) const
{
    if (row < 0 || row >= RowCount())
        return row;
    const int leader = rows_[static_cast<size_t>(row)].leader;
    return leader >= 0 ? leader : row;
}

void TGridModel::SetValueColour(int row, QColor colour)
{
    if (row >= 1 && row < RowCount())
        rows_[static_cast<size_t>(row)].colour = colour;
}

void TGridModel::BeginLayout()
{
    beginResetModel();
    inLayout_ = true;
}

void TGridModel::EndLayout()
{
    // Cleared before the reset closes, so writes made by listeners are announced again. LayoutDone
    // follows the reset, when the rows can be read in their final form.
    inLayout_ = false;
    endResetModel();
    emit LayoutDone();
}

void TGridModel::SetStale(bool stale)
{
    if (stale == stale_)
        return;
    stale_ = stale;
    // The last view row is RowCount() - 2: with 11 stored rows, view rows 0 to 9 are repainted.
    // During a layout the closing reset does this.
    if (!inLayout_ && RowCount() > 1)
        emit dataChanged(index(0, 2), index(RowCount() - 2, 2), {Qt::ForegroundRole, Qt::FontRole});
}

} // namespace tarvik
