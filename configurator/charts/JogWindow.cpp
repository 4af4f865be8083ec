#include "JogWindow.h"

#include "app/Form1.h"

#include <QPointer>
#include <QThread>

namespace tarvik {

QString JogLabelPrefix(TJogMode mode)
{
    switch (mode) {
    case jmPosition: return QStringLiteral("Jog:[p]");
    case jmSpeed: return QStringLiteral("Jog:[s]");
    case jmMultiTurn: return QStringLiteral("Jog:[m]");
    case jmTorque: return QStringLiteral("Jog:[t]");
    case jmNone:
    case jmExtended: break;
    }
    return QStringLiteral("Jog:");
}

QString GoalSeriesTitle(TJogMode mode)
{
    switch (mode) {
    case jmSpeed: return QStringLiteral("Goal Speed");
    case jmTorque: return QStringLiteral("Goal Torque");
    default: return QStringLiteral("Goal Position");
    }
}

TJogWindow::TJogWindow(TForm1& form, QObject* parent)
    : QObject(parent), form_(form)
{
    const char* titles[] = {"Goal Position", "Present Position", "Present Speed", "Present Load", "Present Current"};
    for (size_t i = 0; i < Series.size(); ++i)
        Series[i].title = QString::fromLatin1(titles[i]);
}

TJogWindow::~TJogWindow() { Close(); }

// Worked out afresh from the control table on every call, so a mode change is followed as soon as
// the table shows it.
TJogMode TJogWindow::CurrentJogMode() const
{
    const TCurrentDevice& d = form_.CurrentDevice;
    return JogMode(form_.NORVAN_VER, d.DeviceInfo.modelno, d.CtrlTable);
}

TJogRanges TJogWindow::Ranges() const { return JogRangesOf(form_.CurrentDevice.DeviceInfo); }

bool TJogWindow::CanJog() const
{
    return form_.comactive()
        && JogGoalItem(CurrentJogMode(), form_.NORVAN_VER, form_.CurrentDevice.DeviceInfo.modelno).has_value();
}

bool TJogWindow::ChartsCurrentDevice() const
{
    return JogGroup(form_.NORVAN_VER, form_.CurrentDevice.DeviceInfo.modelno) != TJogGroup::None;
}

void TJogWindow::WheelMouseDown() { wmd = true; }

// Zeroing jogvalue stops the goal from moving, but the jog thread keeps running and is used again
// at the next press.
void TJogWindow::WheelMouseUp()
{
    wmd = false;
    jogvalue = 0;
    emit WheelToZero();
}

bool TJogWindow::readGoal(const TJogItem& item, int32_t& value)
{
    const auto id = static_cast<uint8_t>(form_.TargetID());
    uint16_t err = 0;
    uint32_t raw = 0;
    bool ok = false;
    if (item.width == 4) {
        ok = form_.Bus.ReadLongData(form_.devid, id, item.address, &raw, &err) != 0;
    } else if (form_.Bus.ReadWordData) {
        uint16_t word = 0;
        ok = form_.Bus.ReadWordData(form_.devid, id, item.address, &word, &err) != 0;
        raw = word;
    }
    if (ok)
        value = DecodeGoal(item, raw);
    return ok;
}

void TJogWindow::WheelChange(double value)
{
    if (!form_.comactive() || !form_.DoEdit || !wmd) {
        jogvalue = 0;
        return;
    }
    const TJogMode mode = CurrentJogMode();
    const auto item = JogGoalItem(mode, form_.NORVAN_VER, form_.CurrentDevice.DeviceInfo.modelno);
    if (!item)
        return;
    Series[0].title = GoalSeriesTitle(mode);
    int32_t goal = 0;
    if (!readGoal(*item, goal)) {
        emit Changed();
        return;
    }
    (mode == jmSpeed ? nowsp : mode == jmTorque ? nowtrq
                                                : nowpos) = goal;
    JogLabel = JogLabelPrefix(mode) + QString::number(goal);
    jogvalue = value;
    if (ThreadJog && ThreadJog->Finished()) {
        ThreadJog->WaitFor();
        delete ThreadJog;
        ThreadJog = nullptr;
    }
    if (!ThreadJog) {
        ThreadJog = new TThreadJog(form_, nowpos, nowsp, nowtrq,
                                   [this](int32_t p, int32_t s, int32_t t) { return passInputs(p, s, t); });
        ThreadJog->OnPass = OnJogPass;
        ThreadJog->Start();
    }
    emit Changed();
}

TJogInputs TJogWindow::passInputs(int32_t positionGoal, int32_t speedGoal, int32_t torqueGoal)
{
    TJogInputs in;
    in.id = static_cast<uint8_t>(form_.TargetID());
    in.portOpen = form_.comactive();
    in.jogvalue = jogvalue;
    in.nowpos = nowpos;
    in.nowsp = nowsp;
    in.nowtrq = nowtrq;
    in.mode = CurrentJogMode();
    in.item = JogGoalItem(in.mode, form_.NORVAN_VER, form_.CurrentDevice.DeviceInfo.modelno);
    in.ranges = Ranges();
    in.wmd = wmd;
    in.editAllowed = form_.DoEdit;
    if (in.item) {
        const int32_t goal = in.mode == jmSpeed ? speedGoal : in.mode == jmTorque ? torqueGoal
                                                                                  : positionGoal;
        const QString text = JogLabelPrefix(in.mode) + QString::number(goal);
        if (text != JogLabel) {
            JogLabel = text;
            emit Changed();
        }
    }
    return in;
}

void TJogWindow::StopJog()
{
    if (!ThreadJog)
        return;
    // The member is emptied before the wait, so code that runs during it finds no jog thread.
    TThreadJog* thread = std::exchange(ThreadJog, nullptr);
    thread->Terminate();
    thread->WaitFor();
    delete thread;
}

void TJogWindow::StopTrend()
{
    if (!ThreadTrend)
        return;
    // Taken first: the wait runs queued updates, which then belong to no thread.
    TThreadTrend* thread = std::exchange(ThreadTrend, nullptr);
    // Makes updates still in the queue stale; ChartUpdate compares this number and drops them.
    ++trendGeneration_;
    thread->Terminate();
    thread->WaitFor();
    delete thread;
}

void TJogWindow::startTrend()
{
    // Auto update has to run first: ChartUpdate stops the trend as soon as it finds no auto-update
    // thread.
    form_.ActionAutoUpdateStartExecute();
    const uint64_t generation = ++trendGeneration_;
    // The queued steps may run after the window is destroyed; the QPointer is null by then and
    // they do nothing.
    QPointer<TJogWindow> self(this);
    TThreadTrend::Steps work;
    work.update = [self, generation](uint64_t pass) {
        if (self)
            self->ChartUpdate(generation, pass);
    };
    // The closing repaint does not check the generation, so points added since the last repaint
    // are drawn even though the trend was stopped. It follows a 100 ms pause, which StopTrend
    // waits out as well.
    work.end = [self] {
        if (self)
            emit self->Repaint();
    };
    ThreadTrend = new TThreadTrend(form_.Steps, std::move(work), true, 100);
    ThreadTrend->Start();
    QThread::msleep(static_cast<unsigned long>(StartPauseMs));
}

void TJogWindow::TrendButtonClick()
{
    if (TrendButtonCaption == QLatin1String("Start") && ThreadTrend && ThreadTrend->Finished())
        StopTrend();
    if (form_.comactive() && form_.DoEdit && ChartsCurrentDevice()) {
        if (!ThreadTrend) {
            startTrend();
        } else if (ThreadTrend->Finished()) {
            StopTrend();
            startTrend();
        } else {
            StopTrend();
        }
    } else {
        StopTrend();
    }
    TrendButtonCaption = ThreadTrend ? QStringLiteral("Stop") : QStringLiteral("Start");
    emit Changed();
}

void TJogWindow::ChartUpdate(uint64_t generation, uint64_t pass)
{
    if (generation != trendGeneration_)
        return; // queued by a thread that has been stopped since
    if (!ChartsCurrentDevice()) {
        // another device was chosen meanwhile: its bytes are none of these values
        StopTrend();
        TrendButtonCaption = QStringLiteral("Start");
        emit Changed();
        return;
    }
    const TCurrentDevice& d = form_.CurrentDevice;
    const TJogMode mode = CurrentJogMode();
    const TJogSample s = JogSample(form_.NORVAN_VER, d.DeviceInfo.modelno, mode, d.CtrlTable, Ranges());
    auto add = [this](size_t series, double y) {
        QList<QPointF>& points = Series[series].points;
        points.append(QPointF(xaxis, y));
        if (points.size() > kChartPoints)
            DropOldestPoint(points);
    };
    switch (mode) {
    case jmPosition:
    case jmMultiTurn: add(0, s.positionGoal); break;
    case jmSpeed: add(0, s.speedGoal); break;
    case jmTorque: add(0, s.torqueGoal); break;
    case jmNone:
    case jmExtended: break;
    }
    add(1, s.position);
    add(2, s.speed);
    add(3, s.load);
    add(4, s.current);
    ++xaxis;
    if (pass % 5 == 0) {
        ++RepaintCount;
        emit Repaint();
    }
    if (!form_.Monitoring()) {
        StopTrend();
        TrendButtonCaption = QStringLiteral("Start");
        emit Changed();
    }
}

void TJogWindow::clearSeries()
{
    for (TChartSeries& s : Series)
        s.points.clear();
    xaxis = 0;
    emit Repaint();
}

// Both threads are stopped before the state is reset; otherwise a late pass could change the label
// again or add points after clearSeries.
void TJogWindow::Hide()
{
    StopJog();
    StopTrend();
    wmd = false;
    jogvalue = 0;
    JogLabel = QStringLiteral("Jog:");
    Series[0].title = QStringLiteral("Goal Position");
    TrendButtonCaption = QStringLiteral("Start");
    clearSeries();
    emit Changed();
}

void TJogWindow::Close()
{
    StopJog();
    StopTrend();
}

} // namespace tarvik
