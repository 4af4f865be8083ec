// virelo-ports: the serial ports as the configurator offers them, and the device events that
// make the list change. The first thing to run when a board does not show up.
#include "ports/ComDevices.h"
#include "ports/DeviceWatcher.h"
#include "ports/PortList.h"
#include "serial/PortMap.h"
#include "cli/CommandLine.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTimer>

#include <cstdio>
#include <filesystem>

using namespace virelo;

namespace {

// After "Usage: <program>": the text Qt's parser used to give.
const char* const kUsage = R"( [options]
Lists the serial ports as the configurator offers them: COM name, device path, description.
A port is offered when its device node exists and a device (udev or the ports folder) backs it.

Options:
  -h, --help  Displays help on commandline options.
  --help-all  Displays help including Qt specific options.
  --version   Displays version information.
  --watch     Keep running and print each device event, then the refreshed
              list.
  --devices   Also print the system's port names and every device found.
)";

// Flushed line by line so that a pipe or log file shows each event as it happens while watching,
// not when the buffer fills.
void out(const QString& line)
{
    std::printf("%s\n", line.toLocal8Bit().constData());
    std::fflush(stdout);
}

// Shows where a port's path really leads: a link to /dev/ttyUSB0 prints as the link, an arrow and
// /dev/ttyUSB0. A path that is already canonical, or that cannot be resolved, prints alone; the
// error code keeps a missing node from throwing.
QString devicePath(int number)
{
    const std::string path = comDevicePath(number);
    std::error_code ec;
    const auto target = std::filesystem::canonical(path, ec);
    if (ec || target.string() == path)
        return QString::fromStdString(path);
    return QString::fromStdString(path) + " -> " + QString::fromStdString(target.string());
}

// Reads the list anew on each call, which is what lets the watch mode reuse it for its refreshes.
void printPorts(TDeviceSource& source)
{
    const TPortList list = ReadPortList(TPortListStyle::Configurator, source);
    if (list.rows.empty()) {
        out("no port offered (a port needs an existing device node and a device behind it)");
        return;
    }
    // The width of -6 pads the name on the right, so COM1 and COM10 take the same space.
    for (const TPortRow& row : list.rows)
        out(QString("%1\t%2\t%3").arg(row.name, -6).arg(devicePath(row.number)).arg(row.device));
}

// Goes from the raw data to the derived list, so the step at which a board drops out can be seen:
// port names, then the source's devices, then the COM numbers matched to them.
void printDevices(TDeviceSource& source)
{
    const std::vector<QString> names = SystemPortNames();
    out("system port names: " + QStringList(names.begin(), names.end()).join(' '));
    const auto devices = source.Enumerate();
    // No value means the source is unusable, and the rest is skipped; an empty vector is a valid
    // answer and still prints the headings below.
    if (!devices) {
        out("udev cannot be read");
        return;
    }
    out("serial devices known to udev:");
    for (const TTtyDevice& d : *devices)
        out(QString("  %1\t%2").arg(QString::fromStdString(d.devNode), d.description));
    tcomdevicelist list;
    GetComDeviceList(list, source);
    out("device list (COM number, description):");
    // A device without a COM number carries -1 and is shown as a dash.
    for (const ttcomdevice& d : list)
        out(QString("  %1\t%2").arg(d.com == -1 ? QString("-") : QString("COM%1").arg(d.com), d.devicename));
    out("ports folder: " + QString::fromStdString(portsDir().string()));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("virelo-ports");
    const std::string help = std::string("Usage: ") + argv[0] + kUsage;
    // Set by the option callbacks while the command line is parsed, so they are meaningful only
    // after Parse returns.
    bool watch = false, devices = false;
    virelo::cli::TRules rules;
    rules.options = {
        virelo::cli::Flag({"--help-all"}, [] {}),
        virelo::cli::Flag({"--watch"}, [&] { watch = true; }),
        virelo::cli::Flag({"--devices"}, [&] { devices = true; }),
    };
    rules.positional = [](const std::string& a, std::string& error) {
        error = "unexpected argument: " + a;
        return false;
    };
    // The leading dashes are dropped for the message: --foo is reported as 'foo'.
    rules.unknown = [](const std::string& a) { return "Unknown option '" + a.substr(a.find_first_not_of('-')) + "'."; };
    std::string error;
    // The program name is left out of the arguments. Requested help goes to standard output with
    // exit code 0, while a usage error puts its message and the same help on standard error.
    switch (virelo::cli::Parse(std::vector<std::string>(argv + 1, argv + argc), rules, error)) {
    case virelo::cli::TParse::Help: std::printf("%s", help.c_str()); return 0;
    case virelo::cli::TParse::Version: virelo::cli::PrintVersion("virelo-ports"); return 0;
    case virelo::cli::TParse::Error: std::fprintf(stderr, "%s\n%s", error.c_str(), help.c_str()); return virelo::cli::kExitUsage;
    case virelo::cli::TParse::Run: break;
    }

    // Shared by the first listing and each later refresh. The timer's handler holds it by
    // reference, so it has to live until the event loop ends.
    auto source = MakeSystemDeviceSource();
    if (devices)
        printDevices(*source);
    printPorts(*source);
    if (!watch)
        return 0;

    TDeviceWatcher watcher;
    if (!watcher.WatchesSystem())
        out("udev cannot be watched here; watching the ports folder only");
    // Like the programs, refresh once the burst of events has settled.
    QTimer refresh;
    // Each event restarts the countdown, so events at 0, 100 and 250 ms give one list, at about
    // 550 ms.
    refresh.setSingleShot(true);
    refresh.setInterval(300);
    QObject::connect(&refresh, &QTimer::timeout, [&source] {
        out("-- ports now:");
        printPorts(*source);
    });
    // The event line is printed at once; only the list waits for the timer.
    QObject::connect(&watcher, &TDeviceWatcher::DeviceEvent, [&refresh](TDeviceEvent event, const QString& device) {
        out(QDateTime::currentDateTime().toString("HH:mm:ss.zzz") + " " + DeviceEventName(event) + " " + device);
        refresh.start();
    });
    out("watching; Ctrl+C ends");
    return app.exec();
}
