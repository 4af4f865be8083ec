// The screen's history in the window: "Clear screen and history" and Find in the Edit menu, the
// find bar under the screen and the status bar's count of rows that arrived while scrolled back.
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStatusBar>
#include <QTimer>

#include "FindBar.h"
#include "MainWindow.h"
#include "screen-widget/HistoryScrollBar.h"
#include "screen-widget/TMJWcrt.h"

namespace brisel {

void TMainWindow::setUpHistory(QMenu& edit)
{
    actionClearHistory_ = new QAction(QStringLiteral("Clear screen and history"), this);
    actionClearHistory_->setObjectName("ActionClearHistory");
    actionFind_ = new QAction(QStringLiteral("Find..."), this);
    actionFind_->setObjectName("ActionFind");
    actionFind_->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F));
    addAction(actionFind_);
    edit.addSeparator();
    edit.addActions({actionFind_, actionClearHistory_});

    findBar_ = new TFindBar(*screen_, this);
    addDockWidget(Qt::BottomDockWidgetArea, findBar_);
    findBar_->hide();
    connect(actionFind_, &QAction::triggered, findBar_, &TFindBar::Open);
    connect(actionClearHistory_, &QAction::triggered, this, [this] {
        form_->ScreenDeselect();
        screen_->ClearScreenAndHistory();
        if (findBar_->isVisible())
            findBar_->Text()->clear();
    });

    newRowsField_ = new QLabel;
    newRowsField_->setObjectName("NewRowsField");
    statusBar()->addPermanentWidget(newRowsField_);
    newRowsField_->hide();
    connect(screen_, &TMJWcrt::ViewChanged, this, &TMainWindow::showNewRows);
    historyBar_ = new THistoryScrollBar(*screen_);
}

void TMainWindow::showNewRows()
{
    const int offset = screen_->ViewOffset();
    newRowsField_->setVisible(offset > 0);
    if (offset > 0)
        newRowsField_->setText(screen_->NewRows() == 0   ? QStringLiteral("Viewing history")
                               : screen_->NewRows() == 1 ? QStringLiteral("1 new row below")
                                                         : QStringLiteral("%1 new rows below").arg(screen_->NewRows()));
}

} // namespace brisel
