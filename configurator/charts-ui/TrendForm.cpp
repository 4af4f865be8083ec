/*
 * Builds the sensor window from a chart of seven series and one button. A click goes to the logic,
 * whose signals bring back the new caption and the points to draw; the window itself holds no
 * trend data.
 */
#include "TrendForm.h"
#include "ChartPanel.h"

#include <QChartView>
#include <QCloseEvent>
#include <QPushButton>
#include <QValueAxis>
#include <QVBoxLayout>

namespace tarvik {

TTrendForm::TTrendForm(TForm1& form, QWidget* parent)
    : TChartForm(form, parent), chart_(new TChartPanel(7, 0, 100, this)), button_(new QPushButton(this))
{
    setWindowTitle(QStringLiteral("AX-S1"));
    setMinimumSize(350, 340);
    resize(480, 400);
    chart_->AxisY()->setLabelsAngle(-90);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(chart_, 1);
    layout->addWidget(button_, 0, Qt::AlignRight);

    auto* drag = new TWindowDrag(this);
    drag->Watch(chart_->View()->viewport());

    connect(button_, &QPushButton::clicked, &Logic, &TTrendWindow::StartButtonClick);
    connect(&Logic, &TTrendWindow::Changed, this, [this] { button_->setText(Logic.ButtonCaption); });
    connect(&Logic, &TTrendWindow::Repaint, this, [this] { chart_->Show(Logic.Series); });
    // The signals report only later changes, so the first caption and the still empty chart are
    // set here.
    button_->setText(Logic.ButtonCaption);
    chart_->Show(Logic.Series);
}

} // namespace tarvik
