/*
 * Builds the terminal's window around TForm1 and wires the two together. Keys, mouse events and
 * toolbar choices go to TForm1, and its signals come back to change the title, the status bar, the
 * port list, the menus and the page shown in the stacked panel. The constructor's order matters:
 * the screen comes before the logic, and buildMenus before the connections that use its combo
 * boxes. Closing and destruction both end the logic through FormClose, and closed_ keeps that to
 * one call.
 */
#include "MainWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <algorithm>
#include <QProgressBar>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>

#include "EditKeys.h"
#include "HexView.h"
#include "PortCombo.h"
#include "PropertiesDialog.h"
#include "script/ui/TForm4.h"
#include "lang/Language.h"
#include "app/SerialComm.h"
#include "screen-widget/TMJWcrt.h"
#include "settings-qt/WidgetPlacement.h"

namespace brisel {

namespace {

// None falls through to an empty pixmap, which clears the icon left by the message before.
QPixmap MessagePixmap(const QStyle& style, TMessageIcon icon)
{
    auto pixmap = [&](QStyle::StandardPixmap kind) { return style.standardIcon(kind).pixmap(16, 16); };
    switch (icon) {
    case TMessageIcon::None: break;
    case TMessageIcon::Success: return pixmap(QStyle::SP_DialogApplyButton);
    case TMessageIcon::Failure: return pixmap(QStyle::SP_MessageBoxCritical);
    case TMessageIcon::Script: return pixmap(QStyle::SP_MediaPlay);
    case TMessageIcon::UploadFile: return pixmap(QStyle::SP_FileIcon);
    }
    return QPixmap();
}

} // namespace

TMainWindow::TMainWindow(QWidget* parent)
    : QMainWindow(parent)
    , desktop_(this)
    , screen_(new TMJWcrt)
{
    setObjectName("Form1");
    setWindowTitle(QStringLiteral("-"));
    QFont mono(QStringLiteral("Monospace"));
    mono.setStyleHint(QFont::TypeWriter);
    mono.setPointSize(9);
    screen_->setFont(mono);
    screen_->setObjectName("MJWcrt1");
    // The logic is built on the screen and the desktop, so both must exist by now. It has two
    // owners, this pointer and the Qt parent set below, but is deleted once: members are destroyed
    // before the base class deletes its children, and a deleted child leaves its parent's list.
    form_ = std::make_unique<TForm1>(*screen_, desktop_);
    // The commands are found by name under the window (the language files name them).
    form_->setParent(this);
    hexView_ = new THexView(*form_);
    panel_ = new QStackedWidget;
    // The order of adding sets the page numbers used further down: 0 is the screen, 1 the hex
    // view.
    panel_->addWidget(screen_);
    panel_->addWidget(hexView_);
    setCentralWidget(panel_);

    connectionField_ = new QLabel;
    connectionField_->setMinimumWidth(170);
    progress_ = new QProgressBar;
    progress_->setRange(0, 100);
    progress_->setValue(0);
    progress_->setFormat(QStringLiteral("%p%"));
    progress_->setMaximumWidth(140);
    messageField_ = new QLabel;
    messageField_->setMinimumWidth(50);
    // A long reason is cut at the window's edge (its hint holds it whole), never widens the window.
    messageField_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    messageIcon_ = new QLabel;
    statusBar()->addWidget(connectionField_);
    statusBar()->addWidget(progress_);
    statusBar()->addWidget(messageIcon_);
    // The stretch of 1 gives this field the width that the other fields leave.
    statusBar()->addWidget(messageField_, 1);
    statusBar()->setSizeGripEnabled(false);

    form2_ = new TForm2(*form_, this);
    // comboBaudrate_ gets its value in here, so the connection to it further down must come after
    // this call.
    buildMenus();
    for (QAction* a : form_->Actions())
        addAction(a); // shortcuts work while the menus are closed
    auto* editKeys = new TEditKeys({form_->ActionCopy, form_->ActionPaste, form_->ActionSelectAll}, this);
    editKeys->Watch(screen_);
    editKeys->Watch(hexView_);
    TEditKeys::AddMenuKey(*this);

    // The lambdas below keep this reference, so the object behind form_ must not be replaced while
    // their connections live.
    TForm1& f = *form_;
    // A key pressed with Alt is held back from the logic, so Alt+F for the File menu does not also
    // count as an F typed on the screen.
    connect(screen_, &TMJWcrt::OnKeyDown, this, [&f](QKeyEvent* e) {
        if (!(e->modifiers() & Qt::AltModifier))
            f.MJWcrt1KeyDown(e->key(), e->modifiers());
    });
    // This signal carries text without modifiers, so the state of Alt is asked of the application
    // instead.
    connect(screen_, &TMJWcrt::OnKeyPress, this, [&f](const QString& text) {
        if (!(QGuiApplication::keyboardModifiers() & Qt::AltModifier))
            f.MJWcrt1KeyPress(text);
    });
    connect(screen_, &TMJWcrt::OnClick, this, [this] { screen_->setFocus(); });
    // Turns a mouse position into a cell counted from 1. With cells of 8 x 16 pixels the point
    // (20, 40) gives column 20 / 8 + 1 = 3 and view row 40 / 16 + 1 = 3. A drag beyond the edge is
    // clamped to the nearest cell, and the inner max keeps a zero cell size from dividing by zero.
    auto cellAt = [this](QMouseEvent* e) {
        const QSize cs = screen_->CharSize();
        const QPoint p = e->position().toPoint();
        // The cell of the grid or, scrolled back, of the history (rows 0 and below).
        return QPoint(std::clamp(p.x() / std::max(1, cs.width()) + 1, 1, screen_->Columns()),
                      screen_->GridRow(std::clamp(p.y() / std::max(1, cs.height()) + 1, 1, screen_->Rows())));
    };
    connect(screen_, &TMJWcrt::OnMouseDown, this, [this, &f, cellAt](QMouseEvent* e) {
        // The logic gets the press before the menu opens, because exec does not return until the
        // menu is closed.
        f.MJWcrt1MouseDown(e->button(), cellAt(e));
        if (e->button() == Qt::RightButton) {
            QMenu menu;
            menu.addActions({f.ActionCopy, f.ActionPaste, f.ActionSelectAll});
            menu.exec(e->globalPosition().toPoint());
        }
    });
    // A move event has no button of its own, so the buttons held down are read. Moves without the
    // left button are passed on too, with false.
    connect(screen_, &TMJWcrt::OnMouseMove, this,
            [&f, cellAt](QMouseEvent* e) { f.MJWcrt1MouseMove(e->buttons() & Qt::LeftButton, cellAt(e)); });
    connect(screen_, &TMJWcrt::OnMouseUp, this, [&f](QMouseEvent*) { f.MJWcrt1MouseUp(); });
    connect(&f, &TForm1::ConnectionTextChanged, connectionField_, &QLabel::setText);
    connect(&f, &TForm1::MessageChanged, this, [this](const QString& text, TMessageIcon icon) {
        messageField_->setText(text);
        messageField_->setToolTip(text);
        messageIcon_->setPixmap(MessagePixmap(*style(), icon));
    });
    connect(&f, &TForm1::ProgressChanged, progress_, &QProgressBar::setValue);
    // The hex view is sized from the screen before its page is shown, so it appears with the
    // current font and row count.
    connect(&f, &TForm1::BinaryModeChanged, this, [this](bool on) {
        if (on)
            UpdateSG();
        panel_->setCurrentIndex(on ? 1 : 0);
    });
    connect(&f, &TForm1::CaptionChanged, this, &QWidget::setWindowTitle);
    connect(&f, &TForm1::PortListChanged, this, &TMainWindow::fillPortBox);
    connect(&f, &TForm1::BaudrateTextChanged, comboBaudrate_, &QComboBox::setEditText);
    // UpdateSG copies the screen's size, so it has to follow the fit.
    connect(&f, &TForm1::FitWindowRequested, this, [this] {
        FitWindowToScreen();
        UpdateSG();
    });
    connect(&f, &TForm1::FocusRequested, this, [this] {
        if (panel_->currentIndex() == 0)
            screen_->setFocus();
        else
            hexView_->setFocus();
    });
    connect(&f, &TForm1::CloseRequested, this, &QWidget::close);
    // showNormal comes first because raising or activating a minimised window does not restore it.
    // It also takes a maximised window back to its normal size.
    connect(&f, &TForm1::BringToFrontRequested, this, [this] {
        showNormal();
        raise();
        activateWindow();
    });
    connect(f.ActionSetProperty, &QAction::triggered, this, &TMainWindow::ActionSetPropertyExecute);
    connect(f.ActionFixToolbar, &QAction::toggled, this, [this](bool fixed) {
        for (QToolBar* t : toolBars_)
            t->setMovable(!fixed);
    });
    // One per window: a second window (tests, a new session) must not write through the first's.
    placement_ = std::make_unique<virelo::WidgetPlacement>(*this);
    // A plain pointer: placement_ stays the owner. The destructor's body calls FormClose before
    // any member is destroyed, so the pointer is still valid then.
    f.FormPlacement = placement_.get();
    setUpTools();
    setUpLanguage();
    setUpWindowSize();
    setUpHelp();
}

TMainWindow::~TMainWindow()
{
    // A window destroyed without a close event still has its logic closed here; after a close
    // event this is skipped.
    if (!closed_) {
        closed_ = true;
        form_->FormClose();
    }
    // The language object was given pointers to this window, the screen and the logic's settings,
    // so it goes while all three still exist.
    language_.reset();
    // Child widgets are deleted only after the members, form_ among them, are gone. Deleting this
    // window here puts it ahead of that.
    delete form4_; // it holds the script engine's reset-wait logic
    form4_ = nullptr;
}

// Each bar made here joins toolBars_, the list ActionFixToolbar goes through to lock or free the
// bars. A bar added in another way would not follow that action.
QToolBar* TMainWindow::makeToolBar(const char* name, const QString& title, const QList<QAction*>& actions)
{
    auto* bar = addToolBar(title);
    bar->setObjectName(QString::fromLatin1(name));
    bar->addActions(actions);
    toolBars_ << bar;
    return bar;
}

void TMainWindow::buildMenus()
{
    TForm1& f = *form_;
    auto menu = [this](const char* name, const QString& title) {
        QMenu* m = menuBar()->addMenu(title);
        m->setObjectName(QString::fromLatin1(name));
        return m;
    };
    QMenu* file = menu("MenuFile", QStringLiteral("ファイル(&F)"));
    file->addActions({f.ActionSetProperty, f.ActionLogToFile});
    file->addSeparator();
    file->addAction(f.ActionExit);
    QMenu* edit = menu("MenuEdit", QStringLiteral("編集(&E)"));
    edit->addActions({f.ActionCopy, f.ActionPaste, f.ActionSelectAll});
    // Besides filling the menu, this creates the find bar and the new rows field, so it needs
    // screen_ in place.
    setUpHistory(*edit);
    QMenu* view = menu("MenuView", QStringLiteral("表示(&D)"));
    QMenu* toolbarMenu = view->addMenu(QStringLiteral("ツールバー(&T)"));
    toolbarMenu->setObjectName("MenuViewToolbar");
    view->addActions({f.ActionFixToolbar, f.ActionEchoBack, f.ActionBinaryMode, f.ActionShoeHexEditor});
    f.ActionShoeHexEditor->setVisible(false);
    QMenu* comm = menu("MenuComm", QStringLiteral("通信(&C)"));
    comm->addActions({f.ActionConnect, f.ActionDisconnect, f.ActionUSBReset});
    comm->addSeparator();
    comm->addActions({f.ActionDtr, f.ActionRts, f.ActionSendBreak});
    QMenu* trans = menu("MenuTrans", QStringLiteral("転送(&T)"));
    trans->addActions({f.ActionFileTransmit, f.ActionFileReceive, f.ActionExecScript, f.ActionFileTransCancel});
    QMenu* help = menu("MenuHelp", QStringLiteral("ヘルプ(&H)"));
    help->addActions({f.ActionTransmitCount, f.ActionVersion, f.ActionHelp});
    QMenu* language = menu("MenuLanguage", QStringLiteral("&Language"));
    language->menuAction()->setVisible(false); // shown when language files are found

    QToolBar* barFile = makeToolBar("ToolBarFile", QStringLiteral("ファイル"), {f.ActionSetProperty, f.ActionLogToFile});
    QToolBar* barComm = makeToolBar("ToolBarComm", QStringLiteral("通信"), {f.ActionConnect, f.ActionDisconnect});
    QToolBar* barEdit = makeToolBar("ToolBarEdit", QStringLiteral("編集"), {f.ActionCopy, f.ActionPaste});
    QToolBar* barTrans = makeToolBar("ToolBarTrans", QStringLiteral("転送"),
                                     {f.ActionFileTransmit, f.ActionFileReceive, f.ActionExecScript, f.ActionFileTransCancel});
    QToolBar* barMonitor = makeToolBar("ToolBarMonitor", QStringLiteral("モニタ"), {});
    setUpModemLines(*barMonitor);
    // Rows are the window's choice: the bars wrap where it is too narrow (MainWindowSize.cpp).
    QToolBar* barBaud = makeToolBar("ToolBarBaud", QStringLiteral("ボーレート"), {});
    comboPort_ = new QComboBox;
    comboPort_->setObjectName("ComboPortNum2");
    MakePortCombo(*comboPort_);
    comboBaudrate_ = new QComboBox;
    comboBaudrate_->setObjectName("ComboBaudrate");
    comboBaudrate_->setEditable(true);
    comboBaudrate_->addItems(BaudrateTexts());
    barBaud->addWidget(comboPort_);
    barBaud->addWidget(comboBaudrate_);
    // The baud rate and monitor bars start hidden; their entries in the toolbar menu can show
    // them.
    barBaud->hide();
    barMonitor->hide();
    // Enter in the field and a choice from the list both hand over the text, not the row, since a
    // typed rate need not be in the list.
    connect(comboBaudrate_->lineEdit(), &QLineEdit::returnPressed, this,
            [this] { form_->BaudrateTextEntered(comboBaudrate_->currentText()); });
    connect(comboBaudrate_, &QComboBox::activated, this,
            [this](int) { form_->BaudrateTextEntered(comboBaudrate_->currentText()); });
    // activated is emitted for the user's choice only, so the setCurrentIndex in updatePortBox
    // does not come back here as a new choice.
    connect(comboPort_, &QComboBox::activated, this, [this](int) { form_->PortRowChosen(comboPort_->currentText()); });
    connect(&f, &TForm1::CommandStatesChanged, this, &TMainWindow::updatePortBox);

    struct Item {
        const char* name;
        QString text;
        QToolBar* bar;
    };
    const Item items[] = {
        {"ActionViewToolbarFile", QStringLiteral("ファイル"), barFile},
        {"ActionViewToolbarComm", QStringLiteral("通信"), barComm},
        {"ActionViewToolbarEdit", QStringLiteral("編集"), barEdit},
        {"ActionViewToolbarTrans", QStringLiteral("転送"), barTrans},
        {"ActionViewToolbarMonitor", QStringLiteral("モニタ"), barMonitor},
        {"ActionViewToolbarBaudrate", QStringLiteral("ボーレート"), barBaud},
    };
    for (const Item& item : items) {
        QAction* a = toolbarMenu->addAction(item.text);
        a->setObjectName(QString::fromLatin1(item.name));
        a->setCheckable(true);
        // Copied out because the lambda below outlives the local array.
        QToolBar* bar = item.bar;
        // triggered does not fire on setChecked, so bringing the tick up to date below never shows
        // or hides a bar.
        connect(a, &QAction::triggered, bar, &QWidget::setVisible);
        // The tick is read afresh at each opening, so it is right even when the bar was shown or
        // hidden by other means.
        connect(toolbarMenu, &QMenu::aboutToShow, a, [a, bar] { a->setChecked(bar->isVisible()); });
    }
    // Refills the Comm menu and toolbar for the new mode. Telnet gets its own connect and
    // disconnect actions and loses DTR, RTS and break; the USB reset stays in both. clear deletes
    // the separators, which the menu owns, but only takes out the logic's actions, so they can be
    // added again later.
    connect(&f, &TForm1::ConnectionModeChanged, this, [this, comm, barComm](TSTHostMode mode) {
        TForm1& form = *form_;
        QAction* on = mode == TSTTelnet ? form.ActionTelnetConnect : form.ActionConnect;
        QAction* off = mode == TSTTelnet ? form.ActionTelnetDisconnect : form.ActionDisconnect;
        comm->clear();
        comm->addActions({on, off, form.ActionUSBReset});
        if (mode != TSTTelnet) {
            comm->addSeparator();
            comm->addActions({form.ActionDtr, form.ActionRts, form.ActionSendBreak});
        }
        barComm->clear();
        barComm->addActions({on, off});
    });
}

void TMainWindow::fillPortBox()
{
    FillPortCombo(*comboPort_, form_->PortList(), PortRowName(form_->Prop));
    updatePortBox();
}

// The toolbar's list shows the chosen port and is open to a change only while nothing is connected.
void TMainWindow::updatePortBox()
{
    comboPort_->setEnabled(form_->PortChoiceOpen());
    // The row found in PortList is used as the row of the combo box, so the two must hold the same
    // ports in the same order; fillPortBox refills the box before calling this.
    const int row = virelo::IndexOfPort(form_->PortList(), PortRowName(form_->Prop));
    if (comboPort_->currentIndex() != row)
        comboPort_->setCurrentIndex(row);
}

// Must run again after a change of the font, the screen's size or its row count, as the hex view
// keeps fixed sizes. A screen 480 pixels high with 24 rows gives hex rows of 480 / 24 + 4 = 24
// pixels.
void TMainWindow::UpdateSG()
{
    hexView_->UpdateSG(form_->Prop.FontSize, screen_->size(), screen_->Rows());
}

void TMainWindow::ActionSetPropertyExecute()
{
    // Copied before the dialog runs, so ApplyProperties still gets the settings as they were,
    // whatever happens to Prop meanwhile.
    const TProp before = form_->Prop;
    form2_->ComboUpdate();
    const bool ok = form2_->exec() == QDialog::Accepted;
    if (ok)
        form_->ApplyScreenSettings();
    // Called after a cancelled dialog too, with ok false; after an accepted one the screen
    // settings have been applied first.
    form_->ApplyProperties(ok, before);
}

void TMainWindow::closeEvent(QCloseEvent* event)
{
    if (!closed_) {
        // Set before the call, so a further close event, even one arriving during FormClose, does
        // not run it twice.
        closed_ = true;
        form_->FormClose();
    }
    event->accept();
}

} // namespace brisel
