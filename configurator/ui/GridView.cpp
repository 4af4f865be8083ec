#include "GridView.h"

#include "Form1.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSpinBox>

namespace tarvik {

QWidget* TGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const
{
    const auto setup = form_.BeginEdit(index.row() + 1);
    if (!setup)
        return nullptr;
    QWidget* editor = nullptr;
    // a 4-byte range whose low 32 bits do not make an interval gets a plain text editor
    const bool spinFits = setup->kind == TEditorKind::Spin && setup->min <= setup->max;
    switch (spinFits ? setup->kind : setup->kind == TEditorKind::Spin ? TEditorKind::Text : setup->kind) {
    case TEditorKind::Spin: {
        auto* spin = new QSpinBox(parent);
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
        const int n = setup->text.toInt();
        if (n >= 0 && n < box->count())
            box->setCurrentIndex(n);
        editor = box;
        break;
    }
    default: {
        auto* line = new QLineEdit(parent);
        line->setAlignment(Qt::AlignRight);
        if (setup->maxLength > 0)
            line->setMaxLength(setup->maxLength);
        line->setText(setup->hexPrefix ? "0x" + setup->text : setup->text);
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

TGridView::TGridView(TForm1& form, QWidget* parent) : QTableView(parent), form_(form)
{
    setModel(&form.Grid);
    delegate_ = new TGridDelegate(form, this);
    setItemDelegate(delegate_);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(20);
    verticalHeader()->setMinimumSectionSize(20);
    horizontalHeader()->setStretchLastSection(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked
        | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    setWordWrap(false);
    connect(&form.Grid, &TGridModel::LayoutDone, this, &TGridView::ApplyLayout);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { reportWindow(); });
    connect(&form, &TForm1::EditorEndRequested, this, &TGridView::EndEditorWithoutCommit);
    connect(&form, &TForm1::FocusGrid, this, [this] { setFocus(); });
    ApplyLayout();
}

void TGridView::ApplyLayout()
{
    clearSpans();
    const TGridModel& grid = form_.Grid;
    for (int r = 1; r < grid.RowCount(); ++r)
        if (grid.Span(r) > 1 && grid.MergeLeader(r) == r)
            setSpan(r - 1, 2, grid.Span(r), 1);
    setColumnWidth(0, 35);
    setColumnWidth(1, 170);
    setColumnWidth(2, 128);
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

bool TGridView::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    if (trigger == QAbstractItemView::AllEditTriggers || !index.isValid())
        return QTableView::edit(index, trigger, event);
    if (trigger & editTriggers()) {
        if (!form_.CanEditCell(index.column(), index.row() + 1))
            return false;
    }
    return QTableView::edit(index, trigger, event);
}

void TGridView::mousePressEvent(QMouseEvent* event)
{
    const QModelIndex at = indexAt(event->position().toPoint());
    if (at.isValid()) {
        const int row = form_.GridRowAtClick(at.row() + 1);
        setCurrentIndex(model()->index(row - 1, 2));
    }
    QTableView::mousePressEvent(event);
}

void TGridView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    delegate_->EditorClosed(editor);
    QTableView::closeEditor(editor, hint);
}

void TGridView::EndEditorWithoutCommit()
{
    if (QWidget* editor = delegate_->OpenEditor()) {
        delegate_->EditorClosed(editor);
        QTableView::closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
    }
}

} // namespace tarvik
