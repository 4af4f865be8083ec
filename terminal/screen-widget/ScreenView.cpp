/*
 * Places the screen and its scroll bar side by side and keeps bar and view offset in step.
 * ViewChanged leads to Sync, and a moved bar calls SetViewOffset with maximum minus value, so the
 * bar's lower end is offset 0.
 */
#include "screen-widget/ScreenView.h"

#include <QHBoxLayout>
#include <QScrollBar>

#include "screen-widget/TMJWcrt.h"

namespace brisel {

TScreenView::TScreenView(TMJWcrt& screen, QWidget* parent)
    : QWidget(parent), screen_(screen), bar_(new QScrollBar(Qt::Vertical))
{
    setObjectName("ScreenView");
    bar_->setObjectName("ScreenScrollBar");
    // The screen keeps the focus; clicking the bar must not take it.
    bar_->setFocusPolicy(Qt::NoFocus);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The layout holds this widget at its size hint, so it follows the screen and the bar.
    row->setSizeConstraint(QLayout::SetFixedSize);
    row->addWidget(&screen_, 0, Qt::AlignTop | Qt::AlignLeft);
    row->addWidget(bar_);
    bar_->setVisible(screen_.HistoryRows() > 0);
    connect(&screen_, &TMJWcrt::ViewChanged, this, &TScreenView::Sync);
    connect(bar_, &QScrollBar::valueChanged, this, [this](int value) {
        if (!syncing_)
            screen_.SetViewOffset(bar_->maximum() - value);
    });
    Sync();
}

int TScreenView::BarWidth() const
{
    // isVisibleTo also answers correctly while the window itself is still hidden.
    return bar_->isVisibleTo(this) ? bar_->sizeHint().width() : 0;
}

QSize TScreenView::ScreenArea() const
{
    return screen_.size() + QSize(BarWidth(), 0);
}

void TScreenView::Sync()
{
    syncing_ = true;
    const int history = static_cast<int>(screen_.Screen().History().Size());
    bar_->setFixedHeight(screen_.height());
    bar_->setRange(0, history);
    bar_->setPageStep(screen_.Rows());
    bar_->setSingleStep(1);
    bar_->setValue(history - screen_.ViewOffset());
    syncing_ = false;
    // HistoryRows is the capacity, so an empty history still shows the bar; AreaChanged goes out
    // only when this flips.
    const bool shown = screen_.HistoryRows() > 0;
    if (shown != bar_->isVisibleTo(this)) {
        bar_->setVisible(shown);
        emit AreaChanged();
    }
}

}  // namespace brisel
