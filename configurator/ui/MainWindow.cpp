/*
 * Lays out the main window around a TForm1 and keeps the two in step. User actions call methods of
 * form_; its change signals start zero-delay timers, whose show functions copy the form's state
 * into one area of widgets each, while the device list is rebuilt at once. refreshing_ is true
 * during these copies, except in showStatus, so that handlers testing it do not send copied values
 * back as user input. One eventFilter handles keys, resizing, leaving the speed box and dragging
 * the window. RestorePlacement belongs before the first show; closeEvent stores the placement and
 * shuts the form down.
 */
#include "MainWindow.h"
#include "ElidedTips.h"
#include "GridView.h"
#include "Lamp.h"

#include "charts-ui/ChartWindows.h"
#include "monitor-ui/MonitorForm.h"
#include "app/Form1.h"
#include "charts-ui/JogForm.h"
#include "app/Maintenance.h"
#include "app/ModelMenu.h"
#include "charts-ui/TrendForm.h"

#include "catalogue/ModelTable.h"
#include "settings-qt/WidgetPlacement.h"

#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWidgetAction>

namespace tarvik {

namespace {
// Keys on a menu entry's spin box: the arrows move on through the menu, as on any other entry
// (a user going down the menu would otherwise step the setting on the way), and Tab reaches a
// button beside the spin box before the next entry.
class TMenuEntryKeys : public QObject {
public:
    // A child of the menu, so spinItem and buildMenus can install one and forget it.
    explicit TMenuEntryKeys(QMenu* menu)
        : QObject(menu), menu_(menu) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) {
            // The menu gets the key directly and the spin box does not see it, because returning
            // true ends its delivery.
            QApplication::sendEvent(menu_, event);
            return true;
        }
        // The filter also sits on the Measure button; there the cast gives null, so Tab takes its
        // normal course. The button is looked up at each key press because buildMenus adds it
        // after spinItem has returned.
        auto* spin = qobject_cast<QSpinBox*>(watched);
        QPushButton* beside = spin ? spin->parentWidget()->findChild<QPushButton*>() : nullptr;
        if (key->key() == Qt::Key_Tab && key->modifiers() == Qt::NoModifier && beside && beside->isEnabled()) {
            beside->setFocus(Qt::TabFocusReason);
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QMenu* menu_;
};

// Adds a menu entry made of a caption and a spin box. The spin box comes back through the
// reference, so the caller can connect to it and add more widgets to the entry's layout.
QWidgetAction* spinItem(QMenu* menu, const QString& caption, QSpinBox*& spin, int min, int max)
{
    auto* action = new QWidgetAction(menu);
    auto* box = new QWidget(menu);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(22, 2, 6, 2);
    row->addWidget(new QLabel(caption, box));
    spin = new QSpinBox(box);
    // A new spin box holds 0, so a range of 1 to 1000 moves it to 1 here. The caller connects
    // valueChanged after this function returns, and so that first change does not reach the form.
    spin->setRange(min, max);
    spin->installEventFilter(new TMenuEntryKeys(menu));
    // the menu gives the keyboard to an entry's widget only when it takes focus
    box->setFocusPolicy(Qt::TabFocus);
    box->setFocusProxy(spin);
    row->addWidget(spin);
    // The action takes ownership of the box, and with it of the caption and the spin box.
    action->setDefaultWidget(box);
    menu->addAction(action);
    return action;
}

// "Left" edge rule of the window placement, against the whole virtual screen.
QRect keepOnScreen(QRect r, const QRect& screen, int m)
{
    // Cut the height before moving, or the vertical test below could not satisfy both edges. On a
    // screen 1080 high from 0 with m = 5, a rectangle 1200 high becomes 1070 high from top 5, and
    // its bottom row is 1074, just inside the margin.
    if (r.height() > screen.height() - 2 * m) {
        r.setTop(screen.top() + m);
        r.setHeight(screen.height() - 2 * m);
    }
    // The left edge wins: the width is not reduced, so a rectangle too wide for the screen may
    // still pass the right edge. QRect's right() is left + width - 1, hence the + 1: with a right
    // edge of 1919, m = 5 and width 560, left becomes 1355 and right() 1914.
    if (r.left() < screen.left() + m)
        r.moveLeft(screen.left() + m);
    else if (r.right() > screen.right() - m)
        r.moveLeft(screen.right() - r.width() - m + 1);
    // Same rule for the vertical edges, with the top winning; the height has already been cut to
    // fit between the margins.
    if (r.top() < screen.top() + m)
        r.moveTop(screen.top() + m);
    else if (r.bottom() > screen.bottom() - m)
        r.moveTop(screen.bottom() - r.height() - m + 1);
    return r;
}
// The stored placement goes through the window's edge rule before it is applied, so that a
// position no screen shows comes back inside the nearest edge rather than in a corner.
class KeptOnScreen : public virelo::WidgetPlacement {
public:
    KeptOnScreen(QWidget& widget, const QRect& screen)
        : WidgetPlacement(widget), screen_(screen) {}
    void setPlacement(const virelo::TWindowPlacement& p) override
    {
        // The placement's right and bottom lie one past the last pixel, so a plain difference
        // gives the size: left 100 and right 660 make a width of 560.
        const QRect r = keepOnScreen(QRect(p.left, p.top, p.right - p.left, p.bottom - p.top), screen_, 5);
        // Copied whole, so that fields other than the four edges pass through unchanged.
        virelo::TWindowPlacement kept = p;
        kept.left = r.left();
        kept.top = r.top();
        // Not r.right(), which is one less than left + width: the window would lose a pixel of
        // width, and likewise of height, each time its placement was restored.
        kept.right = r.left() + r.width();
        kept.bottom = r.top() + r.height();
        WidgetPlacement::setPlacement(kept);
    }

private:
    QRect screen_;
};
} // namespace

TMainWindow::TMainWindow(TForm1& form, QWidget* parent)
    : QMainWindow(parent), form_(form)
{
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    setFixedWidth(560);
    setMinimumHeight(500);
    resize(560, 640);

    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(2, 2, 2, 2);
    column->setSpacing(2);
    auto* top = new QWidget(central);
    // Installed before the speed box, the left panel and the device list exist; the first test in
    // eventFilter lets events through until they do.
    top->installEventFilter(this);
    buildTopBar(top);
    column->addWidget(top);
    auto* body = new QHBoxLayout;
    body->setSpacing(2);
    column->addLayout(body, 1);
    buildLeftPanel();
    body->addWidget(left_);
    grid_ = new TGridView(form, central);
    TElidedTips::Install(grid_);
    body->addWidget(grid_, 1);
    setCentralWidget(central);
    central->installEventFilter(this);

    // Fixed sizes: a new text (the cycle time, every monitoring cycle) repaints the panel alone
    // instead of laying the status bar out again.
    panel0_ = new QLabel(this);
    // The height is taken from an empty label, so it follows the font while the width stays fixed.
    panel0_->setFixedSize(200, panel0_->sizeHint().height());
    panel1_ = new QLabel(this);
    panel1_->setFixedSize(80, panel1_->sizeHint().height());
    panel1_->setAutoFillBackground(true); // opaque: its repaint stops at its own rectangle
    panel1_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    progress_ = new QProgressBar(this);
    progress_->setFixedWidth(50);
    progress_->setRange(0, 100);
    progress_->setTextVisible(false);
    statusBar()->addWidget(panel0_);
    statusBar()->addWidget(panel1_);
    statusBar()->addWidget(progress_);
    // what the user must notice: stale values, a refused write (in red); where a file was saved
    statusMessage_ = new QLabel(this);
    statusMessage_->setObjectName(QStringLiteral("StatusMessage"));
    // With an ignored width a long message cannot ask the status bar for more room; showStatus
    // cuts the text to the width the label was given.
    statusMessage_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    statusBar()->addWidget(statusMessage_, 1);
    statusMessage_->installEventFilter(this); // elided to its width: a new width elides anew

    // Needs left_ and grid_, whose context menus it sets up, and creates leftMenu_, which the
    // chart windows and the packet monitor add their entries to below.
    buildMenus();

    // The Reset, Reboot and SysWrite handlers connected in buildLeftPanel read maintenance_ only
    // when clicked, so creating it this late is enough.
    maintenance_ = new TMaintenance(form, this);
    charts_ = new TChartWindows(form, this);
    charts_->AddTo(leftMenu_);
    AddPacketMonitor(leftMenu_, form.Bus, this);

    // Connected directly, without a timer: the rows are replaced before the signal returns to the
    // form.
    connect(&form, &TForm1::DeviceListChanged, this, &TMainWindow::refreshDeviceList);
    showLater(leftPanelShown_, &TForm1::Changed, &TMainWindow::showLeftPanel);
    showLater(portShown_, &TForm1::PortChanged, &TMainWindow::showPort);
    showLater(statusShown_, &TForm1::StatusChanged, &TMainWindow::showStatus);
    showLater(menusShown_, &TForm1::MenusChanged, &TMainWindow::showMenus);
    // The first fill is made by direct calls, since the timers fire only once the event loop runs.
    showPort();
    showStatus();
    showMenus();
    showLeftPanel();
    refreshDeviceList();

    // Hints stay up for ten seconds, however long their text.
    setToolTipDuration(kHintDisplayTime);
    // Reaches just the widgets that exist by now, so it has to come after everything that builds
    // some. A widget created later keeps its own duration.
    for (QWidget* w : findChildren<QWidget*>())
        w->setToolTipDuration(kHintDisplayTime);
}

// A burst of changes (a monitoring cycle) is shown once, on the next event-loop turn.
void TMainWindow::showLater(QTimer& timer, void (TForm1::*changed)(), void (TMainWindow::*showArea)())
{
    // Starting a running timer restarts it, so ten signals within one turn of the event loop still
    // give a single timeout and one call of showArea.
    timer.setSingleShot(true);
    timer.setInterval(0);
    connect(&timer, &QTimer::timeout, this, showArea);
    // qOverload<> picks the start() without an argument, which keeps the interval of 0 set above.
    connect(&form_, changed, &timer, qOverload<>(&QTimer::start));
}

void TMainWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // The initial focus is set on the first show alone; a later one, such as after the window was
    // hidden, leaves the focus where it was.
    if (shown_)
        return;
    shown_ = true;
    // the grid first, so that it holds the focus as soon as the port box lets go of it
    grid_->setFocus();
    portBox_->setFocus();
}

// IDs up to 253 and the fastest speed always fit; the model column takes the rest of the list's
// width, and more (the list then scrolls sideways) when a listed name needs it.
void TMainWindow::sizeDeviceListColumns()
{
    const QFontMetrics metrics(deviceList_->font());
    // Two pixels more than the margin TElidedTips::Fits reckons with, so a text measured here also
    // counts as fitting there while its whole cell is in view.
    const int margin = 2 * (deviceList_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, deviceList_) + 1) + 2;
    QHeaderView* header = deviceList_->header();
    // The style's own minimum section width could otherwise widen a narrow column beyond the width
    // set below.
    header->setMinimumSectionSize(1);
    const auto fit = [&](int column, const QString& text) {
        // The wider of the text and the header's caption, so that neither is cut.
        return std::max(metrics.horizontalAdvance(text) + margin, header->sectionSizeHint(column));
    };
    const int id = fit(0, QStringLiteral("253"));
    const int speed = fit(2, QStringLiteral("10500000"));
    // With a viewport of 180, an ID column of 30 and a speed column of 70, the model column gets
    // 80. A name that needs 95 raises it to 95, and the three columns are then 15 wider than the
    // view.
    int model = deviceList_->viewport()->width() - id - speed;
    for (const TDeviceListRow& row : form_.DeviceList())
        model = std::max(model, fit(1, row.name));
    deviceList_->setColumnWidth(0, id);
    deviceList_->setColumnWidth(1, model);
    deviceList_->setColumnWidth(2, speed);
}

// The chart windows hold the logic's threads; they end while the logic still stands.
TMainWindow::~TMainWindow() { delete charts_; }

QWidget* TMainWindow::JogWindow() const { return charts_->Jog(); }
QWidget* TMainWindow::TrendWindow() const { return charts_->Trend(); }

void TMainWindow::buildTopBar(QWidget* bar)
{
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(2, 2, 2, 2);
    portBox_ = new QComboBox(bar);
    auto* view = new QTreeView(portBox_);
    view->setHeaderHidden(true);
    view->setRootIsDecorated(false);
    view->setItemsExpandable(false);
    // Column 0 holds the port's name and column 1 its description, as showPort fills them. The
    // closed box shows column 0, the default model column.
    portBox_->setModel(new QStandardItemModel(0, 2, portBox_));
    portBox_->setView(view);
    portBox_->setMinimumWidth(110);
    // activated reports a user's choice and not setCurrentIndex, so showPort can set the index
    // without it coming back as a selection.
    connect(portBox_, &QComboBox::activated, this, [this](int index) {
        form_.SelectPort(index);
    });
    row->addWidget(portBox_);
    speedBox_ = new QComboBox(bar);
    speedBox_->setEditable(true);
    // A typed speed is applied or refused as typed: never completed to a listed one, never listed.
    speedBox_->setInsertPolicy(QComboBox::NoInsert);
    speedBox_->setCompleter(nullptr);
    speedBox_->setMinimumWidth(100);
    // the box, not its line edit, has the focus and sees it leave
    speedBox_->installEventFilter(this);
    // textEdited, unlike textChanged, stays silent when showPort sets the text, so this handler
    // needs no test of refreshing_.
    connect(speedBox_->lineEdit(), &QLineEdit::textEdited, this, [this](const QString& text) { form_.SetSpeedText(text); });
    // Choosing an entry is a finished input: the text is stored first, because SpeedBoxExit takes
    // no argument and works from what the form holds.
    connect(speedBox_, &QComboBox::textActivated, this, [this](const QString& text) {
        form_.SetSpeedText(text);
        form_.SpeedBoxExit();
    });
    // Enter on a listed speed has already been handled as a choice; SpeedText then matches.
    connect(speedBox_->lineEdit(), &QLineEdit::returnPressed, this, [this] { form_.SpeedBoxExit(); });
    row->addWidget(speedBox_);
    portButton_ = new QPushButton(bar);
    portButton_->setCheckable(true);
    // The click flips the button's own checked state; showPort later sets it to PortButtonDown, so
    // the button ends up showing what the form reports.
    connect(portButton_, &QPushButton::clicked, this, [this] { form_.PortToggleClicked(); });
    row->addWidget(portButton_);
    statusText_ = new QLabel(bar);
    row->addWidget(statusText_, 1);
}

void TMainWindow::buildLeftPanel()
{
    left_ = new QFrame(this);
    left_->setFrameShape(QFrame::StyledPanel);
    // as wide as the grid's three columns and its scroll bar leave room for
    left_->setFixedWidth(202);
    left_->installEventFilter(this);
    auto* column = new QVBoxLayout(left_);
    column->setContentsMargins(4, 4, 4, 4);
    column->setSpacing(3);

    auto* leds = new QHBoxLayout;
    commLed_ = new TLamp(QString(), left_);
    commLed_->setFixedSize(16, 16);
    leds->addWidget(commLed_);
    // Lamp 7 stands leftmost, yet alarm_[k] keeps the number in its caption as its index, which
    // showStatus relies on.
    for (int k = 7; k >= 0; --k) {
        alarm_[k] = new TLamp(QString::number(k), left_);
        alarm_[k]->setFixedSize(16, 16);
        leds->addWidget(alarm_[k]);
    }
    leds->addStretch();
    column->addLayout(leds);
    p2Error_ = new QLabel(QStringLiteral("-"), left_);
    column->addWidget(p2Error_);

    auto* idRow = new QHBoxLayout;
    idRow->addWidget(new QLabel(QStringLiteral("ID"), left_));
    targetId_ = new QSpinBox(left_);
    targetId_->setRange(0, 255);
    // valueChanged also fires for setValue, so without the test showLeftPanel would report the
    // form's own ID back to it as a user's change.
    connect(targetId_, &QSpinBox::valueChanged, this, [this](int id) {
        if (!refreshing_)
            form_.TargetIdChanged(id);
    });
    idRow->addWidget(targetId_, 1);
    column->addLayout(idRow);

    auto button = [this, column](const QString& text, bool checkable) {
        auto* b = new QPushButton(text, left_);
        b->setCheckable(checkable);
        column->addWidget(b);
        return b;
    };
    autoUpdate_ = button(QStringLiteral("&Auto Update"), true);
    // Pressed, it must be plain to see that monitoring runs.
    autoUpdate_->setStyleSheet(QStringLiteral("QPushButton:checked { background-color: rgb(0, 110, 0); color: white;"
                                              " font-weight: bold; border: 2px solid rgb(0, 60, 0); border-radius: 3px; }"));
    // clicked is not emitted by setChecked, so showLeftPanel can set the button without starting
    // or stopping anything. The same holds for the scan button.
    connect(autoUpdate_, &QPushButton::clicked, this, [this](bool down) { form_.AutoUpdateToggleClicked(down); });
    scan_ = button(QStringLiteral("Scan Start"), true);
    connect(scan_, &QPushButton::clicked, this, [this](bool down) { form_.ScanToggleClicked(down); });
    readAll_ = button(QStringLiteral("&Read All"), false);
    connect(readAll_, &QPushButton::clicked, this, [this] { form_.ReadAll(); });
    auto* f5 = new QShortcut(QKeySequence(Qt::Key_F5), this);
    // The shortcut belongs to the window and works even while the button is disabled, so the
    // button's state is tested here.
    connect(f5, &QShortcut::activated, this, [this] {
        if (readAll_->isEnabled())
            form_.ReadAll();
    });
    reset_ = button(QStringLiteral("Reset"), false);
    reboot_ = button(QStringLiteral("Reboot"), false);
    sysWrite_ = button(QStringLiteral("SysWrite"), false);
    connect(reset_, &QPushButton::clicked, this, [this] { maintenance_->ActionDXResetExecute(); });
    connect(reboot_, &QPushButton::clicked, this, [this] { maintenance_->ActionDXRebootExecute(); });
    connect(sysWrite_, &QPushButton::clicked, this, [this] { maintenance_->SysWriteButtonClick(); });
    advPing_ = new QCheckBox(QStringLiteral("Adv. Ping"), left_);
    connect(advPing_, &QCheckBox::toggled, this, [this](bool on) { form_.SetAdvPing(on); });
    column->addWidget(advPing_);
    quickScan_ = new QCheckBox(QStringLiteral("Quick Scan"), left_);
    quickScan_->setToolTip(QStringLiteral("Scan Start pings only the speeds the known models can be set to, fastest first"));
    // Unlike clicked, toggled also fires when showLeftPanel sets the box, hence the test.
    connect(quickScan_, &QCheckBox::toggled, this, [this](bool on) {
        if (!refreshing_)
            form_.QuickScanClicked(on);
    });
    column->addWidget(quickScan_);
    column->addWidget(new QLabel(QStringLiteral("Detected Devices"), left_));
    deviceList_ = new QTreeWidget(left_);
    deviceList_->setColumnCount(3);
    deviceList_->setHeaderLabels({QStringLiteral("ID"), QStringLiteral("Model"), QStringLiteral("Baudrate")});
    sizeDeviceListColumns();
    deviceList_->setRootIsDecorated(false);
    deviceList_->installEventFilter(this);
    // Both filters are needed: key presses go to the list itself, while mouse presses and the
    // resizing of the visible area go to its viewport.
    deviceList_->viewport()->installEventFilter(this);
    TElidedTips::Install(deviceList_);
    // Covers every way of selecting another row, by mouse or arrow keys. refreshDeviceList sets
    // refreshing_, so rebuilding the rows does not load a device.
    connect(deviceList_, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (refreshing_)
            return;
        const auto items = deviceList_->selectedItems();
        if (!items.isEmpty())
            form_.DeviceListSelect(deviceList_->indexOfTopLevelItem(items.first()));
    });
    // A click on the row already selected (after a scan, the last device found) loads it as well.
    connect(deviceList_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        // pressedSelected_ is set by eventFilter when the press hit a row that was already
        // selected. A click on another row has been handled by the selection change, and without
        // this test it would load the device twice.
        if (item && item == pressedSelected_)
            form_.DeviceListSelect(deviceList_->indexOfTopLevelItem(item));
        pressedSelected_ = nullptr;
    });
    column->addWidget(deviceList_, 1);
}

void TMainWindow::buildMenus()
{
    leftMenu_ = new QMenu(this);
    QWidgetAction* offsetItem = spinItem(leftMenu_, QStringLiteral("Timeout Offset [ms]"), offsetSpin_, 0, 5000);
    // A child of the entry's own widget, which is where TMenuEntryKeys looks for the button that
    // Tab should reach from the spin box.
    measure_ = new QPushButton(QStringLiteral("Measure"), offsetItem->defaultWidget());
    measure_->setToolTip(QStringLiteral("Times 20 pings of the selected device and offers an offset for them"));
    offsetItem->defaultWidget()->layout()->addWidget(measure_);
    measure_->installEventFilter(new TMenuEntryKeys(leftMenu_));
    connect(measure_, &QPushButton::clicked, this, [this] {
        // the offer's box must not open over the menu
        leftMenu_->close();
        // Put off to the next turn of the event loop, so that the click handler has returned and
        // the menu has closed before the measurement starts.
        QTimer::singleShot(0, this, [this] { form_.ActionMeasureOffsetExecute(); });
    });
    // Like the ID box, it hears setValue too; showMenus sets refreshing_ while it copies the
    // form's offset and delay into the two spin boxes.
    connect(offsetSpin_, &QSpinBox::valueChanged, this, [this](int v) {
        if (!refreshing_)
            form_.SetTimeOutOffsetMenu(v);
    });
    spinItem(leftMenu_, QStringLiteral("Auto Update Delay Time [ms]"), delaySpin_, 1, 1000);
    connect(delaySpin_, &QSpinBox::valueChanged, this, [this](int v) {
        if (!refreshing_)
            form_.SetAutoUpdateDelayMenu(v);
    });
    leftMenu_->addSeparator();
    // The caption stays empty until showMenus sets it along with the entry's visibility and check
    // mark.
    terminator_ = leftMenu_->addAction(QString());
    terminator_->setCheckable(true);
    connect(terminator_, &QAction::triggered, this, [this] { form_.TerminatorClicked(); });
    leftMenu_->addSeparator();
    QMenu* protocol = leftMenu_->addMenu(QStringLiteral("Protocol"));
    // An action group is exclusive by default, so checking V1 unchecks V2 and the other way round.
    auto* group = new QActionGroup(this);
    v1_ = protocol->addAction(QStringLiteral("V1"));
    v2_ = protocol->addAction(QStringLiteral("V2"));
    for (QAction* a : {v1_, v2_}) {
        a->setCheckable(true);
        group->addAction(a);
    }
    connect(v1_, &QAction::triggered, this, [this] { form_.ProtocolMenuClicked(1); });
    connect(v2_, &QAction::triggered, this, [this] { form_.ProtocolMenuClicked(2); });
    fixBaudrate_ = leftMenu_->addAction(QStringLiteral("Fix Baudrate"));
    fixBaudrate_->setCheckable(true);
    connect(fixBaudrate_, &QAction::triggered, this, [this] { form_.FixBaudrateClicked(); });
    // These states are asked for at each opening. No show function sets measure_, so this is the
    // one place that enables or disables it.
    connect(leftMenu_, &QMenu::aboutToShow, this, [this] {
        form_.UpdatePopupZ310Term();
        measure_->setEnabled(form_.MeasureOffsetEnabled());
    });
    left_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(left_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) { leftMenu_->popup(left_->mapToGlobal(at)); });

    gridMenu_ = new QMenu(this);
    modelMenu_ = gridMenu_->addMenu(QStringLiteral("Model"));
    saveToFile_ = gridMenu_->addAction(QStringLiteral("Save To File"));
    connect(saveToFile_, &QAction::triggered, this, [this] { form_.SaveToFile(); });
    grid_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grid_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // Asked at opening as well, since showMenus leaves this entry alone.
        saveToFile_->setEnabled(form_.comactive());
        // An item view gives this position in its viewport's coordinates, so the viewport does the
        // mapping; through grid_ the menu would be off by the height of the header.
        gridMenu_->popup(grid_->viewport()->mapToGlobal(at));
    });
}

// The left panel: the ID box, its buttons and "Adv. Ping".
void TMainWindow::showLeftPanel()
{
    refreshing_ = true;
    const TLeftPanel& p = form_.LeftPanel();
    if (targetId_->value() != form_.TargetID())
        targetId_->setValue(form_.TargetID());
    // The property remembers the state last applied, so the walk over the children runs only on a
    // change. On the first call it is unset, differs from either value, and the state is applied.
    if (left_->property("panelEnabled") != QVariant(p.enabled)) {
        left_->setProperty("panelEnabled", p.enabled);
        for (QWidget* w : left_->findChildren<QWidget*>())
            w->setEnabled(p.enabled);
    }
    autoUpdate_->setChecked(p.autoUpdateDown);
    // Each button combines its own flag with the panel's and must be set after the loop above. If
    // the panel comes on while readAllEnabled is false, the loop enables Read All and the line for
    // it below disables it again.
    autoUpdate_->setEnabled(p.enabled && p.autoUpdateEnabled);
    scan_->setText(p.scanCaption);
    scan_->setChecked(p.scanDown);
    scan_->setEnabled(p.enabled && p.scanEnabled);
    readAll_->setEnabled(p.enabled && p.readAllEnabled);
    reset_->setEnabled(p.enabled && p.resetEnabled);
    reboot_->setEnabled(p.enabled && p.rebootEnabled);
    reboot_->setVisible(p.rebootVisible);
    sysWrite_->setEnabled(p.enabled && p.sysWriteEnabled);
    sysWrite_->setVisible(p.sysWriteVisible);
    advPing_->setChecked(form_.AdvPing());
    quickScan_->setChecked(form_.QuickScan());
    refreshing_ = false;
}

// The panel's and the grid's menus, and the caption.
void TMainWindow::showMenus()
{
    refreshing_ = true; // the spin boxes' handlers stay detached
    setWindowTitle(form_.Caption());
    // A value equal to the form's is left alone, so a refresh does not rewrite a box that already
    // agrees.
    if (offsetSpin_->value() != form_.TimeOutOffset())
        offsetSpin_->setValue(form_.TimeOutOffset());
    if (delaySpin_->value() != form_.AutoUpdateDelay())
        delaySpin_->setValue(form_.AutoUpdateDelay());
    terminator_->setText(form_.TerminatorCaption());
    terminator_->setVisible(form_.TerminatorVisible());
    // Both conditions must hold; otherwise the entry stays visible, if TerminatorVisible says so,
    // but grey.
    terminator_->setEnabled(form_.TerminatorEnabled() && form_.TerminatorAvailable());
    terminator_->setChecked(form_.TerminatorChecked());
    // Any version number other than 2 shows as V1, so one of the two entries is checked whatever
    // the form holds.
    v1_->setChecked(form_.NORVAN_VER != 2);
    v2_->setChecked(form_.NORVAN_VER == 2);
    fixBaudrate_->setChecked(form_.FixBaudrate());
    // shownModels_ is the list the menu was last built from; while the form's list equals it, the
    // menu and its submenus stay as they are.
    if (shownModels_ != form_.ModelMenu()) {
        shownModels_ = form_.ModelMenu();
        // clear() removes the entries but does not delete submenus made by addMenu. They are found
        // through their actions, so this has to come before clear(); deleteLater leaves them
        // standing until control is back in the event loop.
        for (QAction* a : modelMenu_->actions())
            if (a->menu())
                a->menu()->deleteLater();
        modelMenu_->clear();
        for (const TModelMenuGroup& group : ModelMenuGroups(shownModels_, form_.NORVAN_VER)) {
            // A group without a family name puts its models straight into the Model menu; the
            // others get a submenu each.
            QMenu* menu = group.family.isEmpty() ? modelMenu_ : modelMenu_->addMenu(group.family);
            // The handler keeps its own copy of name, as the groups are gone when the loop ends.
            for (const QString& name : group.names)
                menu->addAction(name, this, [this, name] { form_.ModelMenuChosen(name); });
        }
    }
    refreshing_ = false;
}

// The top bar: port entries, speed, port button, status text.
void TMainWindow::showPort()
{
    refreshing_ = true;
    // port box: rebuilt only when the entries changed
    auto* model = static_cast<QStandardItemModel*>(portBox_->model());
    // The equal row count checked here keeps the index into PortEntries within range in the loop,
    // which stops at the first difference.
    bool same = model->rowCount() == static_cast<int>(form_.PortEntries().size());
    for (int i = 0; same && i < model->rowCount(); ++i)
        same = model->item(i, 0)->text() == form_.PortEntries()[static_cast<size_t>(i)].name
            && model->item(i, 1)->text() == form_.PortEntries()[static_cast<size_t>(i)].description;
    if (!same) {
        // removeRows keeps the two columns of the model, where clear() would drop them too.
        model->removeRows(0, model->rowCount());
        for (const TPortEntry& e : form_.PortEntries())
            model->appendRow({new QStandardItem(e.name), new QStandardItem(e.description)});
        auto* view = static_cast<QTreeView*>(portBox_->view());
        const QFontMetrics metrics(portBox_->font());
        int nameWidth = 0, descriptionWidth = 0;
        for (const TPortEntry& e : form_.PortEntries()) {
            nameWidth = std::max(nameWidth, metrics.horizontalAdvance(e.name));
            descriptionWidth = std::max(descriptionWidth, metrics.horizontalAdvance(e.description));
        }
        // A fifth is added to each text width for spacing. A name of 50 and a description of 200
        // give columns of 60 and 250, and the popup is at least 310 wide, even where the box
        // itself is narrower.
        view->setColumnWidth(0, qRound(nameWidth * 1.2));
        view->setColumnWidth(1, qRound(descriptionWidth * 1.2) + 10);
        view->setMinimumWidth(qRound(nameWidth * 1.2) + qRound(descriptionWidth * 1.2) + 10);
    }
    // Set on every pass, because rebuilding the rows loses the previous choice.
    portBox_->setCurrentIndex(form_.PortIndex());
    portBox_->setEnabled(form_.PortBoxEnabled());
    if (QStringList items; true) {
        for (int i = 0; i < speedBox_->count(); ++i)
            items << speedBox_->itemText(i);
        // Rebuilt only on a difference: clear() also empties the edit field, and the statements
        // below then have to put the speed back.
        if (items != form_.SpeedList()) {
            speedBox_->clear();
            speedBox_->addItems(form_.SpeedList());
        }
    }
    // The list highlights the speed shown; an unlisted one clears the highlight, though not while
    // it is being typed (that would clear the text).
    if (const int listed = speedBox_->findText(form_.SpeedText()); listed != speedBox_->currentIndex()
        && (listed >= 0 || !speedBox_->hasFocus()))
        speedBox_->setCurrentIndex(listed);
    // Repairs the text after a rebuilt list or a cleared highlight. The comparison matters while
    // the user types, since writing even the same text would move the cursor to the end.
    if (speedBox_->currentText() != form_.SpeedText())
        speedBox_->setEditText(form_.SpeedText());
    speedBox_->setEnabled(form_.SpeedBoxEnabled());
    portButton_->setText(form_.PortButtonCaption());
    portButton_->setChecked(form_.PortButtonDown());
    statusText_->setText(form_.StatusText());
    refreshing_ = false;
}

// The lamps, the protocol error, the status bar and the progress bar.
void TMainWindow::showStatus()
{
    // refreshing_ is not needed here: none of the widgets written below has a handler that reports
    // to the form.
    commLed_->SetColour(form_.CommLedColour());
    commLed_->setToolTip(form_.CommLedHint());
    for (int k = 0; k < 8; ++k) {
        alarm_[k]->SetColour(form_.Alarm()[k].colour);
        alarm_[k]->setVisible(form_.Alarm()[k].visible);
        alarm_[k]->setToolTip(form_.Alarm()[k].hint);
    }
    p2Error_->setText(form_.P2ErrorText());
    p2Error_->setVisible(form_.P2ErrorVisible());
    panel0_->setText(form_.StatusPanel()[0]);
    panel1_->setText(form_.StatusPanel()[1]);
    progress_->setValue(form_.Progress());
    // The label holds only the shortened text, so a new width has to start again from
    // StatusMessage; eventFilter arranges that when the label is resized.
    statusMessage_->setText(statusMessage_->fontMetrics().elidedText(form_.StatusMessage(), Qt::ElideRight, statusMessage_->width()));
    statusMessage_->setToolTip(form_.StatusMessageHint());
    // Starts from the window's palette each time, so the red goes away with the next message that
    // is no alert.
    QPalette colours = palette();
    if (form_.StatusMessageAlert())
        colours.setColor(QPalette::WindowText, QColor(160, 0, 0));
    statusMessage_->setPalette(colours);
}

void TMainWindow::refreshDeviceList()
{
    refreshing_ = true; // the selection handler stays detached while the rows change
    // clear() deletes the item this points to. A new item could get the same address and then pass
    // for the one that was pressed.
    pressedSelected_ = nullptr;
    deviceList_->clear();
    for (const TDeviceListRow& row : form_.DeviceList())
        deviceList_->addTopLevelItem(new QTreeWidgetItem({row.id, row.name, row.speed}));
    sizeDeviceListColumns();
    // An index outside the list leaves no row current. Otherwise the row is highlighted without
    // loading the device, as refreshing_ is still true.
    if (form_.DeviceListIndex() >= 0 && form_.DeviceListIndex() < deviceList_->topLevelItemCount())
        deviceList_->setCurrentItem(deviceList_->topLevelItem(form_.DeviceListIndex()));
    refreshing_ = false;
}

void TMainWindow::RestorePlacement()
{
    // an unreadable stored placement reads as missing: the window keeps its own
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // virtualGeometry spans all screens of the desktop, so a window stored on a second screen
        // is not pulled back to the first.
        KeptOnScreen placement(*this, screen->virtualGeometry());
        form_.Settings().ReadWin("FORM", "POS", placement);
    }
    // The second pass works on the whole frame and also covers a start without a stored placement,
    // where KeptOnScreen may have had nothing to correct.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect r = keepOnScreen(frameGeometry(), screen->virtualGeometry(), 5);
        move(r.topLeft());
        // resize takes the size without the frame, so the frame's share is subtracted: a frame of
        // 680 around a window of 640, cut to 600, leaves 600 - 40 = 560.
        if (r.height() != frameGeometry().height())
            resize(width(), r.height() - (frameGeometry().height() - height()));
    }
}

void TMainWindow::closeEvent(QCloseEvent* event)
{
    // A failed write is reported and the closing goes on; the event is accepted below on this path
    // too.
    try {
        virelo::WidgetPlacement placement(*this);
        form_.Settings().WriteWin("FORM", "POS", placement);
    } catch (const virelo::EIniGTWriteError& e) {
        form_.SettingsNotSaved(e);
    }
    // The chart windows end first, because FormClose shuts down the logic that their threads still
    // use.
    charts_->MainWindowClosing();
    form_.FormClose();
    event->accept();
}

bool TMainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (!speedBox_ || !deviceList_ || !left_)
        return QMainWindow::eventFilter(watched, event);
    if (watched == deviceList_->viewport() && event->type() == QEvent::Resize) {
        sizeDeviceListColumns();
    } else if (watched == statusMessage_ && event->type() == QEvent::Resize) {
        // Restarts the timer instead of calling showStatus, so a series of resize events cuts the
        // text once, to the final width.
        statusShown_.start();
    } else if (watched == speedBox_ && event->type() == QEvent::FocusOut) {
        // leaving it for another control; not its own list opening, nor another window's box
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason) {
            // The text is passed on before SpeedBoxExit for the same reason as when an entry is
            // chosen.
            form_.SetSpeedText(speedBox_->currentText());
            form_.SpeedBoxExit();
        }
    } else if (watched == deviceList_ && event->type() == QEvent::KeyPress
               && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        form_.DeviceListDeleteKey(deviceList_->currentIndex().row());
        return true;
    } else if (watched == deviceList_ && event->type() == QEvent::KeyPress
               && (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Return || static_cast<QKeyEvent*>(event)->key() == Qt::Key_Enter)) {
        // With no current row, Enter does nothing, and it is swallowed all the same.
        if (deviceList_->currentIndex().isValid())
            form_.DeviceListSelect(deviceList_->currentIndex().row());
        return true;
    } else if (watched == deviceList_->viewport()
               && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)) {
        // The event comes from the viewport, so its position is already in the coordinates itemAt
        // expects.
        QTreeWidgetItem* item = deviceList_->itemAt(static_cast<QMouseEvent*>(event)->position().toPoint());
        // a press beside the rows would take the highlight off the current device
        if (!item)
            return true;
        // The filter runs before the list handles the press. Afterwards the row would be selected
        // in any case, and a first click could not be told from one on the current device.
        if (event->type() == QEvent::MouseButtonPress)
            pressedSelected_ = item->isSelected() ? item : nullptr;
    } else if (event->type() == QEvent::MouseButtonPress && (watched == left_ || watched == centralWidget() || watched->parent() == centralWidget())) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
            dragging_ = true;
            // The cursor's offset within the frame: a press at 500,300 on a frame at 400,250 gives
            // 100,50. When the cursor reaches 520,310, the frame moves to 420,260.
            dragFrom_ = mouse->globalPosition().toPoint() - frameGeometry().topLeft();
        }
    } else if (event->type() == QEvent::MouseMove && dragging_) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // A release that went to an unwatched widget leaves dragging_ set, so the button itself is
        // tested before the window moves.
        if (mouse->buttons() & Qt::LeftButton) {
            QRect r = frameGeometry();
            r.moveTopLeft(mouse->globalPosition().toPoint() - dragFrom_);
            if (const QScreen* screen = QGuiApplication::primaryScreen())
                r = keepOnScreen(r, screen->virtualGeometry(), 10);
            // Only the position is taken over; a height that keepOnScreen reduced is not applied
            // during a drag.
            move(r.topLeft());
        }
    } else if (event->type() == QEvent::MouseButtonRelease) {
        // A release on any watched widget ends the drag, and the event still goes on to the
        // widget.
        dragging_ = false;
    }
    return QMainWindow::eventFilter(watched, event);
}

} // namespace tarvik
