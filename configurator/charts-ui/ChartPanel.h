#pragma once
// The chart both tool windows show: a titled line chart with a fixed vertical axis, no zoom or
// panning, and a legend of check boxes that show and hide the series.
#include "charts/ChartSeries.h"

#include <QWidget>

#include <span>

class QChart;
class QChartView;
class QCheckBox;
class QLineSeries;
class QValueAxis;

namespace tarvik {

class TChartPanel : public QWidget {
    Q_OBJECT
public:
    TChartPanel(int seriesCount, double yMin, double yMax, QWidget* parent = nullptr);

    // Copies the logic's series (titles and points) into the chart.
    void Show(std::span<const TChartSeries> series);
    QChart* Chart() const { return chart_; }
    QChartView* View() const { return view_; }
    QValueAxis* AxisY() const { return axisY_; }
    QLineSeries* Line(int i) const { return lines_[static_cast<size_t>(i)]; }
    QCheckBox* LegendBox(int i) const { return boxes_[static_cast<size_t>(i)]; }

private:
    QChart* chart_;
    QChartView* view_;
    QValueAxis* axisX_;
    QValueAxis* axisY_;
    std::vector<QLineSeries*> lines_;
    std::vector<QCheckBox*> boxes_;
};

// Left-button drags on a watched widget move its window, which stays at least 10 pixels
// inside the virtual screen.
class TWindowDrag : public QObject {
public:
    explicit TWindowDrag(QWidget* window)
        : QObject(window), window_(window) {}
    void Watch(QWidget* w);
    // Where a window of this frame may go: its rectangle kept 10 pixels inside `screen`.
    static QPoint Keep(QRect frame, QRect screen);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* window_;
    QPoint grab_;
    bool dragging_ = false;
};

// Shows `window` beside `main` (left edge at its right edge, same top) unless already visible.
void ShowBeside(QWidget* window, QWidget* main);

} // namespace tarvik
