/*
 * Creates the jog and trend windows up front and ties each to a menu action that shows it. A
 * change in the main form's state, or a menu about to open, runs UpdateActions, which enables each
 * action to suit the current device.
 */
#include "ChartWindows.h"
#include "JogForm.h"
#include "TrendForm.h"

#include "app/Form1.h"

#include <QAction>
#include <QMenu>

namespace tarvik {

TChartWindows::TChartWindows(TForm1& form, QWidget* mainWindow)
    : QObject(mainWindow), form_(form), main_(mainWindow), jog_(new TJogForm(form, mainWindow)), trend_(new TTrendForm(form, mainWindow)), jogAction_(new QAction(QStringLiteral("Servo Jog..."), this)), trendAction_(new QAction(QStringLiteral("AX-S1 Trend..."), this))
{
    jogAction_->setObjectName(QStringLiteral("ActionShowJog"));
    trendAction_->setObjectName(QStringLiteral("ActionShowTrend"));
    connect(jogAction_, &QAction::triggered, this, [this] { jog_->update(main_, true); });
    connect(trendAction_, &QAction::triggered, this, [this] { trend_->update(main_, true); });
    connect(&form_, &TForm1::Changed, this, &TChartWindows::UpdateActions);
    // Sets the starting state, as no Changed signal has arrived yet.
    UpdateActions();
}

// The windows hold the main window's logic; they go first.
TChartWindows::~TChartWindows()
{
    // Deleting a child widget also removes it from the main window's children, so it is not
    // deleted twice.
    delete jog_;
    delete trend_;
}

void TChartWindows::AddTo(QMenu* menu)
{
    menu->addSeparator();
    menu->addAction(jogAction_);
    menu->addAction(trendAction_);
    connect(menu, &QMenu::aboutToShow, this, &TChartWindows::UpdateActions);
}

void TChartWindows::UpdateActions()
{
    jogAction_->setEnabled(jog_->Logic.CanJog());
    trendAction_->setEnabled(form_.comactive() && trend_->Logic.CurrentIsSensor());
}

void TChartWindows::MainWindowClosing()
{
    // Ends the logic's work even for a window that is not visible.
    jog_->update(main_, false);
    trend_->update(main_, false);
}

} // namespace tarvik
