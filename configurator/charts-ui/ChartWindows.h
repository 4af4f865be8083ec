#pragma once
// The way in to the two chart windows from the main window: they are created hidden with it,
// two menu items open them (enabled when the current device can be jogged, or is an AX-S1),
// and they are hidden again when the main window closes.
#include <QObject>

class QAction;
class QMenu;
class QWidget;

namespace tarvik {

class TForm1;
class TJogForm;
class TTrendForm;

class TChartWindows : public QObject {
    Q_OBJECT
public:
    TChartWindows(TForm1& form, QWidget* mainWindow);
    ~TChartWindows() override;

    // Appends a separator and the two items; their state is refreshed before the menu shows.
    void AddTo(QMenu* menu);
    void UpdateActions();
    // The main window closes: both windows hide and end their work.
    void MainWindowClosing();

    TJogForm* Jog() const { return jog_; }
    TTrendForm* Trend() const { return trend_; }
    QAction* JogAction() const { return jogAction_; }
    QAction* TrendAction() const { return trendAction_; }

private:
    TForm1& form_;
    QWidget* main_;
    TJogForm* jog_;
    TTrendForm* trend_;
    QAction* jogAction_;
    QAction* trendAction_;
};

} // namespace tarvik
