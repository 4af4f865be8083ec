// tarvik-chart-shots OUTDIR: runs servo-sim with an MX-28 and an AX-S1, jogs the servo in the
// jog window and samples the sensor in the trend window, and saves both windows as PNG files
// (tarvik-jog.png, tarvik-trend.png). Runs on any Qt platform, offscreen included.
#include "ChartWindows.h"
#include "JogForm.h"
#include "TrendForm.h"

#include "app/Form1.h"
#include "pty/SimProcess.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>

namespace {

using namespace tarvik;

// Sends messages to stderr and answers Ok at once, so that no dialog waits for a click in an
// unattended run.
class QuietPlatform : public TPlatform {
public:
    TMsgResult MessageBox(const QString& text, const QString&, TMsgKind, TMsgButtons) override
    {
        std::fprintf(stderr, "tarvik-chart-shots: %s\n", qPrintable(text));
        return TMsgResult::Ok;
    }
    void Sound(TSound) override {}
};

// Keeps the event loop turning for at least ms milliseconds, so timers, queued signals and
// repaints are handled, which a plain sleep would hold up. The short sleep keeps the loop from
// using a full core.
void run(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
}

} // namespace

// Exits with 2 on wrong usage, 1 on failure and 0 once both pictures are saved.
int main(int argc, char** argv)
{
    // A private world, entered before Qt starts: the user's settings and ports are never touched.
    QTemporaryDir root;
    for (const char* d : {"config", "ports", "runtime"})
        QDir(root.path()).mkpath(d);
    // A runtime directory is expected to be accessible to its owner alone, and Qt checks this.
    QFile::setPermissions(root.path() + "/runtime", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_CONFIG_HOME", (root.path() + "/config").toUtf8());
    qputenv("VIRELO_PORTS_DIR", (root.path() + "/ports").toUtf8());
    qputenv("XDG_RUNTIME_DIR", (root.path() + "/runtime").toUtf8());
    // Built before the argument count is tested, because QApplication removes its own options,
    // such as -platform, from argc and argv.
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: tarvik-chart-shots OUTDIR\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);

    virelo::sim::SimProcess sim;
    // The ids 1 and 100 and the speed 57143 are selected again below and must match.
    sim.start(SERVO_SIM_PATH, {"--device", "MX-28:1:1:57143", "--device", "AX-S1:1:100:57143"});
    const QString com = QString::fromStdString(sim.line()).section(' ', 0, 0);
    sim.ready();

    QuietPlatform platform;
    TSystemPortSource ports;
    virelo::TFtdi ftdi;
    // Stays at failure unless both images are written.
    int status = 1;
    {
        // Declared in an inner block so that the form is destroyed before the simulator stops,
        // while the platform, port source and ftdi objects it was given still exist.
        TForm1 form({platform, ports, ftdi, virelo::SystemFtdiBackend(), root.path() + "/config/TARVIK.INI"});
        if (!form.FormCreate())
            return 1;
        form.FormShow();
        form.SelectPortNamed(com);
        form.SetSpeedText(QStringLiteral("57143"));
        form.SetTimeOutOffsetMenu(5);
        form.PortOpen();
        QWidget main;
        main.setGeometry(0, 0, 560, 500);
        // Has to be visible, since ShowBeside does nothing next to a hidden window.
        main.show();
        TChartWindows windows(form, &main);
        if (form.comactive()) {
            form.TargetIdChanged(1);
            // Select and read come before the trigger, because a disabled action ignores
            // trigger().
            form.ActionReadAllExecute();
            windows.JogAction()->trigger();
            TJogForm& jog = *windows.Jog();
            jog.Logic.TrendButtonClick();
            // Emits sliderPressed, just as gripping the wheel with the mouse does.
            jog.Wheel()->setSliderDown(true);
            // Seven steps of 350 ms, about 2.5 seconds in all. The second 60 emits no valueChanged
            // and simply holds the speed longer.
            for (int v : {30, 60, 60, -40, -80, 0, 50}) {
                jog.Wheel()->setValue(v);
                run(350);
            }
            jog.Wheel()->setSliderDown(false);
            // Gives the chart time to record what follows the release.
            run(600);
            const bool jogSaved = jog.grab().save(out + "/tarvik-jog.png");

            // Ends the automatic update before the current device changes from the servo to the
            // sensor.
            form.ActionAutoUpdateStopExecute();
            form.TargetIdChanged(100);
            form.ActionReadAllExecute();
            windows.TrendAction()->trigger();
            TTrendForm& trend = *windows.Trend();
            trend.StartButton()->click();
            run(2500);
            const bool trendSaved = trend.grab().save(out + "/tarvik-trend.png");
            // Ends the work of both windows while the form they use is still open.
            windows.MainWindowClosing();
            status = jogSaved && trendSaved ? 0 : 1;
        } else {
            std::fprintf(stderr, "tarvik-chart-shots: the simulator's port %s did not open\n", qPrintable(com));
        }
        form.FormClose();
    }
    sim.stop();
    return status;
}
