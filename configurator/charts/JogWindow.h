#pragma once
// The jog window ("Servo") as logic: the wheel that moves the current servo's goal, and the
// chart of its goal and present values. It works on the main window's current device.
#include "ChartSeries.h"
#include "ChartThreads.h"
#include "JogRules.h"

#include <QObject>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>

namespace tarvik {

class TForm1;

class TJogWindow : public QObject {
    Q_OBJECT
public:
    explicit TJogWindow(TForm1& form, QObject* parent = nullptr);
    ~TJogWindow() override;

    // The window's reading of the current device.
    TJogMode CurrentJogMode() const;
    TJogRanges Ranges() const;
    // The current device can be jogged: the port is open and it has a jog mode with a goal item.
    bool CanJog() const;
    bool ChartsCurrentDevice() const; // a servo or board whose values the chart knows

    // ---- the wheel (main thread)
    void WheelMouseDown();
    void WheelMouseUp();
    void WheelChange(double value);

    // ---- the chart
    void TrendButtonClick();
    // One chart point; `generation` names the thread that queued it (Generation()).
    void ChartUpdate(uint64_t generation, uint64_t pass);
    uint64_t Generation() const { return trendGeneration_; }

    // ---- showing and hiding
    void Hide();  // the window was hidden, or the main window asks it to hide
    void Close(); // the window was closed
    void StopJog();
    void StopTrend();

    // ---- state (main thread)
    int32_t nowpos = 0; // the goals last read by the wheel, decoded (negative where signed)
    int32_t nowsp = 0;
    int32_t nowtrq = 0;
    double jogvalue = 0;
    bool wmd = false;
    int32_t xaxis = 0;
    TThreadJog* ThreadJog = nullptr;
    TThreadTrend* ThreadTrend = nullptr;
    QString JogLabel = QStringLiteral("Jog:");
    QString TrendButtonCaption = QStringLiteral("Start");
    // Goal, present position, speed, load, current.
    std::array<TChartSeries, 5> Series;
    uint64_t RepaintCount = 0;
    // The window's wait after starting the chart thread; replaceable for the benchmark.
    int StartPauseMs = 100;
    // Given to every jog thread this window starts (the benchmark times the passes).
    std::function<void()> OnJogPass;

signals:
    void Changed();     // label, button caption or series titles
    void Repaint();     // the chart's points changed; draw them
    void WheelToZero(); // the wheel springs back to its rest

private:
    TJogInputs passInputs(int32_t positionGoal, int32_t speedGoal, int32_t torqueGoal);
    bool readGoal(const TJogItem& item, int32_t& value);
    void startTrend();
    void clearSeries();

    TForm1& form_;
    uint64_t trendGeneration_ = 0;
};

// "Jog:[p]" and its kin: the label's prefix for a mode.
QString JogLabelPrefix(TJogMode mode);
// The first series' title for a mode.
QString GoalSeriesTitle(TJogMode mode);

} // namespace tarvik
