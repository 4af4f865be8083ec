#pragma once
// The trend window ("AX-S1") as logic: the sensor module's seven readings over time, sampled
// from the image the main window's monitoring keeps fresh.
#include "ChartSeries.h"
#include "ChartThreads.h"

#include <QObject>
#include <QString>

#include <array>
#include <cstdint>

namespace tarvik {

class TForm1;

class TTrendWindow : public QObject {
    Q_OBJECT
public:
    explicit TTrendWindow(TForm1& form, QObject* parent = nullptr);
    ~TTrendWindow() override;

    // The current device is an AX-S1.
    bool CurrentIsSensor() const;

    void StartButtonClick();
    // One point per series; `generation` names the thread that queued it (Generation()).
    void ChartUpdate(uint64_t generation);
    uint64_t Generation() const { return generation_; }
    void Hide();
    void Close();
    void StopThread();

    int32_t xaxis = 0;
    TThreadTrend* ThreadTrend = nullptr;
    QString ButtonCaption = QStringLiteral("Start");
    std::array<TChartSeries, 7> Series;
    int StartPauseMs = 100;

signals:
    void Changed();
    void Repaint();

private:
    void startThread();

    TForm1& form_;
    uint64_t generation_ = 0;
};

} // namespace tarvik
