#pragma once
// The trend window ("AX-S1"): the sensor chart and its Start/Stop button. The logic is
// TTrendWindow.
#include "TrendWindow.h"

#include <QWidget>

class QPushButton;

namespace tarvik {

class TChartPanel;
class TForm1;

class TTrendForm : public QWidget {
    Q_OBJECT
public:
    TTrendForm(TForm1& form, QWidget* parent = nullptr);
    ~TTrendForm() override;

    TTrendWindow Logic;
    void update(QWidget* mainWindow, bool show);

    TChartPanel* Chart() const { return chart_; }
    QPushButton* StartButton() const { return button_; }

protected:
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    TChartPanel* chart_;
    QPushButton* button_;
};

} // namespace tarvik
