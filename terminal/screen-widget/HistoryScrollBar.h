#pragma once
// The scroll bar over the screen's history: it lies over the control's right edge while the
// view is scrolled back, so the control keeps its exact size in whole cells.
#include <QScrollBar>

namespace brisel {

class TMJWcrt;

class THistoryScrollBar : public QScrollBar {
    Q_OBJECT
public:
    // A child of the screen; it follows the screen's view and moves it.
    explicit THistoryScrollBar(TMJWcrt& screen);

private:
    void Sync();

    TMJWcrt& screen_;
    bool syncing_ = false;
};

} // namespace brisel
