#pragma once
// An indicator lamp of the left panel: a coloured square with a dark border and an optional white
// caption. Monitoring switches the communication lamp twice per cycle, so a colour change only
// repaints the lamp; a style sheet would restyle and lay out the widget every time.
#include <QColor>
#include <QLabel>

namespace tarvik {

class TLamp : public QLabel {
public:
    explicit TLamp(const QString& caption, QWidget* parent = nullptr);

    QColor Colour() const { return colour_; }
    void SetColour(const QColor& colour);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor colour_{128, 0, 0};
};

} // namespace tarvik
