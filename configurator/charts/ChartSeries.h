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

// Drops the oldest point. A list shortened at its front keeps that room, so it is given back
// now and then instead of growing with every point ever added.
inline void DropOldestPoint(QList<QPointF>& points)
{
    points.removeFirst();
    if (points.capacity() > 4 * kChartPoints)
        points.squeeze();
}

} // namespace tarvik
