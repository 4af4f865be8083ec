/*
 * Plots seven sensor readings over time, sampled from the control table image held by the form. A
 * start launches a thread whose update step calls ChartUpdate, which adds a point to every series.
 * The run ends through the button, Hide, Close, a change to another model or the end of
 * monitoring. Starting a thread and stopping one both raise generation_, so updates queued under
 * an older number are discarded.
 */
#include "TrendWindow.h"

#include "app/Form1.h"
#include "JogRules.h"

#include <QPointer>
#include <QThread>

namespace tarvik {

namespace {
constexpr uint16_t kAxS1Model = 13;
}

TTrendWindow::TTrendWindow(TForm1& form, QObject* parent)
    : QObject(parent), form_(form)
{
    const char* titles[] = {"IR Left Fire Data", "IR Center Fire Data", "IR Right Fire Data", "Light Left Data",
                            "Light Center Data", "Light Right Data", "Sound Data"};
    for (size_t i = 0; i < Series.size(); ++i)
        Series[i].title = QString::fromLatin1(titles[i]);
}

TTrendWindow::~TTrendWindow() { Close(); }

bool TTrendWindow::CurrentIsSensor() const
{
    return form_.NORVAN_VER == 1 && form_.CurrentDevice.DeviceInfo.modelno == kAxS1Model;
}

void TTrendWindow::StopThread()
{
    if (!ThreadTrend)
        return;
    // Taken first: the wait runs queued updates, which then belong to no thread.
    TThreadTrend* thread = std::exchange(ThreadTrend, nullptr);
    // Retires what this thread has already queued: ChartUpdate compares numbers and returns on a
    // mismatch.
    ++generation_;
    thread->Terminate();
    thread->WaitFor();
    delete thread;
}

void TTrendWindow::startThread()
{
    // Monitoring is requested before the thread exists, because ChartUpdate ends the run once
    // Monitoring() is false.
    form_.ActionAutoUpdateStartExecute();
    const uint64_t generation = ++generation_;
    // Becomes null when the window is destroyed, so a late update does nothing.
    QPointer<TTrendWindow> self(this);
    TThreadTrend::Steps work;
    work.update = [self, generation](uint64_t) {
        if (self)
            self->ChartUpdate(generation);
    };
    ThreadTrend = new TThreadTrend(form_.Steps, std::move(work), false, 0);
    ThreadTrend->Start();
    QThread::msleep(static_cast<unsigned long>(StartPauseMs));
}

void TTrendWindow::StartButtonClick()
{
    if (ButtonCaption == QLatin1String("Start") && ThreadTrend && ThreadTrend->Finished())
        StopThread();
    // another model's bytes at the sensor's addresses are no readings
    if (form_.comactive() && form_.DoEdit && CurrentIsSensor()) {
        if (!ThreadTrend) {
            startThread();
        } else if (ThreadTrend->Finished()) {
            StopThread();
            startThread();
        } else {
            StopThread();
        }
    } else {
        StopThread();
    }
    // The caption follows the thread pointer, so a refused start shows Start again.
    ButtonCaption = ThreadTrend ? QStringLiteral("Stop") : QStringLiteral("Start");
    emit Changed();
}

void TTrendWindow::ChartUpdate(uint64_t generation)
{
    if (generation != generation_)
        return; // queued by a thread that has been stopped since
    if (!CurrentIsSensor()) {
        // another device was chosen meanwhile
        StopThread();
        ButtonCaption = QStringLiteral("Start");
        emit Changed();
        return;
    }
    const std::array<double, 7> sample = SensorSample(form_.CurrentDevice.CtrlTable);
    for (size_t i = 0; i < Series.size(); ++i)
        Series[i].points.append(QPointF(xaxis, sample[i]));
    // The series grow in step, so the first one's size speaks for the others.
    if (Series[0].points.size() > kChartPoints)
        for (TChartSeries& s : Series)
            DropOldestPoint(s.points);
    emit Repaint();
    ++xaxis;
    // Checked after appending, so the last sample is still plotted.
    if (!form_.Monitoring()) {
        StopThread();
        ButtonCaption = QStringLiteral("Start");
        emit Changed();
    }
}

void TTrendWindow::Hide()
{
    StopThread();
    for (TChartSeries& s : Series)
        s.points.clear();
    xaxis = 0;
    ButtonCaption = QStringLiteral("Start");
    emit Repaint();
    emit Changed();
}

void TTrendWindow::Close() { StopThread(); }

} // namespace tarvik
