#pragma once
// What the two chart tool windows share: shown beside the main window, and their logic told
// when they hide (ends its work) or close.
#include "ChartPanel.h"

#include <QCloseEvent>
#include <QHideEvent>
#include <QWidget>

namespace tarvik {

class TForm1;

template <class TLogic>
class TChartForm : public QWidget {
public:
    TLogic Logic;

    // Shows the window beside the main window, or hides it (which ends its work).
    void update(QWidget* mainWindow, bool show)
    {
        if (show) {
            ShowBeside(this, mainWindow);
            return;
        }
        if (isVisible())
            hide();
        Logic.Hide();
    }

protected:
    TChartForm(TForm1& form, QWidget* parent)
        : QWidget(parent, Qt::Tool), Logic(form) {}

    // The threads end while the widgets they report to still stand.
    ~TChartForm() override
    {
        disconnect(&Logic, nullptr, this, nullptr);
        Logic.Close();
    }

    void hideEvent(QHideEvent* event) override
    {
        Logic.Hide();
        QWidget::hideEvent(event);
    }

    void closeEvent(QCloseEvent* event) override
    {
        Logic.Close();
        QWidget::closeEvent(event);
    }
};

} // namespace tarvik
