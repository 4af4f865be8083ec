// tarvik_bench [seconds] [scan|monitor|quick]: run on the offscreen platform against servo-sim.
//  1. Scan: time per silent ID of the application's scan pass (thread, hand-overs, list
//     updates) against a bare loop of Ping plus the 2 ms pause; that loop again with the packet
//     monitor shown (the tap's cost to the bus thread).
//  2. Monitoring: full-table cycles per second of an XM430-W350 at 1 Mbps, delay 1 ms, with the
//     window and grid shown, against a bare loop of ReadBlockData plus a 1 ms pause (the two take
//     turns); the main thread's CPU time per cycle; cells rewritten per cycle; and the same
//     cycles with the packet monitor shown, every packet of them recorded.
//  3. Quick scan: the demo's bus (tarvik-demo.sh) at its 3 ms offset, each protocol from Scan
//     Start to the last device listed and to the scan's end.
#include "ui/MainWindow.h"
#include "monitor-ui/MonitorForm.h"

#include "app/Form1.h"
#include "catalogue/QuickScanSpeeds.h"
#include "ftdi/Ftdi.h"
#include "serial/PortMap.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <thread>

using namespace tarvik;

namespace {

class Quiet : public TPlatform {
public:
    TMsgResult MessageBox(const QString&, const QString&, TMsgKind, TMsgButtons) override { return TMsgResult::No; }
    void Sound(TSound) override {}
};

double threadCpu()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void spin(const std::function<bool()>& done)
{
    while (!done()) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(200);
    }
}

struct Sim {
    QProcess process;
    QString com;
    explicit Sim(const QStringList& devices)
    {
        QStringList args;
        for (const QString& d : devices)
            args << "--device" << d;
        process.start(SERVO_SIM_PATH, args);
        process.waitForReadyRead(10000);
        com = QString::fromUtf8(process.readLine()).section(' ', 0, 0);
    }
    ~Sim()
    {
        process.terminate();
        process.waitForFinished();
    }
};

void openPort(TForm1& f, const QString& com, uint32_t speed, int offset)
{
    f.RefreshPortList();
    f.SelectPortNamed(com);
    f.SetSpeedText(QString::number(speed));
    f.SetTimeOutOffsetMenu(offset);
    f.PortOpen();
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir world;
    for (const char* d : {"config", "ports", "runtime"})
        QDir(world.path()).mkpath(d);
    QFile::setPermissions(world.path() + "/runtime", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_CONFIG_HOME", (world.path() + "/config").toUtf8());
    qputenv("VIRELO_PORTS_DIR", (world.path() + "/ports").toUtf8());
    qputenv("XDG_RUNTIME_DIR", (world.path() + "/runtime").toUtf8());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    const QString only = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();

    Quiet platform;
    TSystemPortSource ports;
    virelo::TFtdi ftdi;

    // ---- scan: one silent pass at 1 Mbps (the only device answers at another speed)
    if (only.isEmpty() || only == "scan") {
        Sim sim({"AX-12:1:1:57143"});
        TForm1 f({platform, ports, ftdi, virelo::SystemFtdiBackend(), world.path() + "/scan.ini"});
        f.FormCreate();
        f.FormShow();
        TMainWindow window(f);
        window.show();
        openPort(f, sim.com, 1000000, 0);
        // bare loop first
        uint16_t err = 0;
        const auto b0 = std::chrono::steady_clock::now();
        for (int id = 0; id <= 253; ++id) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            f.Bus.Ping(f.devid, static_cast<uint8_t>(id), &err);
        }
        const double bare = std::chrono::duration<double>(std::chrono::steady_clock::now() - b0).count();
        // the same loop with the packet monitor shown: what the tap costs the bus thread
        auto* packets = window.findChild<tarvik::TMonitorForm*>();
        packets->ShowBeside();
        const auto t0 = std::chrono::steady_clock::now();
        for (int id = 0; id <= 253; ++id) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            f.Bus.Ping(f.devid, static_cast<uint8_t>(id), &err);
        }
        const double tapped = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        packets->Monitor().Poll();
        const size_t tappedRows = packets->Monitor().Store().Count();
        packets->hide();
        // the application: from the pass at 1000000 starting to the next speed being set
        std::vector<std::chrono::steady_clock::time_point> speedSteps;
        QObject::connect(&f, &TForm1::Changed, [&] {
            static uint32_t last = 0;
            if (f.COMUserBaudrate() != last) {
                last = f.COMUserBaudrate();
                speedSteps.push_back(std::chrono::steady_clock::now());
            }
        });
        f.ScanToggleClicked(true);
        spin([&] { return speedSteps.size() >= 3; });
        f.ScanToggleClicked(false);
        const double pass = std::chrono::duration<double>(speedSteps[2] - speedSteps[1]).count();
        std::printf("scan, 254 silent IDs at 1000000 bps, offset 0\n");
        std::printf("  application %.1f us/ID, bare Ping + 2 ms %.1f us/ID, ratio %.3f (goal <= 1.10)\n",
                    pass / 254 * 1e6, bare / 254 * 1e6, pass / bare);
        std::printf("  bare Ping + 2 ms with the packet monitor shown %.1f us/ID (%zu rows), ratio %.3f to the bare loop\n",
                    tapped / 254 * 1e6, tappedRows, tapped / bare);
        f.FormClose();
    }

    // ---- monitoring: the bare loop and the application take turns, so a change of the machine's
    // load meets both alike.
    if (only.isEmpty() || only == "monitor") {
        Sim sim({"XM430-W350:2:1:1000000"});
        QFile ini(world.path() + "/mon.ini");
        ini.open(QIODevice::WriteOnly);
        ini.write("[SYS]\nPROTOCOL VERSION=2\n");
        ini.close();
        TForm1 f({platform, ports, ftdi, virelo::SystemFtdiBackend(), world.path() + "/mon.ini"});
        f.FormCreate();
        f.FormShow();
        TMainWindow window(f);
        window.show();
        openPort(f, sim.com, 1000000, 2);
        f.TargetIdChanged(1);
        // a read that fails on a loaded machine leaves the short "Unknown" header: both loops
        // must read the whole table
        for (int tries = 0; tries < 10 && f.CurrentDevice.DeviceInfo.name != "XM430-W350"; ++tries)
            f.ActionReadAllExecute();
        if (f.CurrentDevice.DeviceInfo.name != "XM430-W350") {
            std::fprintf(stderr, "tarvik_bench: the XM430-W350's table could not be read\n");
            return 1;
        }
        const int length = f.CurrentDevice.DeviceInfo.MemMapInfoLength;
        std::vector<uint8_t> buffer(static_cast<size_t>(length));

        int cycles = 0;
        long cellWrites = 0;
        double lastDiftt = 0;
        bool counting = false;
        QObject::connect(&f.Grid(), &QAbstractItemModel::dataChanged, [&] { cellWrites += counting; });
        // each cycle's display step sets the cycle time and reports a change
        QObject::connect(&f, &TForm1::Changed, [&] {
            if (counting && f.MonitoringCycle() != lastDiftt) {
                lastDiftt = f.MonitoringCycle();
                ++cycles;
            }
        });
        f.SetAutoUpdateDelayMenu(1);

        constexpr int kRounds = 4;
        const auto turn = std::chrono::milliseconds(seconds * 1000 / kRounds);
        int bareCycles = 0;
        double bareTime = 0, appTime = 0, cpu = 0;
        // One turn of the application's monitoring: the cycles shown, the time, the main thread's CPU.
        const auto appTurn = [&](int& turnCycles, double& turnTime, double& turnCpu) {
            // from the first cycle shown on: the start's own Read All is not a cycle
            const double before = f.MonitoringCycle();
            f.AutoUpdateToggleClicked(true);
            spin([&] { return f.MonitoringCycle() != before; });
            lastDiftt = f.MonitoringCycle();
            const int cycles0 = cycles;
            counting = true;
            const double cpu0 = threadCpu();
            const auto a0 = std::chrono::steady_clock::now();
            QEventLoop loop;
            QTimer::singleShot(turn, &loop, &QEventLoop::quit);
            loop.exec();
            turnTime += std::chrono::duration<double>(std::chrono::steady_clock::now() - a0).count();
            turnCpu += threadCpu() - cpu0;
            counting = false;
            f.AutoUpdateToggleClicked(false);
            turnCycles += cycles - cycles0;
        };
        auto* packets = window.findChild<tarvik::TMonitorForm*>();
        int appCycles = 0, monitoredCycles = 0;
        double monitoredTime = 0, monitoredCpu = 0;
        size_t rows = 0;
        for (int round = 0; round < kRounds; ++round) {
            uint16_t err = 0;
            const auto b0 = std::chrono::steady_clock::now();
            while (std::chrono::steady_clock::now() - b0 < turn) {
                f.Bus.ReadBlockData(f.devid, 1, 0, buffer.data(), length, &err);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                ++bareCycles;
            }
            bareTime += std::chrono::duration<double>(std::chrono::steady_clock::now() - b0).count();
            appTurn(appCycles, appTime, cpu);

            packets->ShowBeside();
            packets->Monitor().Clear();
            appTurn(monitoredCycles, monitoredTime, monitoredCpu);
            packets->Monitor().Poll();
            rows += packets->Monitor().Store().Count() + packets->Monitor().Store().Dropped();
            packets->hide();
        }
        cycles = appCycles;
        const double bareRate = bareCycles / bareTime;
        const double rate = cycles / appTime;
        const double monitoredRate = monitoredCycles / monitoredTime;
        std::printf("monitoring, XM430-W350 (%d bytes) at 1 Mbps, delay 1 ms, grid shown, %d turns each\n", length, kRounds);
        std::printf("  application %.1f cycles/s, bare ReadBlockData + 1 ms %.1f cycles/s, ratio %.3f (goal >= 0.90)\n",
                    rate, bareRate, rate / bareRate);
        std::printf("  main-thread CPU %.3f ms per cycle = %.1f %% of the cycle time (goal < 10 %%); "
                    "%.1f cell writes per cycle\n",
                    cpu / cycles * 1e3, cpu / cycles * rate * 100, static_cast<double>(cellWrites) / (appCycles + monitoredCycles));
        std::printf("  packet monitor shown: %.1f cycles/s, ratio %.3f to the bare loop (goal >= 0.85); "
                    "%.1f rows per cycle; main-thread CPU %.1f %% of the cycle time\n",
                    monitoredRate, monitoredRate / bareRate, static_cast<double>(rows) / std::max(1, monitoredCycles),
                    monitoredCpu / std::max(1, monitoredCycles) * monitoredRate * 100);
        f.FormClose();
    }

    if (only.isEmpty() || only == "quick") {
        Sim sim({"AX-12:1:1:1000000", "MX-28:1:3:57143", "AX-S1:1:100:57143", "XM430-W350:2:1:57600",
                 "XL-320:2:7:1000000", "Morvane:2:200:57600"});
        constexpr int kDemoOffsetMs = 3;
        constexpr size_t kDevicesPerProtocol = 3;
        std::printf("quick scan of the demo bus, offset %d ms, window shown\n", kDemoOffsetMs);
        double both = 0;
        for (const int protocol : {1, 2}) {
            const QString file = world.path() + QString("/quick%1.ini").arg(protocol);
            QFile ini(file);
            ini.open(QIODevice::WriteOnly);
            ini.write(QString("[SYS]\nPROTOCOL VERSION=%1\n").arg(protocol).toUtf8());
            ini.close();
            TForm1 f({platform, ports, ftdi, virelo::SystemFtdiBackend(), file});
            f.FormCreate();
            f.FormShow();
            TMainWindow window(f);
            window.show();
            openPort(f, sim.com, 57143, kDemoOffsetMs);
            f.QuickScanClicked(true);
            using Clock = std::chrono::steady_clock;
            Clock::time_point allListed{};
            QObject::connect(&f, &TForm1::DeviceListChanged, [&] {
                if (f.DeviceList().size() >= kDevicesPerProtocol && allListed == Clock::time_point{})
                    allListed = Clock::now();
            });
            const Clock::time_point start = Clock::now();
            f.ScanToggleClicked(true);
            spin([&] { return f.MMThreadScan == nullptr; });
            const double whole = std::chrono::duration<double>(Clock::now() - start).count();
            const double listed = allListed == Clock::time_point{} ? -1 : std::chrono::duration<double>(allListed - start).count();
            both += whole;
            std::printf("  protocol %d.0: %zu speeds up to %u bps, %zu devices listed (all after %.1f s), whole scan %.1f s\n",
                        protocol, std::count_if(QuickScanSpeeds(protocol).begin(), QuickScanSpeeds(protocol).end(), [&](uint32_t s) { return s <= f.SysMaxBaudrate(); }),
                        f.SysMaxBaudrate(), f.DeviceList().size(), listed, whole);
            f.FormClose();
        }
        std::printf("  both protocols %.1f s (goal under 20 s)\n", both);
    }
    return 0;
}
