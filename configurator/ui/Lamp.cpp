/*
 * Paints the lamp by hand: fill, dark border, then the caption if there is one; SetColour asks for
 * a repaint only when the colour differs.
 */
#include "Lamp.h"

#include <QPainter>

namespace tarvik {

TLamp::TLamp(const QString& caption, QWidget* parent)
    : QLabel(caption, parent)
{
    setAlignment(Qt::AlignCenter);
    setAttribute(Qt::WA_OpaquePaintEvent); // it covers its whole rectangle: nothing below repaints
}

void TLamp::SetColour(const QColor& colour)
{
    if (colour == colour_)
        return;
    colour_ = colour;
    update();
}

void TLamp::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect r = rect();
    p.fillRect(r, colour_);
    p.setPen(QColor(0x40, 0x40, 0x40));
    // drawRect paints one pixel past the given size, so a 16 x 16 lamp passes 15 x 15.
    p.drawRect(r.adjusted(0, 0, -1, -1));
    if (!text().isEmpty()) {
        p.setPen(Qt::white);
        p.drawText(r.adjusted(1, 1, -1, -1), static_cast<int>(alignment()), text());
    }
}

} // namespace tarvik
