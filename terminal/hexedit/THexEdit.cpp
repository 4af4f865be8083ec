/*
 * Implements the hex text field with its address column, byte colours and file drops. Each text
 * change runs reparse, which refreshes the parse result handed out by Parse() and the per-line
 * byte offsets that paintAddresses draws. The highlighter parses line by line on its own and
 * carries the byte parity from one line to the next. Dropped or pasted files go through loadFile,
 * which replaces the text as an ordinary edit, so the same change signals follow.
 */
#include "hexedit/THexEdit.h"

#include <QContextMenuEvent>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QUrl>

#include "lang/LanguageFonts.h"

namespace brisel {

// Holds no state and forwards to the editor, because the block geometry needed for painting is
// protected in QPlainTextEdit.
class THexAddressArea : public QWidget {
public:
    explicit THexAddressArea(THexEdit* editor)
        : QWidget(editor), editor_(editor) {}
    QSize sizeHint() const override { return {editor_->AddressAreaWidth(), 0}; }

protected:
    void paintEvent(QPaintEvent* event) override { editor_->paintAddresses(event); }

private:
    THexEdit* editor_;
};

namespace {

class THexHighlighter : public QSyntaxHighlighter {
public:
    using QSyntaxHighlighter::QSyntaxHighlighter;

protected:
    // A block's state is the parity of the bytes before its end, so colours alternate across
    // lines as they do along one.
    void highlightBlock(const QString& text) override
    {
        // The first line has no predecessor and gets -1, which becomes even parity.
        const int parity = std::max(0, previousBlockState());
        const THexParse parse = ParseHexText(text);
        QTextCharFormat even;
        even.setForeground(THexEdit::kEvenByteColor);
        QTextCharFormat odd;
        odd.setForeground(THexEdit::kOddByteColor);
        QTextCharFormat problem;
        problem.setForeground(Qt::white);
        problem.setBackground(THexEdit::kProblemColor);
        // byteStarts points past any "0x", so the prefix keeps the default colour.
        for (qsizetype k = 0; k < parse.bytes.size(); ++k)
            setFormat(int(parse.byteStarts.at(k)), 2, (parity + k) % 2 == 0 ? even : odd);
        for (const THexIssue& issue : parse.issues)
            setFormat(int(issue.start), int(issue.length), problem);
        // A line of three bytes after even parity ends in state 1, so the next line begins with
        // the odd colour. When an edit changes this state, QSyntaxHighlighter goes on to the
        // following line by itself.
        setCurrentBlockState(int((parity + parse.bytes.size()) % 2));
    }
};

QString address(qsizetype offset)
{
    // Five digits are a minimum: offset 16 gives "$00010", and offsets up to 0xFFFFF fit the
    // column.
    return QStringLiteral("$%1").arg(offset, 5, 16, QLatin1Char('0')).toUpper();
}

} // namespace

THexEdit::THexEdit(QWidget* parent)
    : QPlainTextEdit(parent)
{
    QFont fixed = LanguageScreenFont(QStringLiteral("Courier New"), 0);
    fixed.setPointSize(10);
    setFont(fixed);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setTabChangesFocus(true);
    setPlaceholderText(QStringLiteral("01 02 03 ..."));
    // Created before the signals are connected, since reparse and updateAddressArea use it without
    // a null check.
    addressArea_ = new THexAddressArea(this);
    highlighter_ = new THexHighlighter(document());
    connect(this, &QPlainTextEdit::blockCountChanged, this, [this] { setViewportMargins(AddressAreaWidth(), 0, 0, 0); });
    connect(this, &QPlainTextEdit::updateRequest, this, &THexEdit::updateAddressArea);
    // Slots run in the order they were connected, so a receiver that connects to textChanged after
    // construction already finds the new result in Parse().
    connect(this, &QPlainTextEdit::textChanged, this, &THexEdit::reparse);
    setViewportMargins(AddressAreaWidth(), 0, 0, 0);
    reparse();
}

int THexEdit::AddressAreaWidth() const
{
    return fontMetrics().horizontalAdvance(QStringLiteral("$00000")) + 10;
}

void THexEdit::SetBytes(const QByteArray& bytes) { SetText(FormatHex(bytes)); }

void THexEdit::SetText(const QString& text)
{
    // setPlainText also drops the undo history, so undo cannot bring back the text of another
    // buffer.
    setPlainText(text);
    moveCursor(QTextCursor::End);
}

void THexEdit::reparse()
{
    parse_ = ParseHexText(toPlainText());
    blockFirstByte_.clear();
    qsizetype count = 0;
    // A line break is a separator, so no group spans two lines and the line counts add up to the
    // whole parse. "01 02" followed by "03" gives the offsets 0 and 2; an empty line shows the
    // offset of the next byte.
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        blockFirstByte_.append(count);
        count += ParseHexText(block.text()).bytes.size();
    }
    addressArea_->update();
}

QStringList THexEdit::Addresses() const
{
    QStringList list;
    for (qsizetype offset : blockFirstByte_)
        list << address(offset);
    return list;
}

void THexEdit::resizeEvent(QResizeEvent* event)
{
    QPlainTextEdit::resizeEvent(event);
    const QRect area = contentsRect();
    // The column fills the strip that setViewportMargins keeps free at the left; both take their
    // width from AddressAreaWidth and must agree.
    addressArea_->setGeometry(QRect(area.left(), area.top(), AddressAreaWidth(), area.height()));
}

void THexEdit::updateAddressArea(const QRect& rect, int dy)
{
    // dy is set when the text scrolled vertically, and the column's pixels move along with it;
    // otherwise just the rows of the changed rectangle are repainted.
    if (dy)
        addressArea_->scroll(0, dy);
    else
        addressArea_->update(0, rect.y(), addressArea_->width(), rect.height());
}

void THexEdit::paintAddresses(QPaintEvent* event)
{
    QPainter painter(addressArea_);
    painter.fillRect(event->rect(), palette().color(QPalette::Window));
    painter.setPen(palette().color(QPalette::PlaceholderText));
    QTextBlock block = firstVisibleBlock();
    // Block geometry is in document coordinates; contentOffset turns it into viewport coordinates,
    // which the column shares vertically.
    int top = qRound(blockBoundingGeometry(block).translated(contentOffset()).top());
    while (block.isValid() && top <= event->rect().bottom()) {
        const int height = qRound(blockBoundingRect(block).height());
        const int number = block.blockNumber();
        // The size check covers a paint that comes while the document has more lines than the last
        // reparse counted.
        if (block.isVisible() && number < blockFirstByte_.size())
            painter.drawText(0, top, addressArea_->width() - 5, fontMetrics().height(), Qt::AlignRight,
                             address(blockFirstByte_.at(number)));
        block = block.next();
        top += height;
    }
}

void THexEdit::contextMenuEvent(QContextMenuEvent* event)
{
    // The caller owns the standard menu. The tab actions are merely inserted, so deleting the menu
    // leaves them alive for the next one.
    std::unique_ptr<QMenu> menu(createStandardContextMenu());
    QAction* first = menu->actions().isEmpty() ? nullptr : menu->actions().first();
    menu->insertActions(first, tabActions_);
    if (!tabActions_.isEmpty())
        menu->insertSeparator(first);
    menu->exec(event->globalPos());
}

bool THexEdit::canInsertFromMimeData(const QMimeData* source) const
{
    // URLs must be accepted here, or a dropped file would never get to insertFromMimeData.
    return source->hasUrls() || QPlainTextEdit::canInsertFromMimeData(source);
}

void THexEdit::insertFromMimeData(const QMimeData* source)
{
    if (source->hasUrls()) {
        // The first local file is loaded and the rest of the list is ignored. A list without local
        // files inserts nothing, not even its text form.
        for (const QUrl& url : source->urls())
            if (url.isLocalFile()) {
                loadFile(url.toLocalFile());
                return;
            }
        return;
    }
    QPlainTextEdit::insertFromMimeData(source);
}

void THexEdit::loadFile(const QString& path)
{
    QFile file(path);
    if (QFileInfo(path).size() > kMaxFileBytes) {
        emit FileRefused(QStringLiteral("%1 is larger than %2 bytes").arg(QFileInfo(path).fileName()).arg(kMaxFileBytes));
        return;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        emit FileRefused(QStringLiteral("%1: %2").arg(QFileInfo(path).fileName(), file.errorString()));
        return;
    }
    // Asking for one byte beyond the limit catches a file that grew after the size check or
    // reports too small a size: 262144 bytes pass, 262145 are refused.
    const QByteArray bytes = file.read(kMaxFileBytes + 1);
    if (bytes.size() > kMaxFileBytes) {
        emit FileRefused(QStringLiteral("%1 is larger than %2 bytes").arg(QFileInfo(path).fileName()).arg(kMaxFileBytes));
        return;
    }
    // One edit, so undo brings the previous bytes back.
    QTextCursor cursor(document());
    // With the whole document selected, insertText replaces it, and an empty file leaves the field
    // empty.
    cursor.select(QTextCursor::Document);
    cursor.insertText(FormatHex(bytes));
    setTextCursor(cursor);
}

} // namespace brisel
