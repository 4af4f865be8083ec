#pragma once
// The terminal's main window: menus, toolbars, the screen or the hex view, and the status bar
// with the connection field, the progress bar and the message field. The logic is TForm1.
#include <QMainWindow>
#include <memory>

#include "DesktopQt.h"
#include "Form1.h"

class QComboBox;
class QLabel;
class QProgressBar;
class QStackedWidget;
class QToolBar;

namespace brisel {

class THexView;
class TForm2;

class TMainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainWindow(QWidget* parent = nullptr);
    ~TMainWindow() override;

    TForm1& Form() { return *form_; }
    TMJWcrt& Screen() { return *screen_; }
    THexView& HexView() { return *hexView_; }
    TForm2& Properties() { return *form2_; }
    TDesktopQt& Desktop() { return desktop_; }
    QLabel* ConnectionField() const { return connectionField_; }
    QLabel* MessageField() const { return messageField_; }
    QComboBox* ComboBaudrate() const { return comboBaudrate_; }

    void ActionSetPropertyExecute();
    void FitWindowToScreen();
    void UpdateSG();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildMenus();
    QToolBar* makeToolBar(const char* name, const QString& title, const QList<QAction*>& actions);
    void fillPortBox();

    TDesktopQt desktop_;
    TMJWcrt* screen_;
    std::unique_ptr<TForm1> form_;
    THexView* hexView_;
    QStackedWidget* panel_;
    TForm2* form2_;
    QLabel* connectionField_;
    QProgressBar* progress_;
    QLabel* messageField_;
    QLabel* messageIcon_;
    QComboBox* comboPort_;
    QComboBox* comboBaudrate_;
    QList<QToolBar*> toolBars_;
    bool closed_ = false;
};

} // namespace brisel
