/*
 * Shows the full text of a cut-off item when the mouse rests on it. Install puts a filter on the
 * view's viewport, where an item view receives its tool-tip events. There eventFilter finds the
 * item under the mouse, asks Fits whether its text is cut, and answers with the full text, the
 * item's own hint or nothing.
 */
#include "ElidedTips.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QStyle>
#include <QToolTip>

namespace tarvik {

TElidedTips::TElidedTips(QAbstractItemView* view)
    : QObject(view), view_(view) {}

void TElidedTips::Install(QAbstractItemView* view)
{
    // The filter is a child of the view and goes with it.
    view->viewport()->installEventFilter(new TElidedTips(view));
}

bool TElidedTips::Fits(const QAbstractItemView* view, const QModelIndex& index)
{
    const QString text = index.data(Qt::DisplayRole).toString();
    if (text.isEmpty())
        return true;
    QFont font = view->font();
    // resolve fills whatever the item's font leaves unset from the view's font, so the measured
    // width matches the drawn text.
    if (const QVariant f = index.data(Qt::FontRole); f.isValid())
        font = f.value<QFont>().resolve(font);
    // the item delegate's text margin on either side
    const int margin = 2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1);
    const QRect shown = view->visualRect(index) & view->viewport()->rect();
    return QFontMetrics(font).horizontalAdvance(text) + margin <= shown.width();
}

bool TElidedTips::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::ToolTip)
        return QObject::eventFilter(watched, event);
    auto* help = static_cast<QHelpEvent*>(event);
    const QModelIndex index = view_->indexAt(help->pos());
    if (index.isValid() && !Fits(view_, index)) {
        const QRect shown = view_->visualRect(index) & view_->viewport()->rect();
        QToolTip::showText(help->globalPos(), index.data(Qt::DisplayRole).toString(), view_->viewport(), shown);
        return true;
    }
    if (index.isValid() && index.data(Qt::ToolTipRole).isValid())
        return QObject::eventFilter(watched, event); // the item's own hint
    QToolTip::hideText();
    event->ignore();
    return true;
}

} // namespace tarvik
