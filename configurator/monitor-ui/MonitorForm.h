#pragma once
// "Packet Monitor": the tool window that shows every packet the program exchanges on the open
// port. The tap is set while the window is shown and removed when it hides.
#include "monitor/PacketMonitor.h"

#include <QWidget>

#include <functional>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QSpinBox;
class QTableView;

namespace tarvik {

class TMonitorModel;

class TMonitorForm : public QWidget {
    Q_OBJECT
public:
    TMonitorForm(TBusLibrary& bus, QWidget* mainWindow, size_t capacity = TMonitorStore::kDefaultCapacity);
    ~TMonitorForm() override;

    TPacketMonitor& Monitor() { return monitor_; }
    // Shows the window beside the main window.
    void ShowBeside();
    // The file dialog's answer; tests put their own in.
    std::function<QString(QWidget*)> AskSaveFile;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyFilter();
    void save();
    void showCounts();

    QWidget* main_;
    TPacketMonitor monitor_;
    TMonitorModel* model_;
    QPushButton* pause_;
    QPushButton* clear_;
    QPushButton* save_;
    QSpinBox* id_;
    QComboBox* instruction_;
    QTableView* table_;
    QLabel* counts_;
    bool follow_ = true;
};

// The item "Packet Monitor..." of the left panel's pop-up menu, and the window it opens.
TMonitorForm* AddPacketMonitor(QMenu* menu, TBusLibrary& bus, QWidget* mainWindow);

} // namespace tarvik
