#pragma once
// A chart line as the window logic keeps it: its title and its last points. The widgets copy
// the points into the chart when the logic asks for a repaint.
#include <QList>
#include <QPointF>
#include <QString>

namespace tarvik {

constexpr int kChartPoints = 200;

struct TChartSeries {
    QString title;
    QList<QPointF> points;
};

} // namespace tarvik
