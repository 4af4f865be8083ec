/*
 * Shows one named modem line as a round lamp with its name beside it. SetState and SetTexts both
 * rebuild the tooltip from the stored state and wording, and paintEvent later draws from that same
 * state.
 */
#include "LineLamp.h"

#include <QPainter>

#include "lang/Language.h"

namespace brisel {

TLineLamp::TLineLamp(const QString& line, QWidget* parent)
    : QWidget(parent)
    , line_(line)
{
    setObjectName("Lamp" + line);
    SetState(State::Unknown);
}

void TLineLamp::SetState(State state)
{
    state_ = state;
    setToolTip(FillIn(state == State::High ? texts_.high : state == State::Low ? texts_.low
                                                                               : texts_.unknown,
                      {line_}));
    update();
}

void TLineLamp::SetTexts(Texts texts)
{
    texts_ = std::move(texts);
    // Setting the same state again refills the tooltip with the new wording.
    SetState(state_);
}

QSize TLineLamp::sizeHint() const
{
    const QFontMetrics fm(font());
    // With font height h the lamp ends at x = h and the name starts at h + 4, which leaves 6
    // pixels free after the name.
    return QSize(fm.height() + 4 + fm.horizontalAdvance(line_) + 6, fm.height() + 4);
}

void TLineLamp::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int d = fontMetrics().height() - 2;
    const QRectF lamp(2, (height() - d) / 2.0, d, d);
    p.setPen(QPen(QColor(60, 60, 60), 1));
    switch (state_) {
    case State::High: p.setBrush(QColor(40, 220, 60)); break;
    case State::Low: p.setBrush(QColor(20, 70, 25)); break;
    case State::Unknown: p.setBrush(Qt::NoBrush); break;
    }
    p.drawEllipse(lamp);
    p.setPen(palette().color(state_ == State::Unknown ? QPalette::Disabled : QPalette::Active, QPalette::WindowText));
    p.drawText(QRectF(lamp.right() + 4, 0, width() - lamp.right() - 4, height()), Qt::AlignVCenter | Qt::AlignLeft, line_);
}

} // namespace brisel
