#pragma once
// Hovering an item whose text does not fit in the visible part of its cell (cut by the column
// or by the view's edge) shows the whole text as a hint; a text that fits shows none.
#include <QObject>

class QAbstractItemView;

namespace tarvik {

class TElidedTips : public QObject {
public:
    static void Install(QAbstractItemView* view);
    // Whether the item at `index` shows its whole text.
    static bool Fits(const QAbstractItemView* view, const QModelIndex& index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit TElidedTips(QAbstractItemView* view);
    QAbstractItemView* view_;
};

} // namespace tarvik
