// The screen's history in the window: "Clear screen and history" and Find in the Edit menu, the
// find bar under the screen and the status bar's count of rows that arrived while scrolled back.
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStatusBar>
#include <QTimer>

#include "FindBar.h"
#include "MainWindow.h"
#include "lang/Language.h"
#include "screen-widget/HistoryScrollBar.h"
#include "screen-widget/TMJWcrt.h"

namespace brisel {

// Runs inside buildMenus while the Edit menu is being filled. It makes the find bar and the new
// rows field that showNewRows and applyLanguageTexts use, so it must come before either.
void TMainWindow::setUpHistory(QMenu& edit)
{
    actionClearHistory_ = new QAction(QStringLiteral("Clear screen and history"), this);
    actionClearHistory_->setObjectName("ActionClearHistory");
    actionFind_ = new QAction(QStringLiteral("Find..."), this);
    actionFind_->setObjectName("ActionFind");
    for (auto [action, hint] : {std::pair{actionFind_, QStringLiteral("Find text on the screen and in its history.")},
                                {actionClearHistory_, QStringLiteral("Clear the screen and the rows kept in its history.")}}) {
        action->setToolTip(hint);
        action->setStatusTip(hint);
    }
    actionFind_->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F));
    // This action is not among the logic's own, which the constructor adds to the window, so it is
    // added here for its shortcut to work while the menu is closed.
    addAction(actionFind_);
    edit.addSeparator();
    edit.addActions({actionFind_, actionClearHistory_});

    findBar_ = new TFindBar(*screen_, this);
    addDockWidget(Qt::BottomDockWidgetArea, findBar_);
    findBar_->hide();
    connect(actionFind_, &QAction::triggered, findBar_, &TFindBar::Open);
    connect(actionClearHistory_, &QAction::triggered, this, [this] {
        // The selection is dropped first, while the rows it covers still exist.
        form_->ScreenDeselect();
        screen_->ClearScreenAndHistory();
        // A hidden find bar keeps its text for the next opening.
        if (findBar_->isVisible())
            findBar_->Text()->clear();
    });

    newRowsField_ = new QLabel;
    newRowsField_->setObjectName("NewRowsField");
    // A permanent widget is not covered by temporary messages, such as the status tips of the
    // menus.
    statusBar()->addPermanentWidget(newRowsField_);
    newRowsField_->hide();
    connect(screen_, &TMJWcrt::ViewChanged, this, &TMainWindow::showNewRows);
    historyBar_ = new THistoryScrollBar(*screen_);
}

void TMainWindow::showNewRows()
{
    const int offset = screen_->ViewOffset();
    newRowsField_->setVisible(offset > 0);
    // Scrolled back, 0 new rows give "Viewing history", 1 gives "1 new row below" and 5 give "5
    // new rows below"; at offset 0 the hidden field keeps its old text.
    if (offset > 0)
        newRowsField_->setText(screen_->NewRows() == 0       ? historyTexts_.viewing
                                   : screen_->NewRows() == 1 ? historyTexts_.newRow
                                                             : FillIn(historyTexts_.newRows, {QString::number(screen_->NewRows())}));
}

} // namespace brisel
