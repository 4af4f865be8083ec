#pragma once
// The terminal's screen control: paints a ScreenBuffer cell by cell, keeps a caret at the
// cursor, limits repaints while text streams in, and copies or prints what it shows.
#include <QEvent>
#include <QFont>
#include <QImage>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QWidget>

#include <vector>

#include "screen-widget/CellCache.h"
#include "screen/ScreenBuffer.h"
#include "screen/TextSearch.h"

class QPrinter;

namespace brisel {

class TMJWcrt : public QWidget, private ScreenListener {
    Q_OBJECT
public:
    // The repaint message that coalesces full repaints while the screen scrolls.
    static constexpr QEvent::Type kRepaintEvent = static_cast<QEvent::Type>(QEvent::User + 100);

    explicit TMJWcrt(QWidget* parent = nullptr);
    ~TMJWcrt() override;

    ScreenBuffer& Screen() { return screen_; }
    const ScreenBuffer& Screen() const { return screen_; }

    void WriteBuf(const char* buffer, qsizetype count);
    void WriteBuf(QByteArrayView bytes) { WriteBuf(bytes.data(), bytes.size()); }
    void WriteChar(char b) { WriteBuf(&b, 1); }
    // Text goes to the screen in the local 8-bit encoding.
    void Write(const QString& text);
    void Writeln(const QString& text);

    void ClrScr() { screen_.ClrScr(); }
    void ClrEol() { screen_.ClrEol(); }
    void ClrEoP() { screen_.ClrEoP(); }
    void UpEoP() { screen_.UpEoP(); }
    void GotoXY(int x, int y) { screen_.GotoXY(x, y); }
    int WhereX() const { return screen_.WhereX(); }
    int WhereY() const { return screen_.WhereY(); }

    int Columns() const { return screen_.Columns(); }
    int Rows() const { return screen_.Rows(); }
    void SetColumns(int columns) { screen_.SetColumns(columns); }
    void SetRows(int rows) { screen_.SetRows(rows); }
    TLineBreak LineBreak() const { return screen_.LineBreak(); }
    void SetLineBreak(TLineBreak mode) { screen_.SetLineBreak(mode); }
    QColor TextColor() const;
    QColor BackColor() const;
    void SetTextColor(const QColor& c);
    void SetBackColor(const QColor& c);
    void Set80Mode();
    void Set132Mode();

    bool Cursor() const { return screen_.Cursor(); }
    void SetCursor(bool on) { screen_.SetCursor(on); }
    bool OwnerDraw() const { return ownerDraw_; }
    void SetOwnerDraw(bool on) { ownerDraw_ = on; }
    // Whether invalidated cells are painted before the call returns (true) or all together when
    // the event loop next runs (false, the default: a stream of small writes then costs one
    // paint per chunk instead of several).
    bool ImmediateRepaint() const { return immediate_; }
    void SetImmediateRepaint(bool on) { immediate_ = on; }

    // Cell width and height in pixels.
    QSize CharSize() const { return charSize_; }
    QFont PrinterFont() const { return printerFont_; }
    QFont Font80() const { return font80_; }
    QFont Font132() const { return font132_; }
    void SetPrinterFont(const QFont& f) { printerFont_ = f; }
    void SetFont80(const QFont& f) { font80_ = f; }
    void SetFont132(const QFont& f) { font132_ = f; }

    // Redraws the whole control at once (after the host changed the selection).
    void Paint();
    // Cells are 1-based (column, row).
    void Select(QPoint p1, QPoint p2) { screen_.Select({p1.x(), p1.y()}, {p2.x(), p2.y()}); }
    void DesSlect() { screen_.DesSlect(); }
    bool Slected() const { return screen_.Slected(); }
    void copy2();
    void Copy();
    // Text of copy2 and Copy: lines joined by CR LF, no break after the last.
    QString SelectedText() const;
    QString ScreenText() const;
    // Prints the visible rows as text lines; false when the printer could not be opened.
    bool Print();
    bool Print(QPrinter& printer);

    // The view over screen and history: rows scrolled back from the bottom (0 shows the screen),
    // and rows that arrived since the view left the bottom. View row v shows grid row v - offset.
    int ViewOffset() const { return offset_; }
    int NewRows() const { return newRows_; }
    int GridRow(int viewRow) const { return viewRow - offset_; }
    // Positive scrolls back into the history; the offset stays within 0..history rows.
    void ScrollView(int rows);
    void SetViewOffset(int offset);
    void ScrollToBottom() { SetViewOffset(0); }
    void ScrollToTop() { SetViewOffset(static_cast<int>(screen_.History().Size())); }
    // How many rows the history keeps (0: none); fewer drops the oldest.
    void SetHistoryRows(int rows);
    int HistoryRows() const { return static_cast<int>(screen_.History().Capacity()); }
    // Screen and history emptied, the view at the bottom.
    void ClearScreenAndHistory();

    // Find: every match highlighted, the current one shown in the view.
    void FindText(const QString& text, bool matchCase);
    void FindNext();
    void FindPrevious();
    void ClearFind();
    // Searches again after new output, leaving the view where it is.
    void RefreshFind();
    const TextFinder& Finder() const { return finder_; }
    // Counts writes, so that a find can tell whether to search again.
    uint64_t ContentVersion() const { return contentVersion_; }

    // Where the caret stands (1-based cell) and whether it is shown.
    bool CaretShown() const { return caretShown_; }
    QPoint CaretCell() const { return caretCell_; }

signals:
    void OnClick();
    void OnDblClick();
    void OnMouseDown(QMouseEvent* event);
    void OnMouseMove(QMouseEvent* event);
    void OnMouseUp(QMouseEvent* event);
    void OnKeyDown(QKeyEvent* event);
    void OnKeyPress(const QString& text);
    void OnKeyUp(QKeyEvent* event);
    void OnMouseWheel(QWheelEvent* event);
    void OnMouseWheelDown(QWheelEvent* event);
    void OnMouseWheelUp(QWheelEvent* event);
    // The view offset, the new-row count or the history's size changed.
    void ViewChanged();

protected:
    virtual void MakeCaret();
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void customEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    // ScreenListener
    void spanChanged(int row, int first, int last) override;
    void rowsChanged(int first) override;
    void cleared() override;
    void scrolled() override;
    void caretSwitched(bool on) override;
    void cursorPlaced() override;
    void sizeChanged() override;
    void bell() override;

    void FontChanged();
    void KillCaret();
    void Invalidate(const QRect& area);
    void HandleRepaint();
    QRect CellRect(QPoint cell, int cells = 1) const;
    void RenderCells(const QRect& clip);
    // Keys that move the view (Shift with PgUp, PgDn, Home, End); true when handled.
    bool ViewKey(const QKeyEvent& event);
    void ShowCurrentMatch();
    // The matches on one grid row, as 0-based column ranges (current match flagged).
    struct RowMatch {
        int first;
        int end;
        bool current;
    };
    void RowMatches(int gridRow, std::vector<RowMatch>& out) const;

    ScreenBuffer screen_;
    QFont printerFont_;
    QFont font80_;
    QFont font132_;
    QSize charSize_{1, 1};
    int ascent_ = 0;
    bool ownerDraw_ = false;
    bool immediate_ = false;
    // The cells as pixels; paint events copy from it.
    QImage frame_;
    CellCache cells_;
    bool focused_ = false;
    bool caretShown_ = false;
    QPoint caretCell_{1, 1};
    bool scrolling_ = false;
    int scrollcnt_ = 0;
    bool repaintQueued_ = false;
    int offset_ = 0;
    int newRows_ = 0;
    int wheelRest_ = 0; // eighths of a degree not yet turned into rows, times three
    TextFinder finder_;
    uint64_t contentVersion_ = 0;
};

} // namespace brisel
