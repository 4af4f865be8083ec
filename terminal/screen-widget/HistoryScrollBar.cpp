/*
 * Keeps a scroll bar and the screen's view offset in step, in both directions. Sync runs on
 * ViewChanged, and a moved bar calls SetViewOffset. The two count oppositely: with 100 history
 * rows and offset 30 the bar stands at 70.
 */
#include "screen-widget/HistoryScrollBar.h"

#include "screen-widget/TMJWcrt.h"

namespace brisel {

THistoryScrollBar::THistoryScrollBar(TMJWcrt& screen)
    : QScrollBar(Qt::Vertical, &screen), screen_(screen)
{
    setObjectName("HistoryScrollBar");
    // The screen keeps the keyboard; the bar is for the mouse.
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::ArrowCursor);
    connect(&screen_, &TMJWcrt::ViewChanged, this, &THistoryScrollBar::Sync);
    connect(this, &QScrollBar::valueChanged, this, [this](int value) {
        if (!syncing_)
            screen_.SetViewOffset(maximum() - value);
    });
    Sync();
}

void THistoryScrollBar::Sync()
{
    // setRange and setValue can emit valueChanged, which would move the view from a half-updated
    // bar.
    syncing_ = true;
    const int history = static_cast<int>(screen_.Screen().History().Size());
    const int width = sizeHint().width();
    setGeometry(screen_.width() - width, 0, width, screen_.height());
    setRange(0, history);
    setPageStep(screen_.Rows());
    setSingleStep(1);
    setValue(history - screen_.ViewOffset());
    syncing_ = false;
    setVisible(screen_.ViewOffset() > 0);
}

} // namespace brisel
