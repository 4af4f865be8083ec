// The window's size follows the screen: a resize by the user snaps to whole cells and gives the
// screen new columns and rows, a toolbar shown or hidden keeps them and refits the window, and
// Ctrl with the mouse wheel steps the font size. Files dropped on the window become the upload file.
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLayout>
#include <QMimeData>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QWheelEvent>
#include <optional>

#include "MainWindow.h"
#include "screen-widget/TMJWcrt.h"

namespace brisel {

namespace {

// The first local file of a drag, empty when it carries none.
QString FirstDroppedFile(const QMimeData* data)
{
    if (!data || !data->hasUrls())
        return {};
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile() && QFileInfo(url.toLocalFile()).isFile())
            return url.toLocalFile();
    }
    return {};
}

} // namespace

void TMainWindow::setUpWindowSize()
{
    // The panel takes whatever room the window leaves it; the screen inside keeps its exact size.
    panel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    panel_->setMinimumSize(1, 1);
    panel_->installEventFilter(this);
    fitTimer_ = new QTimer(this);
    fitTimer_->setSingleShot(true);
    fitTimer_->setInterval(1);
    connect(fitTimer_, &QTimer::timeout, this, [this] {
        FitWindowToScreen();
        UpdateSG();
    });
    // A bar shown or hidden may need its rows rewrapped even when the dock keeps its height.
    for (QToolBar* bar : toolBars_)
        connect(bar, &QToolBar::visibilityChanged, fitTimer_, [this] {
            if (form_->Shown)
                fitTimer_->start();
        });
    connect(form_->ActionFixToolbar, &QAction::toggled, fitTimer_, [this](bool fixed) {
        if (fixed)
            fitTimer_->start();
    });
    connect(screen_, &TMJWcrt::OnMouseWheel, this, [this](QWheelEvent* e) {
        const int delta = e->angleDelta().y();
        if ((e->modifiers() & Qt::ControlModifier) && delta != 0)
            form_->MJWcrt1MouseWheel(delta > 0);
    });
    setAcceptDrops(true);
}

void TMainWindow::wrapToolBars(int width)
{
    // Bars the user has unfixed stay where the user puts them.
    if (!form_->ActionFixToolbar->isChecked())
        return;
    std::vector<QToolBar*> bars;
    std::vector<int> widths;
    const int spacing = style()->pixelMetric(QStyle::PM_ToolBarItemSpacing) + 4;
    for (QToolBar* bar : toolBars_) {
        if (bar->isHidden() || toolBarArea(bar) != Qt::TopToolBarArea) {
            if (toolBarBreak(bar))
                removeToolBarBreak(bar);
            continue;
        }
        bars.push_back(bar);
        widths.push_back(bar->sizeHint().width() + spacing);
    }
    const std::vector<bool> starts = ToolbarRowStarts(widths, width);
    for (std::size_t i = 0; i < bars.size(); ++i) {
        if (toolBarBreak(bars[i]) == starts[i])
            continue;
        if (starts[i])
            insertToolBarBreak(bars[i]);
        else
            removeToolBarBreak(bars[i]);
    }
}

void TMainWindow::FitWindowToScreen()
{
    fitting_ = true;
    // Lays the bars out for the current size now, even while the window is hidden.
    auto layOut = [this] {
        if (QLayout* l = layout()) {
            l->invalidate();
            l->activate();
        }
    };
    // A maximised or full-screen window keeps the size the desktop gives it; the screen takes
    // the cells that fit instead.
    const bool sizeFixedByDesktop = windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen);
    auto fit = [&] {
        layOut();
        if (sizeFixedByDesktop)
            form_->ResizeScreen(CellsForArea(panel_->size(), screen_->CharSize()));
        else if (panel_->size() != screen_->size()) {
            // A window manager snaps the size to base + whole cells: the base must be the new
            // chrome already, or a bar grown by a few pixels costs the screen a row.
            setBaseSize(size() - panel_->size());
            resize(size() + screen_->size() - panel_->size());
        }
    };
    fit();
    // The top dock is as wide as the window: its rows are known once the width is.
    wrapToolBars(width());
    fit();
    layOut();
    fitting_ = false;
    fittedSize_ = size();
    chrome_ = size() - panel_->size();
    // Window managers that honour the hints snap an interactive resize to whole cells themselves.
    setSizeIncrement(screen_->CharSize());
    setBaseSize(chrome_);
}

void TMainWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // A position saved on another desktop layout may hang off this one; the frame is known once shown.
    if (std::exchange(keepInsideOnShow_, false))
        keepInsideWhenFramed(0, testAttribute(Qt::WA_Moved) ? std::optional(pos()) : std::nullopt);
}

void TMainWindow::keepInsideWhenFramed(int tries, std::optional<QPoint> framePos)
{
    // A window manager adds the frame some time after the window is shown, and a position set
    // before that lands on the client area: the frame, title bar and all, stood higher by its
    // own height on every start, and one kept inside too early hung off the top.
    QTimer::singleShot(tries == 0 ? 0 : 20, this, [this, tries, framePos] {
        const bool framed = frameGeometry().size() != size();
        if (!framed && tries < 25) {
            keepInsideWhenFramed(tries + 1, framePos);
            return;
        }
        if (framePos && pos() != *framePos)
            move(*framePos);
        KeepInside(*this, 5);
    });
}

void TMainWindow::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    if (fitting_ || !form_->Shown || size() == fittedSize_)
        return;
    // The bars keep their rows until the window is fitted again, so the screen gets what they
    // leave; below the bars' own least size too, where the layout gives no true panel size.
    if (form_->ResizeScreen(CellsForArea(size() - chrome_, screen_->CharSize())))
        UpdateSG();
    fitTimer_->start();
}

bool TMainWindow::eventFilter(QObject* watched, QEvent* event)
{
    // The panel changed size while the window kept its own: the toolbar dock grew or shrank.
    if (watched == panel_ && event->type() == QEvent::Resize && !fitting_ && form_->Shown && size() == fittedSize_
        && panel_->size() != screen_->size())
        fitTimer_->start();
    return QMainWindow::eventFilter(watched, event);
}

void TMainWindow::dragEnterEvent(QDragEnterEvent* event)
{
    if (!FirstDroppedFile(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void TMainWindow::dropEvent(QDropEvent* event)
{
    const QString file = FirstDroppedFile(event->mimeData());
    if (file.isEmpty())
        return;
    form_->FilesDropped({file});
    event->acceptProposedAction();
}

} // namespace brisel
