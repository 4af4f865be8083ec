// tarvik_charts_bench [seconds]: an MX-28 at 1 Mbps on servo-sim, jogged through the jog
// window while its chart and the monitoring run.
//  1. the jog thread's pass period (median, 10th and 90th percentile) against its 5 ms;
//  2. the main thread's time for one chart update of five series at 200 points (the update,
//     and the update with its repaint and a synchronous paint of the chart), against the
//     10 ms period of the chart thread.
#include "charts-ui/ChartPanel.h"
#include "charts-ui/ChartWindows.h"
#include "charts-ui/JogForm.h"

#include "app/Form1.h"
#include "pty/SimProcess.h"

#include <QApplication>
#include <QChartView>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <vector>

namespace {

using namespace tarvik;
using Clock = std::chrono::steady_clock;

class QuietPlatform : public TPlatform {
public:
    TMsgResult MessageBox(const QString&, const QString&, TMsgKind, TMsgButtons) override { return TMsgResult::Ok; }
    void Sound(TSound) override {}
};

void run(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

double percentile(std::vector<double> v, double q)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[static_cast<size_t>(q * static_cast<double>(v.size() - 1))];
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    QTemporaryDir root;
    for (const char* d : {"config", "ports", "runtime"})
        QDir(root.path()).mkpath(d);
    qputenv("XDG_CONFIG_HOME", (root.path() + "/config").toUtf8());
    qputenv("VIRELO_PORTS_DIR", (root.path() + "/ports").toUtf8());
    qputenv("XDG_RUNTIME_DIR", (root.path() + "/runtime").toUtf8());
    virelo::sim::SimProcess sim;
    sim.start(SERVO_SIM_PATH, {"--device", "MX-28:1:1:1000000"});
    const QString com = QString::fromStdString(sim.line()).section(' ', 0, 0);
    sim.ready();

    QuietPlatform platform;
    TSystemPortSource ports;
    virelo::TFtdi ftdi;
    int status = 1;
    {
        TForm1 form({platform, ports, ftdi, virelo::SystemFtdiBackend(), root.path() + "/config/TARVIK.INI"});
        if (!form.FormCreate())
            return 1;
        form.FormShow();
        form.SelectPortNamed(com);
        form.SetSpeedText(QStringLiteral("1000000"));
        form.SetTimeOutOffsetMenu(5);    // as the demo sets it
        form.SetAutoUpdateDelayMenu(50); // the default
        form.PortOpen();
        if (!form.comactive()) {
            std::fprintf(stderr, "tarvik_charts_bench: port %s did not open\n", qPrintable(com));
            return 1;
        }
        form.TargetIdChanged(1);
        form.ActionReadAllExecute();
        QWidget main;
        main.setGeometry(0, 0, 560, 500);
        main.show();
        TChartWindows windows(form, &main);
        TJogForm& jog = *windows.Jog();
        jog.update(&main, true);

        // 1. The pass period with the chart and the monitoring running.
        std::mutex mutex;
        std::vector<Clock::time_point> passes;
        passes.reserve(static_cast<size_t>(seconds) * 400);
        jog.Logic.OnJogPass = [&] {
            std::lock_guard lock(mutex);
            passes.push_back(Clock::now());
        };
        jog.Logic.TrendButtonClick();
        jog.Wheel()->setSliderDown(true);
        QElapsedTimer t;
        t.start();
        int direction = 1;
        while (t.elapsed() < seconds * 1000) {
            // Back and forth across the range, so that most passes write a goal.
            jog.Wheel()->setValue(40 * direction);
            run(700);
            direction = -direction;
        }
        jog.Wheel()->setSliderDown(false);
        const uint64_t written = jog.Logic.ThreadJog ? jog.Logic.ThreadJog->Passes() : 0;
        jog.Logic.StopJog();
        jog.Logic.TrendButtonClick();
        std::vector<double> periods;
        {
            std::lock_guard lock(mutex);
            for (size_t i = 1; i < passes.size(); ++i)
                periods.push_back(std::chrono::duration<double, std::milli>(passes[i] - passes[i - 1]).count());
        }
        const double median = percentile(periods, 0.5);
        std::printf("jog passes: %zu (thread counted %llu) over %d s with the chart and monitoring running\n",
                    periods.size() + 1, static_cast<unsigned long long>(written), seconds);
        std::printf("pass period: median %.3f ms (%.1f %% off 5 ms), p10 %.3f ms, p90 %.3f ms, max %.3f ms\n", median,
                    (median - 5.0) / 5.0 * 100.0, percentile(periods, 0.1), percentile(periods, 0.9),
                    periods.empty() ? 0.0 : *std::max_element(periods.begin(), periods.end()));

        // 2. One chart update, measured on the main thread with full series.
        form.ActionAutoUpdateStartExecute(); // ChartUpdate stops its thread without it
        run(200);
        const int updates = 2000;
        for (int pass = 1; pass <= 200; ++pass)
            jog.Logic.ChartUpdate(jog.Logic.Generation(), 1);
        auto timeUpdates = [&](bool repaintEach, bool paint) {
            QElapsedTimer clock;
            clock.start();
            for (int pass = 1; pass <= updates; ++pass) {
                jog.Logic.ChartUpdate(jog.Logic.Generation(), repaintEach ? 5 : static_cast<uint64_t>(pass));
                if (paint && (repaintEach || pass % 5 == 0))
                    jog.Chart()->View()->viewport()->repaint();
            }
            return static_cast<double>(clock.nsecsElapsed()) / 1e6 / updates;
        };
        const double plain = timeUpdates(false, false);
        const double withPaint = timeUpdates(false, true);
        const double everyRepaint = timeUpdates(true, true);
        std::printf("series points: %lld each\n", static_cast<long long>(jog.Logic.Series[1].points.size()));
        std::printf("chart update, repaint every 5th (data only): %.4f ms = %.2f %% of 10 ms\n", plain, plain * 10);
        std::printf("chart update, repaint and paint every 5th:   %.4f ms = %.2f %% of 10 ms\n", withPaint, withPaint * 10);
        std::printf("chart update with repaint and paint each:    %.4f ms = %.2f %% of 10 ms\n", everyRepaint,
                    everyRepaint * 10);
        form.ActionAutoUpdateStopExecute();
        windows.MainWindowClosing();
        form.FormClose();
        status = 0;
    }
    sim.stop();
    return status;
}
