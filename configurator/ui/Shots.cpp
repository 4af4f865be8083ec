// tarvik-shots SERVO_SIM OUTDIR: pictures of the main window on a simulated bus (scanned device
// list, a decoded table, monitoring running, the packet monitor, a quick scan), taken by the program itself.
#include "MainWindow.h"
#include "monitor-ui/MonitorForm.h"
#include "WidgetPlatform.h"

#include "app/Form1.h"
#include "ftdi/Ftdi.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>

using namespace tarvik;

namespace {

// Keeps the run unattended: every box is answered No at once, whatever buttons it offers, and its
// text goes to stderr instead of blocking on a user.
class AutoPlatform : public TWidgetPlatform {
public:
    TMsgResult MessageBox(const QString& text, const QString&, TMsgKind, TMsgButtons) override
    {
        std::fprintf(stderr, "tarvik-shots: box \"%s\"\n", text.toLocal8Bit().constData());
        return TMsgResult::No;
    }
    void Sound(TSound) override {}
};

// Polls until done() holds or ms have passed, running the event loop between checks so that the
// form can progress. done() is called once more at the end, so it must bear repeated calls. A
// condition that is always false makes this a plain pause with events still handled.
bool waitFor(const std::function<bool()>& done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return done();
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir world;
    for (const char* d : {"config", "ports", "runtime"})
        QDir(world.path()).mkpath(d);
    // Qt and the port-sharing channel want a runtime folder only its owner can enter.
    QFile::setPermissions(world.path() + "/runtime", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_CONFIG_HOME", (world.path() + "/config").toUtf8());
    qputenv("VIRELO_PORTS_DIR", (world.path() + "/ports").toUtf8());
    qputenv("XDG_RUNTIME_DIR", (world.path() + "/runtime").toUtf8());
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: tarvik-shots SERVO_SIM OUTDIR\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[2]);
    QDir().mkpath(out);
    QProcess sim;
    sim.start(QString::fromLocal8Bit(argv[1]), {"--device", "AX-12:1:1:57143", "--device", "MX-28:1:3:57143", "--device", "AX-S1:1:100:57143", "--device", "XM430-W350:2:1:57600", "--device", "AX-12:1:7:1000000"});
    if (!sim.waitForReadyRead(10000)) {
        std::fprintf(stderr, "tarvik-shots: servo-sim did not start\n");
        return 1;
    }
    const QString com = QString::fromUtf8(sim.readLine()).section(' ', 0, 0);

    AutoPlatform platform;
    TSystemPortSource ports;
    virelo::TFtdi ftdi;
    TForm1 form({platform, ports, ftdi, virelo::SystemFtdiBackend(), {}});
    if (!form.FormCreate())
        return 1;
    TMainWindow window(form);
    platform.SetOwner(&window);
    form.FormShow();
    window.show();
    auto grab = [&](const char* name) {
        QApplication::processEvents();
        window.grab().save(out + "/" + name);
        std::printf("%s/%s\n", out.toLocal8Bit().constData(), name);
    };
    form.RefreshPortList();
    form.SelectPortNamed(com);
    form.SetSpeedText("57143");
    form.SetTimeOutOffsetMenu(20);
    form.PortOpen();
    if (!form.comactive())
        return 1;
    form.ScanToggleClicked(true);
    waitFor([&] { return form.DeviceList().size() >= 3; }, 60000);
    waitFor([&] { return false; }, 300);
    grab("tarvik-scan.png");
    form.ScanToggleClicked(false);
    form.DeviceListSelect(1); // the MX-28
    waitFor([&] { return !form.ReadingAll(); }, 10000);
    grab("tarvik-table.png");
    form.SetAutoUpdateDelayMenu(20);
    form.AutoUpdateToggleClicked(true);
    waitFor([&] { return form.StatusPanel()[1].endsWith("ms"); }, 10000);
    waitFor([&] { return false; }, 500);
    grab("tarvik-monitoring.png");
    form.AutoUpdateToggleClicked(false);

    // The packet monitor over a few exchanges of each kind: a ping, a silent ID, a read, a
    // write, and an answer the simulator spoils.
    auto* packets = window.findChild<TMonitorForm*>();
    packets->ShowBeside();
    packets->Monitor().Clear();
    {
        std::lock_guard lock(form.BusLock);
        uint16_t err = 0;
        uint8_t bytes[4] = {};
        form.Bus.Ping(form.devid, 3, &err);
        form.Bus.Ping(form.devid, 5, &err);
        form.Bus.ReadBlockData(form.devid, 3, 36, bytes, 4, &err);
        form.Bus.WriteByteData(form.devid, 3, 25, 1, &err);
        form.Bus.ReadBlockData(form.devid, 100, 26, bytes, 3, &err);
        sim.write("garbage 1:3\n");
        waitFor([&] { return sim.readAll().contains("ok"); }, 2000);
        form.Bus.Ping(form.devid, 3, &err);
    }
    waitFor([&] { return false; }, 300);
    packets->Monitor().Poll();
    QApplication::processEvents();
    packets->grab().save(out + "/tarvik-packet-monitor.png");
    std::printf("%s/tarvik-packet-monitor.png\n", out.toLocal8Bit().constData());
    packets->hide();

    // the quick scan from the top, taken while it runs on below the last device's speed
    form.QuickScanClicked(true);
    form.SetTimeOutOffsetMenu(3);
    form.ScanToggleClicked(true);
    waitFor([&] { return form.DeviceList().size() >= 4; }, 60000);
    waitFor([&] { return form.COMUserBaudrate() < 57143; }, 20000);
    grab("tarvik-quick-scan.png");
    form.ScanToggleClicked(false);
    window.close();
    sim.terminate();
    sim.waitForFinished();
    return 0;
}
