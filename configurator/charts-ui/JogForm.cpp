/*
 * Lays out the jog window and wires its wheel, button and chart to the jog logic. Wheel presses,
 * releases and values go to Logic, which answers with signals: WheelToZero recentres the wheel,
 * Changed refreshes the texts and Repaint redraws the points. The chart and side panel also serve
 * as handles for dragging the window.
 */
#include "JogForm.h"
#include "ChartPanel.h"

#include <QChartView>
#include <QCheckBox>
#include <QCloseEvent>
#include <QLineSeries>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace tarvik {

// The wheel does not spring back by itself; the form sets it to 0 when the logic emits
// WheelToZero.
TJogWheel::TJogWheel(QWidget* parent)
    : QSlider(Qt::Vertical, parent)
{
    setRange(-100, 100);
    setValue(0);
    setSingleStep(1);
    setPageStep(2);
    setTickPosition(QSlider::TicksBothSides);
    setTickInterval(50);
}

void TJogWheel::wheelEvent(QWheelEvent* event)
{
    // One notch is 120 units. The division drops fractions, so a delta of 60 does nothing and 240
    // adds 20; setValue then limits the result to the range, so 95 plus a notch gives 100.
    const int notches = event->angleDelta().y() / 120;
    if (notches != 0)
        setValue(value() + 10 * notches);
    // Accepted even without a full notch, so the event does not travel on to the parent.
    event->accept();
}

TJogForm::TJogForm(TForm1& form, QWidget* parent)
    : TChartForm(form, parent), chart_(new TChartPanel(5, -100, 100, this)), wheel_(new TJogWheel(this)), label_(new QLabel(this)), button_(new QPushButton(this))
{
    setWindowTitle(QStringLiteral("Servo"));
    setMinimumSize(350, 340);
    resize(520, 380);

    auto* side = new QWidget(this);
    side->setFixedWidth(96);
    auto* sideLayout = new QVBoxLayout(side);
    sideLayout->setContentsMargins(4, 4, 4, 4);
    label_->setWordWrap(true);
    label_->setMinimumHeight(32);
    sideLayout->addWidget(label_);
    auto* wheelRow = new QGridLayout;
    // Spans three rows so that the +, 0 and - labels line up with its top, middle and bottom.
    wheelRow->addWidget(wheel_, 0, 0, 3, 1, Qt::AlignHCenter);
    wheelRow->addWidget(new QLabel(QStringLiteral("+"), side), 0, 1, Qt::AlignTop);
    wheelRow->addWidget(new QLabel(QStringLiteral("0"), side), 1, 1, Qt::AlignVCenter);
    wheelRow->addWidget(new QLabel(QStringLiteral("-"), side), 2, 1, Qt::AlignBottom);
    sideLayout->addLayout(wheelRow, 1);
    sideLayout->addWidget(button_);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(chart_, 1);
    layout->addWidget(side);

    auto* drag = new TWindowDrag(this);
    // The chart view is a scroll area, whose mouse events arrive at the viewport.
    drag->Watch(chart_->View()->viewport());
    drag->Watch(side);

    connect(wheel_, &QSlider::sliderPressed, &Logic, &TJogWindow::WheelMouseDown);
    connect(wheel_, &QSlider::sliderReleased, &Logic, &TJogWindow::WheelMouseUp);
    connect(wheel_, &QSlider::valueChanged, &Logic, [this](int v) { Logic.WheelChange(v); });
    // This change comes back to the logic as WheelChange(0). It goes no further, because setting
    // an unchanged value emits nothing.
    connect(&Logic, &TJogWindow::WheelToZero, wheel_, [this] { wheel_->setValue(0); });
    connect(button_, &QPushButton::clicked, &Logic, &TJogWindow::TrendButtonClick);
    connect(&Logic, &TJogWindow::Changed, this, &TJogForm::refresh);
    connect(&Logic, &TJogWindow::Repaint, this, [this] { chart_->Show(Logic.Series); });
    // Fills the widgets once from the logic's present state, before any signal arrives.
    refresh();
    chart_->Show(Logic.Series);
}

// Needs at least one series and no more than the five lines of the panel, since Line does no range
// check.
void TJogForm::refresh()
{
    label_->setText(Logic.JogLabel);
    button_->setText(Logic.TrendButtonCaption);
    for (size_t i = 0; i < Logic.Series.size(); ++i)
        chart_->Line(static_cast<int>(i))->setName(Logic.Series[i].title);
    // The other boxes get their text from Show.
    chart_->LegendBox(0)->setText(Logic.Series[0].title);
}

// The logic stops first; the wheel is centred afterwards, so a wheel that was off centre still
// sends a final WheelChange(0).
void TJogForm::hideEvent(QHideEvent* event)
{
    TChartForm::hideEvent(event);
    wheel_->setValue(0);
}

} // namespace tarvik
