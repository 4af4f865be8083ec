#pragma once
// Tarvik's main window: shows TForm1's state and forwards the user's actions to it.
#include <QMainWindow>
#include <QTimer>

// Forward declarations are enough here because the header only stores and returns pointers. Code
// that uses what a getter returns, such as DeviceList(), has to include the Qt header itself.
class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTreeWidget;
class QTreeWidgetItem;
class QAction;
class QFrame;

namespace tarvik {

class TChartWindows;
class TForm1;
class TMaintenance;
class TGridView;
class TLamp;

class TMainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainWindow(TForm1& form, QWidget* parent = nullptr);
    ~TMainWindow() override;

    // The jog and trend windows' places: created hidden, hidden again when this window closes.
    QWidget* JogWindow() const;
    QWidget* TrendWindow() const;
    TGridView* Grid() const { return grid_; }
    QTreeWidget* DeviceList() const { return deviceList_; }
    QMenu* LeftPanelMenu() const { return leftMenu_; }
    QMenu* ModelMenu() const { return modelMenu_; }
    QFrame* LeftPanel() const { return left_; }

    void RestorePlacement();

    static constexpr int kHintDisplayTime = 10000; // ms

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildTopBar(QWidget* bar);
    void buildLeftPanel();
    void buildMenus();
    void showLeftPanel();
    void showLater(QTimer& timer, void (TForm1::*changed)(), void (TMainWindow::*showArea)());
    void showPort();
    void showStatus();
    void showMenus();
    void refreshDeviceList();
    void sizeDeviceListColumns();

    TForm1& form_;
    TChartWindows* charts_ = nullptr;
    TMaintenance* maintenance_ = nullptr;
    QComboBox* portBox_ = nullptr;
    QComboBox* speedBox_ = nullptr;
    QPushButton* portButton_ = nullptr;
    QLabel* statusText_ = nullptr;
    QFrame* left_ = nullptr;
    TLamp* commLed_ = nullptr;
    TLamp* alarm_[8] = {};
    QLabel* p2Error_ = nullptr;
    QSpinBox* targetId_ = nullptr;
    QPushButton* autoUpdate_ = nullptr;
    QPushButton* scan_ = nullptr;
    QPushButton* readAll_ = nullptr;
    QPushButton* reset_ = nullptr;
    QPushButton* reboot_ = nullptr;
    QPushButton* sysWrite_ = nullptr;
    QCheckBox* advPing_ = nullptr;
    QCheckBox* quickScan_ = nullptr;
    QTreeWidget* deviceList_ = nullptr;
    TGridView* grid_ = nullptr;
    QLabel* panel0_ = nullptr;
    QLabel* panel1_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* statusMessage_ = nullptr;
    QMenu* leftMenu_ = nullptr;
    QMenu* gridMenu_ = nullptr;
    QMenu* modelMenu_ = nullptr;
    QSpinBox* offsetSpin_ = nullptr;
    QPushButton* measure_ = nullptr;
    QSpinBox* delaySpin_ = nullptr;
    QAction* terminator_ = nullptr;
    QAction* v1_ = nullptr;
    QAction* v2_ = nullptr;
    QAction* fixBaudrate_ = nullptr;
    QAction* saveToFile_ = nullptr;
    QStringList shownModels_;
    QTreeWidgetItem* pressedSelected_ = nullptr; // the selected row a press on the list hit
    bool refreshing_ = false;
    QTimer leftPanelShown_;
    // The timers are held by value, so they are destroyed before the QMainWindow base deletes the
    // child widgets.
    QTimer portShown_;
    QTimer statusShown_;
    QTimer menusShown_;
    QPoint dragFrom_;
    bool dragging_ = false;
    bool shown_ = false;
};

} // namespace tarvik
