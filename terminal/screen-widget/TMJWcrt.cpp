#include "screen-widget/TMJWcrt.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include <algorithm>

namespace brisel {
namespace {

QFont DefaultFont()
{
    QFont f(QStringLiteral("Courier New"), 8);
    f.setStyleHint(QFont::TypeWriter);
    return f;
}

TColor ToTColor(const QColor& c) { return static_cast<TColor>(c.rgb() & 0xffffffu); }

} // namespace

TMJWcrt::TMJWcrt(QWidget* parent)
    : QWidget(parent), screen_(ToTColor(palette().color(QPalette::WindowText)), ToTColor(palette().color(QPalette::Window))), printerFont_(DefaultFont()), font80_(DefaultFont()), font132_(DefaultFont())
{
    // Every pixel is painted from the cells, so nothing needs erasing first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(false);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    screen_.setListener(this);
    setFont(DefaultFont());
    FontChanged();
    screen_.ClrScr();
}

TMJWcrt::~TMJWcrt()
{
    screen_.setListener(nullptr);
}

void TMJWcrt::WriteBuf(const char* buffer, qsizetype count)
{
    if (count > 0) {
        ++contentVersion_;
        screen_.WriteBuf(buffer, static_cast<std::size_t>(count));
    }
}

void TMJWcrt::Write(const QString& text)
{
    WriteBuf(text.toLocal8Bit());
}

void TMJWcrt::Writeln(const QString& text)
{
    WriteBuf(text.toLocal8Bit() + '\r');
}

QColor TMJWcrt::TextColor() const { return QColor(QRgb(screen_.TextColor())); }
QColor TMJWcrt::BackColor() const { return QColor(QRgb(screen_.BackColor())); }
void TMJWcrt::SetTextColor(const QColor& c) { screen_.SetTextColor(ToTColor(c)); }
void TMJWcrt::SetBackColor(const QColor& c) { screen_.SetBackColor(ToTColor(c)); }

void TMJWcrt::Set80Mode()
{
    if (Columns() == 80)
        return;
    SetColumns(80);
    setFont(font80_);
}

void TMJWcrt::Set132Mode()
{
    if (Columns() == 132)
        return;
    SetColumns(132);
    setFont(font132_);
}

void TMJWcrt::FontChanged()
{
    const QFontMetrics fm(font());
    // The glyphs' own advance: a monospaced face's average width (its OS/2 figure) can differ
    // from it by a pixel at some sizes, and the text would then drift from its cells.
    charSize_ = {std::max(1, fm.horizontalAdvance(QLatin1Char('W'))), std::max(1, fm.height() + std::max(0, fm.leading()))};
    ascent_ = fm.ascent();
    cells_.Reset(font(), charSize_, ascent_);
    const bool caret = focused_ && caretShown_;
    if (caret)
        KillCaret();
    const QSize cells(Columns() * charSize_.width(), Rows() * charSize_.height());
    // Fixed, so that layouts cannot size the control otherwise; an owner-drawn one may be.
    if (ownerDraw_) {
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        resize(cells);
    } else {
        setFixedSize(cells);
    }
    Invalidate(rect());
    if (caret)
        MakeCaret();
    emit ViewChanged();
}

void TMJWcrt::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange)
        FontChanged();
    QWidget::changeEvent(event);
}

void TMJWcrt::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (!ownerDraw_ && size() != QSize(Columns() * charSize_.width(), Rows() * charSize_.height()))
        FontChanged();
}

QRect TMJWcrt::CellRect(QPoint cell, int cells) const
{
    return {(cell.x() - 1) * charSize_.width(), (cell.y() - 1) * charSize_.height(),
            cells * charSize_.width(), charSize_.height()};
}

void TMJWcrt::Invalidate(const QRect& area)
{
    if (!isVisible())
        return;
    if (ownerDraw_ || !immediate_)
        update(area);
    else
        repaint(area);
}

void TMJWcrt::Paint()
{
    Invalidate(rect());
}

// Repaint notifications of the screen.

void TMJWcrt::spanChanged(int row, int first, int last)
{
    // A full repaint is pending while the screen scrolls; a row below the view is not shown.
    if (!scrolling_ && row + offset_ <= Rows())
        Invalidate(CellRect({first, row + offset_}, last - first + 1));
}

void TMJWcrt::rowsChanged(int first)
{
    const int top = first + offset_;
    if (top <= Rows())
        Invalidate(QRect(0, (top - 1) * charSize_.height(), width(), (Rows() - top + 1) * charSize_.height()));
}

void TMJWcrt::cleared()
{
    if (focused_)
        KillCaret();
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(QRgb(screen_.BackColor())));
    setPalette(pal);
    Invalidate(rect());
    if (focused_)
        MakeCaret();
}

void TMJWcrt::scrolled()
{
    if (offset_ > 0) {
        // Scrolled back, the view keeps still on its text (the selection with it) until the
        // history is full and drops the rows it shows.
        screen_.ShiftSelection(-1);
        ++newRows_;
        offset_ = std::min(offset_ + 1, static_cast<int>(screen_.History().Size()));
        if (isVisible() && !repaintQueued_) {
            repaintQueued_ = true;
            QCoreApplication::postEvent(this, new QEvent(kRepaintEvent));
        }
        return;
    }
    if (!isVisible())
        return;
    // A waiting repaint message stands for this scroll too; it is left in the queue rather
    // than taken out and posted again, which would wake the event loop once per line.
    if (repaintQueued_) {
        scrolling_ = true;
        ++scrollcnt_;
    }
    if (scrollcnt_ > (Rows() / 4) * 3) {
        if (repaintQueued_)
            QCoreApplication::removePostedEvents(this, kRepaintEvent);
        repaintQueued_ = false;
        HandleRepaint();
    } else if (!repaintQueued_) {
        repaintQueued_ = true;
        QCoreApplication::postEvent(this, new QEvent(kRepaintEvent));
    }
}

void TMJWcrt::HandleRepaint()
{
    Invalidate(rect());
    scrolling_ = false;
    scrollcnt_ = 0;
    // The history grew: once per burst, not per row.
    emit ViewChanged();
}

void TMJWcrt::customEvent(QEvent* event)
{
    if (event->type() != kRepaintEvent)
        return QWidget::customEvent(event);
    repaintQueued_ = false;
    HandleRepaint();
}

void TMJWcrt::caretSwitched(bool on)
{
    if (!on)
        KillCaret();
    else if (focused_)
        MakeCaret();
}

void TMJWcrt::cursorPlaced()
{
    if (focused_) {
        KillCaret();
        MakeCaret();
    }
}

void TMJWcrt::sizeChanged()
{
    FontChanged();
}

void TMJWcrt::bell()
{
    QApplication::beep();
}

// Caret: a solid cell at the cursor, placed when made, so it follows the cursor at each paint.

void TMJWcrt::MakeCaret()
{
    if (!isVisible() || !Cursor())
        return;
    const QPoint cell(WhereX(), WhereY());
    if (caretShown_ && cell == caretCell_)
        return;
    if (caretShown_)
        update(CellRect(caretCell_));
    caretCell_ = cell;
    caretShown_ = true;
    update(CellRect(caretCell_));
}

void TMJWcrt::KillCaret()
{
    if (!caretShown_)
        return;
    caretShown_ = false;
    update(CellRect(caretCell_));
}

void TMJWcrt::focusInEvent(QFocusEvent* event)
{
    focused_ = true;
    MakeCaret();
    QWidget::focusInEvent(event);
}

void TMJWcrt::focusOutEvent(QFocusEvent* event)
{
    focused_ = false;
    KillCaret();
    QWidget::focusOutEvent(event);
}

// Tab, arrows and Enter belong to the host's key handlers, not to focus moves.
bool TMJWcrt::focusNextPrevChild(bool)
{
    return false;
}

void TMJWcrt::keyPressEvent(QKeyEvent* event)
{
    if (ViewKey(*event)) {
        event->accept();
        return;
    }
    // A key for the line brings the view back to the bottom, where its answer appears; Alt
    // combinations are the window's commands.
    const int key = event->key();
    const bool modifierOnly = key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt
        || key == Qt::Key_Meta || key == Qt::Key_AltGr || key == Qt::Key_CapsLock;
    if (!modifierOnly && !(event->modifiers() & Qt::AltModifier))
        ScrollToBottom();
    emit OnKeyDown(event);
    if (!event->text().isEmpty())
        emit OnKeyPress(event->text());
    event->accept();
}

void TMJWcrt::keyReleaseEvent(QKeyEvent* event)
{
    emit OnKeyUp(event);
    event->accept();
}

void TMJWcrt::mousePressEvent(QMouseEvent* event)
{
    if (!hasFocus())
        setFocus(Qt::MouseFocusReason);
    emit OnMouseDown(event);
}

void TMJWcrt::mouseMoveEvent(QMouseEvent* event)
{
    emit OnMouseMove(event);
}

void TMJWcrt::mouseReleaseEvent(QMouseEvent* event)
{
    emit OnMouseUp(event);
    if (rect().contains(event->position().toPoint()))
        emit OnClick();
}

void TMJWcrt::mouseDoubleClickEvent(QMouseEvent* event)
{
    emit OnMouseDown(event);
    emit OnDblClick();
}

// Qt already delivers the wheel to the widget under the pointer, so a neighbour under the
// pointer scrolls itself even while the screen has the focus.
void TMJWcrt::wheelEvent(QWheelEvent* event)
{
    // Ctrl with the wheel is the window's font size; without it the wheel scrolls the view,
    // three rows a notch. Fine-grained wheels send parts of a notch: they add up.
    if (!(event->modifiers() & Qt::ControlModifier)) {
        wheelRest_ += event->angleDelta().y() * 3;
        const int rows = wheelRest_ / 120;
        wheelRest_ -= rows * 120;
        if (rows != 0)
            ScrollView(rows);
    }
    emit OnMouseWheel(event);
    const int delta = event->angleDelta().y();
    if (delta < 0)
        emit OnMouseWheelDown(event);
    else if (delta > 0)
        emit OnMouseWheelUp(event);
    event->accept();
}

void TMJWcrt::copy2()
{
    if (Slected())
        QGuiApplication::clipboard()->setText(SelectedText());
}

void TMJWcrt::Copy()
{
    QGuiApplication::clipboard()->setText(ScreenText());
}

} // namespace brisel
