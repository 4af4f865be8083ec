#pragma once
// The hex field of the hex editor window: free hex text with an address column ("$00000", the
// offset of each line's first byte), bytes in teal and green by turns, problems in red, a
// file dropped on it loaded as its bytes. Undo groups edits as the text editor does.
#include <QByteArray>
#include <QPlainTextEdit>

#include "hexedit/HexText.h"

class QSyntaxHighlighter;

namespace brisel {

class THexEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    static inline const QColor kEvenByteColor{0x00, 0x80, 0x80}; // teal
    static inline const QColor kOddByteColor{0x00, 0x80, 0x00};  // green
    static inline const QColor kProblemColor{0xD0, 0x00, 0x00};
    // Bigger files are refused: the editor composes packets, not images.
    static constexpr qint64 kMaxFileBytes = 256 * 1024;

    explicit THexEdit(QWidget* parent = nullptr);

    // The text as bytes (of the groups without problems) and its problems.
    const THexParse& Parse() const { return parse_; }
    QByteArray Bytes() const { return parse_.bytes; }
    // Replaces the content (not undoable: a different buffer is shown).
    void SetBytes(const QByteArray& bytes);
    void SetText(const QString& text);
    // Put at the top of the context menu ("Clear this tab", "Clear all tabs").
    void SetTabActions(const QList<QAction*>& actions) { tabActions_ = actions; }
    // The address shown beside each line.
    QStringList Addresses() const;
    int AddressAreaWidth() const;

signals:
    // A file could not be loaded (too big, unreadable).
    void FileRefused(const QString& reason);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    friend class THexAddressArea;
    void reparse();
    void paintAddresses(QPaintEvent* event);
    void updateAddressArea(const QRect& rect, int dy);
    void loadFile(const QString& path);

    QWidget* addressArea_ = nullptr;
    QSyntaxHighlighter* highlighter_ = nullptr;
    THexParse parse_;
    QList<qsizetype> blockFirstByte_;
    QList<QAction*> tabActions_; // per text block: the index of its first byte
};

} // namespace brisel
