// tarvik-shots SERVO_SIM OUTDIR: pictures of the main window on a simulated bus (scanned device
// list, a decoded table, monitoring running), taken by the program itself.
#include "MainWindow.h"
#include "WidgetPlatform.h"

#include "Form1.h"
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

class AutoPlatform : public TWidgetPlatform {
public:
    TMsgResult MessageBox(const QString& text, const QString&, TMsgKind, TMsgButtons) override
    {
        std::fprintf(stderr, "tarvik-shots: box \"%s\"\n", text.toLocal8Bit().constData());
        return TMsgResult::No;
    }
    void Sound(TSound) override {}
};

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
    sim.start(QString::fromLocal8Bit(argv[1]), {"--device", "AX-12:1:1:57143", "--device", "MX-28:1:3:57143",
        "--device", "AX-S1:1:100:57143", "--device", "XM430-W350:2:1:57600"});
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
    form.DeviceListSelect(1);   // the MX-28
    waitFor([&] { return !form.ReadingAll(); }, 10000);
    grab("tarvik-table.png");
    form.SetAutoUpdateDelayMenu(20);
    form.AutoUpdateToggleClicked(true);
    waitFor([&] { return form.StatusPanel()[1].endsWith("ms"); }, 10000);
    waitFor([&] { return false; }, 500);
    grab("tarvik-monitoring.png");
    window.close();
    sim.terminate();
    sim.waitForFinished();
    return 0;
}
