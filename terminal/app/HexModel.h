#pragma once
// The hex view's contents: rows of 16 byte cells (two upper-case digits for a received byte,
// digits and a blank for a sent one) and a text column, written at a running position and
// started over empty when the row limit is passed.
#include <QAbstractTableModel>
#include <QByteArray>
#include <QColor>
#include <QString>
#include <array>
#include <vector>

namespace brisel {

class THexModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kBytesPerRow = 16;
    static constexpr int kTextColumn = 16;

    explicit THexModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // One byte at the write position (received: true).
    void PutCh(bool received, uint8_t byte);
    // A chunk, with the view told once at the end.
    void PutStr(bool received, const char* data, qsizetype count);

    int MaxColCount = 5000;
    int Position() const { return p_; }
    // The cell's text as the grid holds it ("41", "41 ", or the row's characters).
    QString Cell(int column, int row) const;
    // Rows row1..row2, columns col1..col2: every cell but a row's last trimmed and followed by a
    // TAB, each row ended by CR LF.
    QString CopyText(int col1, int row1, int col2, int row2) const;
    void Clear();

    // Painting colours: text column lime, received silver, sent yellow.
    static QColor CellColor(int column, const QString& text);
    // A byte of the text column: a control character is a full stop, else its Latin-1 character.
    static QChar ByteChar(uint8_t byte);

signals:
    // The cell just written (the view makes it current, which scrolls to it).
    void CellWritten(int column, int row);

private:
    struct Row {
        std::array<uint8_t, kBytesPerRow> bytes{};
        uint32_t sentMask = 0; // bit c: the byte of column c was sent
        int count = 0;         // cells written in this row
    };
    void put(bool received, uint8_t byte, int& firstChanged);

    std::vector<Row> rows_;
    int p_ = 0;
    bool suspended_ = false;
};

} // namespace brisel
