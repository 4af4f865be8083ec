#pragma once
// The jog window ("Servo"): the chart of goal and present values and a side panel with the jog
// label, the self-centring wheel and the chart's Start/Stop button. The logic is TJogWindow.
#include "ChartForm.h"
#include "charts/JogWindow.h"

#include <QSlider>
#include <QWidget>

class QLabel;
class QPushButton;

namespace tarvik {

class TChartPanel;
class TForm1;

// A self-centring jog wheel: 0 at rest, -100..100, one step per click, two per grip (page),
// ten per mouse-wheel notch; it springs back to 0 when let go.
class TJogWheel : public QSlider {
    Q_OBJECT
public:
    explicit TJogWheel(QWidget* parent = nullptr);

protected:
    void wheelEvent(QWheelEvent* event) override;
};

class TJogForm : public TChartForm<TJogWindow> {
    Q_OBJECT
public:
    TJogForm(TForm1& form, QWidget* parent = nullptr);

    TChartPanel* Chart() const { return chart_; }
    TJogWheel* Wheel() const { return wheel_; }
    QLabel* Label() const { return label_; }
    QPushButton* StartButton() const { return button_; }

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void refresh();

    TChartPanel* chart_;
    TJogWheel* wheel_;
    QLabel* label_;
    QPushButton* button_;
};

} // namespace tarvik
