/*
 * Turns a plain combo box into a two-column port list and refills it. MakePortCombo has to run
 * first, because FillPortCombo casts the box's model and view to the types installed there. Each
 * fill replaces the rows, measures the texts and then selects the wanted port, without the box
 * emitting signals.
 */
#include "PortCombo.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QStyle>
#include <QTreeView>
#include <algorithm>
#include <cmath>

namespace brisel {

void MakePortCombo(QComboBox& box)
{
    // Parented to the box, so it is freed with it.
    auto* model = new QStandardItemModel(0, 2, &box);
    box.setModel(model);
    auto* view = new QTreeView;
    view->setRootIsDecorated(false);
    view->setItemsExpandable(false);
    view->setUniformRowHeights(true);
    view->header()->hide();
    // A stretched last section would override the width FillPortCombo sets for the device column.
    view->header()->setStretchLastSection(false);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box.setView(view);
    // The closed box shows the port name; the description follows it in the drop-down.
    box.setSizeAdjustPolicy(QComboBox::AdjustToContents);
}

void FillPortCombo(QComboBox& box, const virelo::TPortList& list, const QString& selected)
{
    // Keeps currentIndexChanged quiet while the rows are swapped, so a caller that depends on the
    // selection must refresh its own state afterwards, as TForm2::ComboUpdate does.
    const QSignalBlocker quiet(box);
    auto* model = static_cast<QStandardItemModel*>(box.model());
    model->removeRows(0, model->rowCount());
    QFont bold = box.font();
    bold.setBold(true);
    for (const virelo::TPortRow& row : list.rows) {
        auto* name = new QStandardItem(row.name);
        auto* device = new QStandardItem(row.device);
        device->setFont(bold);
        device->setBackground(QColor(255, 255, 224));
        device->setForeground(QColor(Qt::black));
        model->appendRow({name, device});
    }
    // Widths from the fonts the columns are drawn in: plain names, bold descriptions.
    const QFontMetrics plainMetrics(box.font());
    const QFontMetrics boldMetrics(bold);
    virelo::TPortColumnWidths widths = virelo::PortColumnWidths(
        list.rows,
        [&](const QString& text) { return std::max(plainMetrics.horizontalAdvance(text), 0); },
        virelo::kTerminalColumnFactor);
    // The lambda above measures in the plain font, but devices are drawn bold, so they are
    // measured again and the larger width wins. At a factor of 1, a 200-pixel text would need 210.
    int widestDevice = 0;
    for (const virelo::TPortRow& row : list.rows)
        widestDevice = std::max(widestDevice, boldMetrics.horizontalAdvance(row.device));
    widths.device = std::max(widths.device, static_cast<int>(std::lround(virelo::kTerminalColumnFactor * widestDevice + 10)));
    // Cell padding of the view's style on both sides of each column.
    const int padding = 2 * box.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &box) + 8;
    auto* view = static_cast<QTreeView*>(box.view());
    view->setColumnWidth(0, widths.name + padding);
    view->setColumnWidth(1, widths.device + padding);
    const int scrollBar = view->verticalScrollBar()->sizeHint().width();
    // Counts the scroll bar and both frame edges too, since the horizontal scroll bar is off and a
    // narrower view would cut the descriptions.
    view->setMinimumWidth(widths.name + widths.device + 2 * padding + scrollBar + 2 * view->frameWidth());
    box.setCurrentIndex(virelo::IndexOfPort(list, selected));
}

} // namespace brisel
