#pragma once
// The screen control with a scroll bar over its history beside it. The control keeps its exact
// cell size; the bar shows while the history keeps rows at all.
#include <QWidget>

class QScrollBar;

namespace brisel {

class TMJWcrt;

class TScreenView : public QWidget {
    Q_OBJECT
public:
    // Takes the screen into its layout (it becomes the screen's parent).
    explicit TScreenView(TMJWcrt& screen, QWidget* parent = nullptr);

    QScrollBar* ScrollBar() const { return bar_; }
    // The screen's size plus the bar's width while it shows: what the window makes room for.
    QSize ScreenArea() const;
    int BarWidth() const;

signals:
    // The bar appeared or went: the window fits itself again.
    void AreaChanged();

private:
    void Sync();

    TMJWcrt& screen_;
    QScrollBar* bar_;
    bool syncing_ = false;
};

}  // namespace brisel
