/*
 * Draws a set of line series with a check-box legend, and lets a tool window be placed and dragged
 * by its contents. The panel creates its lines and boxes once, index by index, and Show then
 * replaces their titles and points and refits the horizontal axis. TWindowDrag works as an event
 * filter: a press records where the window was grabbed, moves reposition it through Keep, and a
 * release ends the drag. ShowBeside gives a window its starting place.
 */
#include "ChartPanel.h"

#include <QApplication>
#include <QColor>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QGridLayout>
#include <QLegend>
#include <QLineSeries>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QValueAxis>
#include <QVBoxLayout>

#include <array>

namespace tarvik {

namespace {
// Ten colours told apart at a glance, on white and from each other.
const std::array<QColor, 10> kSeriesColours = {QColor(31, 119, 180), QColor(255, 127, 14), QColor(44, 160, 44),
                                               QColor(214, 39, 40), QColor(148, 103, 189), QColor(140, 86, 75), QColor(227, 119, 194), QColor(127, 127, 127),
                                               QColor(188, 189, 34), QColor(23, 190, 207)};
} // namespace

// Entry i of lines_ and of boxes_ belong to the same series, and both vectors keep the size set
// here.
TChartPanel::TChartPanel(int seriesCount, double yMin, double yMax, QWidget* parent)
    : QWidget(parent), chart_(new QChart), axisX_(new QValueAxis), axisY_(new QValueAxis)
{
    chart_->setTitle(QStringLiteral("Trend Graph"));
    chart_->legend()->hide(); // the check boxes below are the legend
    chart_->setAnimationOptions(QChart::NoAnimation);
    chart_->setMargins(QMargins(2, 2, 2, 2));
    axisY_->setRange(yMin, yMax);
    axisY_->setLabelFormat(QStringLiteral("%d"));
    axisY_->setTickCount(5);
    axisX_->setRange(0, kChartPoints);
    axisX_->setLabelFormat(QStringLiteral("%d"));
    // Both axes must belong to the chart before a series can be attached to them in the loop
    // below.
    chart_->addAxis(axisX_, Qt::AlignBottom);
    chart_->addAxis(axisY_, Qt::AlignLeft);

    auto* legend = new QGridLayout;
    legend->setContentsMargins(4, 0, 4, 0);
    legend->setSpacing(2);
    for (int i = 0; i < seriesCount; ++i) {
        auto* line = new QLineSeries;
        // Added before its colour is set, because the chart's theme colours a series as it is
        // added.
        chart_->addSeries(line);
        // the theme's palette repeats after five colours; the trend shows seven series
        line->setColor(kSeriesColours[static_cast<size_t>(i) % kSeriesColours.size()]);
        line->attachAxis(axisX_);
        line->attachAxis(axisY_);
        lines_.push_back(line);
        auto* box = new QCheckBox(this);
        box->setChecked(true);
        QPixmap swatch(12, 12);
        // Filled from the line itself, so legend and curve cannot differ in colour.
        swatch.fill(line->color());
        box->setIcon(QIcon(swatch));
        connect(box, &QCheckBox::toggled, line, &QLineSeries::setVisible);
        boxes_.push_back(box);
        // Two columns, filled row by row: series 5 lands in row 2, column 1.
        legend->addWidget(box, i / 2, i % 2);
    }
    // The view takes ownership of the chart.
    view_ = new QChartView(chart_, this);
    view_->setRenderHint(QPainter::Antialiasing, false);
    view_->setRubberBand(QChartView::NoRubberBand);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(view_, 1);
    layout->addLayout(legend);
}

// Pairs series and lines by index up to the shorter of the two; a line without a matching series
// keeps its old points. Points must be sorted by x, since just the front and back of each series
// are read for the range.
void TChartPanel::Show(std::span<const TChartSeries> series)
{
    // If no series has points, both stay 0 and the axis returns to 0..kChartPoints. The flag keeps
    // these zeros out of the minimum: with points starting at x 50, first becomes 50, not 0.
    double first = 0, last = 0;
    bool any = false;
    for (size_t i = 0; i < series.size() && i < lines_.size(); ++i) {
        lines_[i]->setName(series[i].title);
        if (boxes_[i]->text() != series[i].title)
            boxes_[i]->setText(series[i].title);
        lines_[i]->replace(series[i].points);
        if (!series[i].points.isEmpty()) {
            first = any ? std::min(first, series[i].points.front().x()) : series[i].points.front().x();
            last = any ? std::max(last, series[i].points.back().x()) : series[i].points.back().x();
            any = true;
        }
    }
    // The window shows the last 200 points, scrolling once it is full.
    axisX_->setRange(first, std::max(first + kChartPoints, last));
}

void TWindowDrag::Watch(QWidget* w) { w->installEventFilter(this); }

// On a 1920 pixel wide screen the inner area spans x 10 to 1909, so a frame 400 wide may start at
// 1909 - 400 + 1 = 1510 at most. The inner std::max keeps clamp's upper bound from falling below
// its lower one; a frame too large for the area then sits at its left or top edge.
QPoint TWindowDrag::Keep(QRect frame, QRect screen)
{
    const QRect inner = screen.adjusted(10, 10, -10, -10);
    QPoint at = frame.topLeft();
    at.setX(std::clamp(at.x(), inner.left(), std::max(inner.left(), inner.right() - frame.width() + 1)));
    at.setY(std::clamp(at.y(), inner.top(), std::max(inner.top(), inner.bottom() - frame.height() + 1)));
    return at;
}

// Presses and releases are passed on, so the watched widget still receives them; a move during a
// drag is consumed.
bool TWindowDrag::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() == Qt::LeftButton) {
            dragging_ = true;
            // The distance from the frame's corner to the cursor. Subtracting it from later cursor
            // positions keeps the grabbed point under the cursor.
            grab_ = e->globalPosition().toPoint() - window_->frameGeometry().topLeft();
        }
        break;
    }
    case QEvent::MouseMove:
        if (dragging_) {
            auto* e = static_cast<QMouseEvent*>(event);
            QRect frame = window_->frameGeometry();
            frame.moveTopLeft(e->globalPosition().toPoint() - grab_);
            const QScreen* screen = window_->screen() ? window_->screen() : QGuiApplication::primaryScreen();
            // With no screen to measure against, the window follows the cursor without limits.
            window_->move(screen ? Keep(frame, screen->virtualGeometry()) : frame.topLeft());
            return true;
        }
        break;
    case QEvent::MouseButtonRelease:
        dragging_ = false;
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

// A window that is already open is left where the user dragged it, and nothing happens while the
// main window is null or hidden.
void ShowBeside(QWidget* window, QWidget* main)
{
    if (!main || !main->isVisible() || window->isVisible())
        return;
    const QRect frame = main->frameGeometry();
    // QRect::right is left + width - 1, so a frame at x 100 and 560 wide ends at 659 and the
    // window starts at 660.
    window->move(frame.right() + 1, frame.top());
    window->show();
}

} // namespace tarvik
