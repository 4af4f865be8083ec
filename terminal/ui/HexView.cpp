#include "HexView.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include "DesktopQt.h"
#include "app/Form1.h"
#include "app/HexModel.h"

namespace brisel {

namespace {

class THexDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QString text = index.data().toString();
        if (option.state & QStyle::State_Selected)
            painter->fillRect(option.rect, QColor(0, 0, 128));
        painter->setPen(THexModel::CellColor(index.column(), text));
        painter->setFont(option.font);
        painter->drawText(option.rect, Qt::AlignLeft | Qt::AlignTop, text);
        if (option.state & QStyle::State_HasFocus) {
            painter->setPen(QColor(255, 255, 255));
            // A one pixel pen draws the right and bottom edges just outside the rectangle; one
            // pixel less keeps the focus frame within its cell.
            painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
        }
    }
};

} // namespace

THexView::THexView(TForm1& form, QWidget* parent)
    : QTableView(parent)
    , form_(form)
{
    setObjectName("HexD");
    setModel(&form.HexModel());
    setItemDelegate(new THexDelegate(this));
    horizontalHeader()->hide();
    verticalHeader()->hide();
    // The style's least section width is wider than a cell at the usual font sizes: the
    // cells grew past what UpdateSG gives them and pushed the text column out of the view.
    horizontalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setMinimumSectionSize(1);
    // The text column takes what the cells leave: sized by hand while the view was hidden it
    // kept the width of an older, narrower window.
    horizontalHeader()->setStretchLastSection(true);
    setShowGrid(false);
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QPalette pal = palette();
    pal.setColor(QPalette::Base, Qt::black);
    setPalette(pal);
    QFont f(QStringLiteral("Courier New"));
    f.setStyleHint(QFont::Monospace);
    setFont(f);
    connect(&form.HexModel(), &THexModel::CellWritten, this, [this](int column, int row) {
        setCurrentIndex(model()->index(row, column));
    });
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { form_.HexCellSelected(); });
    form.HexSelection = [this] { return SelectedCells(); };
    form.HexSelectAll = [this] { selectAll(); };
}

void THexView::UpdateSG(int fontSize, QSize screenSize, int rows)
{
    const int w = RoundHalfAway(fontSize * 2.4444444444444444);
    setFixedSize(screenSize);
    for (int c = 0; c < 16; ++c)
        setColumnWidth(c, w);
    verticalHeader()->setDefaultSectionSize(screenSize.height() / std::max(1, rows) + 4);
    QFont f = font();
    f.setPointSize(std::max(1, fontSize));
    setFont(f);
}

QRect THexView::SelectedCells() const
{
    const QModelIndexList list = selectionModel()->selectedIndexes();
    if (list.isEmpty())
        return {};
    QRect r;
    // The result counts in cells, x as column and y as row: columns 2 to 4 of row 1 give QRect(2,
    // 1, 3, 1).
    for (const QModelIndex& i : list)
        r = r.isNull() ? QRect(i.column(), i.row(), 1, 1) : r.united(QRect(i.column(), i.row(), 1, 1));
    return r;
}

void THexView::keyPressEvent(QKeyEvent* event)
{
    // Keys with Alt skip the form and get the table's own handling.
    if (event->modifiers() & Qt::AltModifier) {
        QTableView::keyPressEvent(event);
        return;
    }
    if (form_.HexDKeyDown(event->key())) {
        form_.HexDKeyPress(event->text());
        event->accept();
        return;
    }
    if (!event->text().isEmpty())
        form_.HexDKeyPress(event->text());
    event->accept();
}

bool THexView::focusNextPrevChild(bool)
{
    // Tab is a character for the line here.
    return false;
}

} // namespace brisel
