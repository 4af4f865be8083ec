#include "GridView.h"

#include "app/Form1.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QSpinBox>

namespace tarvik {

namespace {
// A spin editor whose arrows keep to the item's range but whose typed number stays as typed:
// the commit clamps it with a beep, where a plain spin box would drop the digit that crosses
// a bound (1100 typed into 0..1023 would write 110).
class TValueSpinBox : public QSpinBox {
public:
    explicit TValueSpinBox(QWidget* parent)
        : QSpinBox(parent) { lineEdit()->setMaxLength(20); }

protected:
    QValidator::State validate(QString& text, int&) const override
    {
        static const QRegularExpression number(QStringLiteral("^[+-]?[0-9]*$"));
        const QString t = text.trimmed();
        if (t.size() > 20 || !number.match(t).hasMatch())
            return QValidator::Invalid;
        return !t.isEmpty() && t.back().isDigit() ? QValidator::Acceptable : QValidator::Intermediate;
    }
    void fixup(QString&) const override {}
    void keyPressEvent(QKeyEvent* event) override
    {
        // Enter commits the text as typed; the spin box's own handling would clamp it first.
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            event->ignore();
            return;
        }
        QSpinBox::keyPressEvent(event);
    }
};

// The value number an entry of a drop-down editor reads ("3 (1000000bps)" is 3).
int entryValue(const QString& entry)
{
    bool ok = false;
    const int n = entry.section(' ', 0, 0).toInt(&ok);
    return ok ? n : -1;
}
} // namespace

QWidget* TGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const
{
    const auto setup = form_.BeginEdit(index.row() + 1);
    if (!setup)
        return nullptr;
    QWidget* editor = nullptr;
    // a 4-byte range whose low 32 bits do not make an interval gets a plain text editor
    const bool spinFits = setup->kind == TEditorKind::Spin && setup->min <= setup->max;
    switch (spinFits ? setup->kind : setup->kind == TEditorKind::Spin ? TEditorKind::Text
                                                                      : setup->kind) {
    case TEditorKind::Spin: {
        auto* spin = new TValueSpinBox(parent);
        spin->setRange(setup->min, setup->max);
        spin->setAlignment(Qt::AlignRight);
        spin->setValue(setup->text.toInt());
        spin->selectAll();
        editor = spin;
        break;
    }
    case TEditorKind::DropDown: {
        auto* box = new QComboBox(parent);
        box->addItems(setup->entries);
        // a value the model does not allow has no entry: nothing is chosen, and Enter writes nothing
        const int n = setup->text.toInt();
        box->setCurrentIndex(-1);
        for (int i = 0; i < box->count(); ++i)
            if (entryValue(box->itemText(i)) == n)
                box->setCurrentIndex(i);
        editor = box;
        break;
    }
    default: {
        auto* line = new QLineEdit(parent);
        line->setAlignment(Qt::AlignRight);
        if (setup->maxLength > 0)
            line->setMaxLength(setup->maxLength);
        line->setText(setup->hexPrefix ? "0x" + setup->text : setup->text);
        // a letter that is no hex digit is refused as it is typed, as a spin box refuses one
        if (setup->hexPrefix) {
            static const QRegularExpression hex(QStringLiteral("(0[xX])?[0-9A-Fa-f]*"));
            line->setValidator(new QRegularExpressionValidator(hex, line));
        }
        line->selectAll();
        editor = line;
        break;
    }
    }
    editor_ = editor;
    committed_ = false;
    return editor;
}

void TGridDelegate::setEditorData(QWidget*, const QModelIndex&) const
{
    // the editor starts from what BeginEdit gave it
}

void TGridDelegate::setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex&) const
{
    QString text;
    if (auto* spin = qobject_cast<QSpinBox*>(editor))
        text = spin->cleanText();
    else if (auto* box = qobject_cast<QComboBox*>(editor))
        text = box->currentText();
    else if (auto* line = qobject_cast<QLineEdit*>(editor))
        text = line->text();
    committed_ = true;
    editor_ = nullptr;
    form_.EndEdit(text);
}

void TGridDelegate::EditorClosed(QWidget* editor)
{
    if (editor == editor_) {
        editor_ = nullptr;
        if (!committed_)
            form_.EndEdit(std::nullopt);
    }
    committed_ = false;
}

TGridView::TGridView(TForm1& form, QWidget* parent)
    : QTableView(parent), form_(form)
{
    setModel(&form.Grid());
    delegate_ = new TGridDelegate(form, this);
    setItemDelegate(delegate_);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(20);
    verticalHeader()->setMinimumSectionSize(20);
    horizontalHeader()->setStretchLastSection(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    // A click only selects (the editor holds the bus and pauses monitoring); Enter opens it too.
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    // Tab moves on to the next control rather than through every cell.
    setTabKeyNavigation(false);
    setWordWrap(false);
    connect(&form.Grid(), &TGridModel::LayoutDone, this, &TGridView::ApplyLayout);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { reportWindow(); });
    connect(&form, &TForm1::EditorEndRequested, this, &TGridView::EndEditorWithoutCommit);
    connect(&form, &TForm1::FocusGrid, this, [this] { setFocus(); });
    ApplyLayout();
}

void TGridView::ApplyLayout()
{
    clearSpans();
    const TGridModel& grid = form_.Grid();
    for (int r = 1; r < grid.RowCount(); ++r)
        if (grid.Span(r) > 1 && grid.MergeLeader(r) == r)
            setSpan(r - 1, 2, grid.Span(r), 1);
    setColumnWidth(0, 35);
    setColumnWidth(1, 170);
    setColumnWidth(2, 128);
    const std::pair<int, int> device{form_.TargetID(), form_.CurrentDevice.DeviceInfo.modelno};
    if (device != shownDevice_) {
        shownDevice_ = device;
        scrollToTop();
    }
    reportWindow();
}

void TGridView::reportWindow()
{
    const int top = std::max(0, rowAt(0));
    const int visible = std::max(1, viewport()->height() / 20);
    form_.SetGridWindow(top + 1, visible);
}

void TGridView::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    reportWindow();
}

// The value cell a press or an edit request on `index` stands for: the item's value in column 2,
// on the leading row of a merged item.
QModelIndex TGridView::valueCellOf(const QModelIndex& index) const
{
    if (!index.isValid())
        return index;
    const int row = form_.GridRowAtClick(index.row() + 1);
    return model()->index(row - 1, 2);
}

bool TGridView::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    if (trigger == QAbstractItemView::AllEditTriggers || !index.isValid())
        return QTableView::edit(index, trigger, event);
    if (trigger & editTriggers()) {
        const QModelIndex value = valueCellOf(index);
        if (!form_.CanEditCell(value.column(), value.row() + 1))
            return false;
        if (value != currentIndex())
            setCurrentIndex(value);
        return QTableView::edit(value, trigger, event);
    }
    return QTableView::edit(index, trigger, event);
}

void TGridView::keyPressEvent(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && state() != EditingState && currentIndex().isValid() && edit(currentIndex(), EditKeyPressed, event))
        return;
    QTableView::keyPressEvent(event);
}

void TGridView::mousePressEvent(QMouseEvent* event)
{
    QTableView::mousePressEvent(event);
    // the press selects the item's value, whichever of its cells was hit
    const QModelIndex value = valueCellOf(indexAt(event->position().toPoint()));
    if (value.isValid())
        setCurrentIndex(value);
}

void TGridView::mouseMoveEvent(QMouseEvent* event)
{
    // no selecting by dragging: the selection stays on the value the press chose
    if (event->buttons() & Qt::LeftButton)
        return;
    QTableView::mouseMoveEvent(event);
}

void TGridView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    delegate_->EditorClosed(editor);
    // Tab in an editor commits it and moves on to the next control, as Tab on a cell does.
    const bool tab = hint == QAbstractItemDelegate::EditNextItem || hint == QAbstractItemDelegate::EditPreviousItem;
    QTableView::closeEditor(editor, tab ? QAbstractItemDelegate::NoHint : hint);
    if (tab)
        focusNextPrevChild(hint == QAbstractItemDelegate::EditNextItem);
}

void TGridView::EndEditorWithoutCommit()
{
    if (QWidget* editor = delegate_->OpenEditor()) {
        delegate_->EditorClosed(editor);
        QTableView::closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
    }
}

} // namespace tarvik
