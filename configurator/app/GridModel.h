#pragma once
// The control-table grid as the window shows it: 3 columns ("NO", "Item", "Value"), one row per
// address, merged value cells and the value cells' colours. The logic writes it; a view shows it.
#include <QAbstractTableModel>
#include <QColor>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace tarvik {

class TGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Rows include the header row 0, as the grid counts them.
    int RowCount() const { return static_cast<int>(rows_.size()); }
    void SetRowCount(int count);
    const QString& Cell(int col, int row) const;
    void SetCell(int col, int row, const QString& text);
    // Value cells (column 2) spanning `span` rows from `row`; 1 = not merged.
    int Span(int row) const;
    void SetSpan(int row, int span);
    void ClearSpans();
    // The leading row of the merge `row` belongs to (itself when not merged).
    int MergeLeader(int row) const;

    // What a value cell's text was decoded from, so that a display pass can skip decoding a row
    // whose bytes and decoding rule are unchanged. Any other write of the cell forgets it, and so
    // does every layout.
    struct TValueSource {
        uint64_t raw = 0;
        const void* item = nullptr;
        int editType = 0;
        double gain = 0;
        bool operator==(const TValueSource&) const = default;
    };
    // Writes the value cell unless it already holds exactly this text (and is not empty).
    void SetValue(int row, const QString& text, const TValueSource& source);
    // Whether the value cell of `row` holds the text decoded from `source`.
    bool ShowsValue(int row, const TValueSource& source) const;
    void SetValueColour(int row, QColor colour);
    // Stale values (no longer read from the device) are shown greyed until the next read.
    void SetStale(bool stale);
    bool Stale() const { return stale_; }
    static inline const QColor kStaleText{128, 128, 128};

    void BeginLayout();
    void EndLayout();

signals:
    void LayoutDone();

private:
    struct Row {
        QString cells[3];
        int span = 1;
        int leader = -1;
        QColor colour;
        std::optional<TValueSource> source;
    };
    void writeCell(int col, int row, const QString& text);
    std::vector<Row> rows_;
    bool inLayout_ = false;
    bool stale_ = false;
};

} // namespace tarvik
