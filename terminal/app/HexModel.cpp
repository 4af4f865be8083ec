/*
 * Keeps bytes in a grid of fixed-width rows and serves them to Qt views as hex digits and text.
 * Bytes enter through PutStr, which has put place them one by one at p_ and then tells the views
 * once for the whole chunk. The direction is kept as one bit per cell; Cell turns it into a
 * trailing blank, and CellColor reads the colour from that.
 */
#include "HexModel.h"

#include <algorithm>

namespace brisel {

THexModel::THexModel(QObject* parent)
    : QAbstractTableModel(parent)
    , rows_(1)
{
}

int THexModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int THexModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kBytesPerRow + 1; }

QChar THexModel::ByteChar(uint8_t byte)
{
    // Latin-1 keeps every byte one character (UTF-8 would break 0x80..0xFF); its control
    // characters (DEL and 0x80..0x9F) have no glyph and show as full stops like those below 32.
    return byte < 32 || (byte >= 0x7F && byte < 0xA0) ? QChar('.') : QChar(static_cast<char16_t>(byte));
}

QString THexModel::Cell(int column, int row) const
{
    if (row < 0 || row >= static_cast<int>(rows_.size()) || column < 0 || column > kTextColumn)
        return {};
    const Row& r = rows_[static_cast<size_t>(row)];
    if (column == kTextColumn) {
        QString text;
        for (int c = 0; c < r.count; ++c)
            text += ByteChar(r.bytes[static_cast<size_t>(c)]);
        return text;
    }
    if (column >= r.count)
        return {};
    // Byte 0x0A gives "0A" when received and "0A " when sent.
    QString text = QStringLiteral("%1").arg(r.bytes[static_cast<size_t>(column)], 2, 16, QChar('0')).toUpper();
    if (r.sentMask & (1u << column))
        text += ' ';
    return text;
}

QVariant THexModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    if (role == Qt::DisplayRole)
        return Cell(index.column(), index.row());
    if (role == Qt::ForegroundRole)
        return CellColor(index.column(), Cell(index.column(), index.row()));
    return {};
}

// Three characters mean a sent byte. Changing the trailing blank in Cell would therefore change
// the colours too.
QColor THexModel::CellColor(int column, const QString& text)
{
    if (column == kTextColumn)
        return QColor(0, 255, 0);
    return text.size() == 3 ? QColor(255, 255, 0) : QColor(192, 192, 192);
}

// Position 35 is row 2, column 3. With MaxColCount at 5000, position 80000 would need a 5001st
// row, so the grid starts over and this byte lands in row 0, column 0; firstChanged then returns
// -1.
void THexModel::put(bool received, uint8_t byte, int& firstChanged)
{
    int column = p_ % kBytesPerRow;
    int row = p_ / kBytesPerRow;
    if (static_cast<int>(rows_.size()) < row + 1)
        rows_.resize(static_cast<size_t>(row) + 1);
    if (static_cast<int>(rows_.size()) > MaxColCount) {
        rows_.assign(1, Row{});
        column = row = 0;
        // The next byte goes after this one (starting at 0 again would overwrite it).
        p_ = 1;
        firstChanged = -1; // a reset
    } else {
        ++p_;
    }
    Row& r = rows_[static_cast<size_t>(row)];
    if (column == 0)
        r = Row{};
    r.bytes[static_cast<size_t>(column)] = byte;
    if (received)
        r.sentMask &= ~(1u << column);
    else
        r.sentMask |= 1u << column;
    r.count = std::max(r.count, column + 1);
    if (firstChanged >= 0)
        firstChanged = std::min(firstChanged, row);
}

void THexModel::PutCh(bool received, uint8_t byte) { PutStr(received, reinterpret_cast<const char*>(&byte), 1); }

void THexModel::PutStr(bool received, const char* data, qsizetype count)
{
    if (count <= 0)
        return;
    const int oldRows = static_cast<int>(rows_.size());
    bool reset = false;
    int firstChanged = p_ / kBytesPerRow;
    // Rows appended are announced after the bytes are in: views only ask for them afterwards.
    for (qsizetype i = 0; i < count; ++i) {
        // The copy catches the -1 of a restart. Row numbers from before it mean nothing any more,
        // so the whole chunk is then announced as a model reset.
        int marker = firstChanged;
        put(received, static_cast<uint8_t>(data[i]), marker);
        if (marker < 0) {
            reset = true;
            firstChanged = 0;
        }
    }
    const int newRows = static_cast<int>(rows_.size());
    if (reset) {
        beginResetModel();
        endResetModel();
    } else {
        if (newRows > oldRows) {
            beginInsertRows({}, oldRows, newRows - 1);
            endInsertRows();
        }
        // Only rows that existed before can have changed. Ten bytes from position 10 change row 0
        // and insert row 1; from position 16 with one row, firstChanged is 1 and lastOld 0, so
        // only the insert is announced.
        const int lastOld = std::min(oldRows, newRows) - 1;
        if (firstChanged <= lastOld)
            emit dataChanged(index(firstChanged, 0), index(lastOld, kTextColumn));
    }
    // p_ is already one past the byte written last.
    int last = p_ == 0 ? 0 : p_ - 1;
    emit CellWritten(last % kBytesPerRow, last / kBytesPerRow);
}

// The bounds must ascend, else the text is empty.
QString THexModel::CopyText(int col1, int row1, int col2, int row2) const
{
    QString text;
    for (int row = row1; row <= row2; ++row) {
        for (int column = col1; column <= col2; ++column) {
            QString cell = Cell(column, row);
            if (column < col2)
                text += cell.trimmed() + '\t';
            else
                text += cell;
        }
        text += "\r\n";
    }
    return text;
}

void THexModel::Clear()
{
    beginResetModel();
    rows_.assign(1, Row{});
    p_ = 0;
    endResetModel();
}

} // namespace brisel
