#pragma once
// The terminal's main window: menus, toolbars, the screen or the hex view, and the status bar
// with the connection field, the progress bar and the message field. The logic is TForm1.
#include <QMainWindow>
#include <memory>
#include <optional>

#include "DesktopQt.h"
#include "app/Form1.h"

class QComboBox;
class QLabel;
class QProgressBar;
class QStackedWidget;
class QTimer;
class QToolBar;

namespace virelo {
class WidgetPlacement;
}

namespace brisel {

class THexView;
class TFindBar;
class THistoryScrollBar;
class TForm2;
class TForm4;
class TForm5;
class TLanguage;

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
    // The history's scroll bar over the screen's right edge, the find bar (Ctrl+Shift+F), the
    // status bar's count of rows that arrived while the view is scrolled back, and "Clear screen
    // and history".
    THistoryScrollBar& HistoryScrollBar() { return *historyBar_; }
    TFindBar& FindBar() { return *findBar_; }
    QLabel* NewRowsField() const { return newRowsField_; }
    QAction* ActionFind() const { return actionFind_; }
    QAction* ActionClearHistory() const { return actionClearHistory_; }

    // Start-up: the language menu, the window's logic with the command line, the language file.
    void FormShow(const QStringList& arguments);
    TLanguage& Language() { return *language_; }
    // Where the language files are looked for (the program's folder when empty); before FormShow.
    void UseLanguageDirectory(const QString& directory);
    TForm4& ResetWaitWindow() { return *form4_; }
    TForm5& HexEditor() { return *form5_; }
    QProgressBar* ProgressBar() const { return progress_; }

    void ActionSetPropertyExecute();
    void FitWindowToScreen();
    void UpdateSG();

    // The user guide in its viewer (F1).
    void ActionHelpExecute();
    QWidget* HelpViewer() const { return helpViewer_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void buildMenus();
    QToolBar* makeToolBar(const char* name, const QString& title, const QList<QAction*>& actions);
    void fillPortBox();
    void setUpTools();                   // MainWindowTools.cpp: reset-wait window, hex editor, transfer status
    void setUpLanguage();                // MainWindowLanguage.cpp
    void setUpWindowSize();              // MainWindowSize.cpp
    void setUpHelp();                    // MainWindowHelp.cpp
    void setUpModemLines(QToolBar& bar); // MainWindowModem.cpp
    void setUpHistory(QMenu& edit);      // MainWindowHistory.cpp
    void showNewRows();
    void applyLanguageTexts(); // MainWindowLanguage.cpp: the texts filled in while running
    void updatePortBox();
    // Fixed bars wrap to further rows where the window is too narrow for them.
    void wrapToolBars(int width);
    // Once the frame is known (or after half a second): the frame at `framePos`, when the
    // window was placed, and the window kept inside the screens.
    void keepInsideWhenFramed(int tries, std::optional<QPoint> framePos);

    TDesktopQt desktop_;
    TMJWcrt* screen_;
    THistoryScrollBar* historyBar_ = nullptr;
    TFindBar* findBar_ = nullptr;
    QLabel* newRowsField_ = nullptr;
    struct HistoryTexts {
        QString viewing = QStringLiteral("Viewing history");
        QString newRow = QStringLiteral("1 new row below");
        QString newRows = QStringLiteral("%1 new rows below"); // %1 how many
    };
    HistoryTexts historyTexts_;
    QAction* actionFind_ = nullptr;
    QAction* actionClearHistory_ = nullptr;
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
    TForm4* form4_ = nullptr;
    TForm5* form5_ = nullptr;
    std::unique_ptr<TLanguage> language_;
    std::unique_ptr<virelo::WidgetPlacement> placement_;
    bool closed_ = false;
    // The window's size as last fitted to the screen; a resize to another size is the user's.
    QSize fittedSize_;
    // Menu, toolbars and status bar around the screen at that size.
    QSize chrome_;
    bool fitting_ = false;
    bool keepInsideOnShow_ = false;
    QTimer* fitTimer_ = nullptr;
    QWidget* helpViewer_ = nullptr;
};

} // namespace brisel
