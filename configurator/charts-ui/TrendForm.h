#pragma once
// The trend window ("AX-S1"): the sensor chart and its Start/Stop button. The logic is
// TTrendWindow.
#include "ChartForm.h"
#include "charts/TrendWindow.h"

#include <QWidget>

class QPushButton;

namespace tarvik {

class TChartPanel;
class TForm1;

class TTrendForm : public TChartForm<TTrendWindow> {
    Q_OBJECT
public:
    TTrendForm(TForm1& form, QWidget* parent = nullptr);

    TChartPanel* Chart() const { return chart_; }
    QPushButton* StartButton() const { return button_; }

private:
    TChartPanel* chart_;
    QPushButton* button_;
};

} // namespace tarvik
