/*
 * Shows bus packets in a tool window with pause, clear and save buttons, two filters, a table and
 * a line of counts. The shared state is monitor_: the controls act on it, the model presents it to
 * the table, and its CountsChanged signal refreshes the counts. Recording is tied to visibility,
 * since showing the window starts the monitor and hiding it stops it. AddPacketMonitor creates the
 * window and connects it to a menu entry.
 */
#include "MonitorForm.h"
#include "MonitorModel.h"
#include "monitor/MonitorText.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace tarvik {

TMonitorForm::TMonitorForm(TBusLibrary& bus, QWidget* mainWindow, size_t capacity)
    : QWidget(mainWindow, Qt::Tool), main_(mainWindow), monitor_(bus, capacity)
{
    setObjectName(QStringLiteral("MonitorForm"));
    setWindowTitle(QStringLiteral("Packet Monitor"));
    pause_ = new QPushButton(QStringLiteral("Pause"), this);
    pause_->setObjectName(QStringLiteral("MonitorPause"));
    pause_->setCheckable(true);
    clear_ = new QPushButton(QStringLiteral("Clear"), this);
    clear_->setObjectName(QStringLiteral("MonitorClear"));
    save_ = new QPushButton(QStringLiteral("Save"), this);
    save_->setObjectName(QStringLiteral("MonitorSave"));
    id_ = new QSpinBox(this);
    id_->setObjectName(QStringLiteral("MonitorIdFilter"));
    // The spin box shows its special text at the minimum, so -1 has to stay the lowest value for
    // All to appear. applyFilter() treats a negative value as no ID filter.
    id_->setRange(-1, 253);
    id_->setValue(-1);
    id_->setSpecialValueText(QStringLiteral("All"));
    instruction_ = new QComboBox(this);
    instruction_->setObjectName(QStringLiteral("MonitorInstructionFilter"));
    // Instruction codes are unsigned bytes, so -1 cannot collide with one of them.
    instruction_->addItem(QStringLiteral("All"), -1);
    for (uint8_t code : NamedInstructions())
        instruction_->addItem(QString::fromStdString(InstructionName(code)), code);

    auto* bar = new QHBoxLayout;
    bar->addWidget(pause_);
    bar->addWidget(clear_);
    bar->addWidget(save_);
    bar->addSpacing(12);
    bar->addWidget(new QLabel(QStringLiteral("ID"), this));
    bar->addWidget(id_);
    bar->addWidget(new QLabel(QStringLiteral("Instruction"), this));
    bar->addWidget(instruction_);
    bar->addStretch(1);

    model_ = new TMonitorModel(monitor_, this);
    table_ = new QTableView(this);
    table_->setObjectName(QStringLiteral("MonitorTable"));
    table_->setModel(model_);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setWordWrap(false);
    table_->verticalHeader()->hide();
    table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 4);
    table_->horizontalHeader()->setStretchLastSection(true);
    const int digit = table_->fontMetrics().horizontalAdvance(QLatin1Char('0'));
    // Widths in digits, in the model's column order. A column of 9 with digits 7 pixels wide
    // becomes 9 x 7 + 12 = 75 pixels.
    const int widths[] = {9, 3, 7, 3, 10, 12, 6, 6, 30, 7, 8};
    for (int c = 0; c < static_cast<int>(std::size(widths)); ++c)
        table_->setColumnWidth(c, widths[c] * digit + 12);
    // Parameters go last but one: the reply time stays in sight.
    table_->horizontalHeader()->moveSection(static_cast<int>(TMonitorColumn::Params), static_cast<int>(TMonitorColumn::Reply));
    counts_ = new QLabel(this);
    counts_->setObjectName(QStringLiteral("MonitorCounts"));

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(table_, 1);
    layout->addWidget(counts_);
    resize(1000, 420);

    connect(pause_, &QPushButton::toggled, this, [this](bool on) { monitor_.SetPaused(on); });
    connect(clear_, &QPushButton::clicked, this, [this] { monitor_.Clear(); });
    connect(save_, &QPushButton::clicked, this, &TMonitorForm::save);
    // The filters are connected after their initial values are set, so filling them does not run
    // applyFilter() during construction.
    connect(id_, &QSpinBox::valueChanged, this, &TMonitorForm::applyFilter);
    connect(instruction_, &QComboBox::currentIndexChanged, this, &TMonitorForm::applyFilter);
    connect(&monitor_, &TPacketMonitor::CountsChanged, this, &TMonitorForm::showCounts);
    // New rows keep the view at the bottom while it is there; scrolled up, it stays put.
    connect(table_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        // Rows added below raise the maximum without moving the value, so follow_ keeps its state
        // until the rowsInserted handler reads it.
        follow_ = value == table_->verticalScrollBar()->maximum();
    });
    connect(model_, &QAbstractItemModel::rowsInserted, this, [this] {
        if (follow_)
            table_->scrollToBottom();
    });
    // Held as a replaceable callable, so the dialog can be swapped out. An empty result means that
    // the user cancelled.
    AskSaveFile = [](QWidget* parent) {
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        return QFileDialog::getSaveFileName(parent, QStringLiteral("Save"), folder + QStringLiteral("/packets.csv"),
                                            QStringLiteral("CSV files (*.csv);;All files (*)"));
    };
    if (main_)
        main_->installEventFilter(this);
    showCounts();
}

// The tap goes before the monitor it feeds.
TMonitorForm::~TMonitorForm() { monitor_.Stop(); }

void TMonitorForm::ShowBeside()
{
    // Below the main window (the chart windows open to its right), inside the screen.
    if (!isVisible() && main_ && main_->isVisible()) {
        const QRect frame = main_->frameGeometry();
        QPoint at(frame.left(), frame.bottom() + 1);
        if (const QScreen* screen = main_->screen()) {
            const QRect room = screen->availableGeometry();
            // Not shown yet, this window has no frame to measure: the main window's is the likely one.
            const QSize outer = size() + (frame.size() - main_->size());
            // std::clamp needs an upper bound that is not below the lower one, which the inner max
            // ensures for a window wider than the screen. With a screen from 0 to 799 and a width
            // of 1016, the bound would be -216. It becomes 0, and the window starts at the left
            // edge.
            at.setX(std::clamp(at.x(), room.left(), std::max(room.left(), room.right() + 1 - outer.width())));
            at.setY(std::clamp(at.y(), room.top(), std::max(room.top(), room.bottom() + 1 - outer.height())));
        }
        move(at);
    }
    show();
    raise();
    activateWindow();
}

void TMonitorForm::showEvent(QShowEvent* event)
{
    // Started before the counts are shown, because their text depends on Started() and
    // TapAvailable().
    monitor_.Start();
    showCounts();
    QWidget::showEvent(event);
}

void TMonitorForm::hideEvent(QHideEvent* event)
{
    monitor_.Stop();
    QWidget::hideEvent(event);
}

// Hides this window when the main one is asked to close, which also stops the recording through
// hideEvent(). The event is passed on, so the main window still handles its own closing.
bool TMonitorForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == main_ && event->type() == QEvent::Close && isVisible())
        hide();
    return QWidget::eventFilter(watched, event);
}

void TMonitorForm::applyFilter()
{
    // Starts from an empty filter, so a control set to All leaves its field unset.
    TMonitorFilter filter;
    if (id_->value() >= 0)
        filter.id = id_->value();
    const int code = instruction_->currentData().toInt();
    if (code >= 0)
        filter.instruction = static_cast<uint8_t>(code);
    monitor_.SetFilter(filter);
    // Set after the filter, because a scroll bar movement caused by the changed rows would
    // overwrite follow_.
    follow_ = true;
    table_->scrollToBottom();
}

void TMonitorForm::save()
{
    // What is shown is what is saved: the rows as they stand when the user asked.
    monitor_.Poll();
    const QString path = AskSaveFile(this);
    if (path.isEmpty())
        return;
    // SaveCsv returns a message on failure and an empty optional on success.
    if (const auto error = monitor_.SaveCsv(path))
        QMessageBox::warning(this, windowTitle(), *error);
}

// Builds the text in parts that appear when they apply, for example "40 rows of 100, 5 oldest
// dropped (at most 100 are kept)".
void TMonitorForm::showCounts()
{
    const TMonitorStore& store = monitor_.Store();
    QString text = QStringLiteral("%1 rows").arg(store.VisibleCount());
    if (store.VisibleCount() != store.Count())
        text += QStringLiteral(" of %1").arg(store.Count());
    if (store.Dropped() > 0)
        text += QStringLiteral(", %1 oldest dropped (at most %2 are kept)").arg(store.Dropped()).arg(store.Capacity());
    if (monitor_.Paused())
        text += QStringLiteral("; paused, %1 packets not recorded").arg(monitor_.NotRecorded());
    // Comes last because it replaces the whole text: without a tap the counts would say nothing.
    // Before the monitor has started, the ordinary counts are shown.
    if (monitor_.Started() && !monitor_.TapAvailable())
        text = QStringLiteral("This bus library reports no packets (it has no packet tap): nothing to show.");
    counts_->setText(text);
}

// Adds the menu entry and creates the window hidden. The main window owns the form as its parent,
// and the menu owns the action. With a null main window there is no parent, and the caller has to
// delete the form.
TMonitorForm* AddPacketMonitor(QMenu* menu, TBusLibrary& bus, QWidget* mainWindow)
{
    auto* form = new TMonitorForm(bus, mainWindow);
    QAction* action = menu->addAction(QStringLiteral("Packet Monitor..."));
    action->setObjectName(QStringLiteral("ActionShowMonitor"));
    QObject::connect(action, &QAction::triggered, form, &TMonitorForm::ShowBeside);
    return form;
}

} // namespace tarvik
