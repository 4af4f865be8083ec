// tarvik: the servo-bus configurator.
#include "ui/CloseOnSignals.h"
#include "ui/MainWindow.h"
#include "ui/WidgetPlatform.h"

#include "app/Form1.h"
#include "channel/SingleInstance.h"
#include "ftdi/Ftdi.h"
#include "ports/DeviceWatcher.h"

#include <QApplication>
#include <QSessionManager>

#include <cstdio>
#include <string_view>

using namespace tarvik;

namespace {

const char* const kUsage = R"(Usage: tarvik [Qt options such as -platform NAME]
The servo-bus configurator: scans a half-duplex servo bus, shows and edits each device's
control table and monitors it.

  -h, --help  this text
  --version   the version

Settings: ${XDG_CONFIG_HOME:-~/.config}/Virelo/Tarvik/TARVIK.INI
Ports folder: $VIRELO_PORTS_DIR (default ~/.config/Virelo/ports), COM<n> links to any tty
)";

} // namespace

int main(int argc, char** argv)
{
    // Answered before the application object, so they need no display.
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--version") {
            std::puts("tarvik " VIRELO_VERSION);
            return 0;
        }
        if (argument == "--help" || argument == "-h") {
            // fputs, not puts: the raw string already ends with a newline.
            std::fputs(kUsage, stdout);
            return 0;
        }
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarvik"));
    // The desktop matches the window to its launcher entry (and icon) by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral("tarvik"));

    virelo::TSingleInstance instance(QStringLiteral("Tarvik"));
    // A start that does not become the instance ends here with code 0, before the form, the ports
    // or a window exist.
    if (!virelo::StartSingleInstance(instance, QStringLiteral("tarvik")))
        return 0;

    TWidgetPlatform platform;
    TSystemPortSource ports;
    virelo::TFtdi ftdi;
    // Built after the platform, the ports and the FTDI object handed to it, so it is destroyed
    // before them.
    TForm1 form({platform, ports, ftdi, virelo::SystemFtdiBackend(), {}});
    // The window's constructor reads the form's state, so a form that failed to come up ends the
    // program with code 1 first.
    if (!form.FormCreate()) {
        std::fprintf(stderr, "tarvik: cannot load the servo-bus library: %s\n", form.Bus.LoadError().c_str());
        return 1;
    }
    TMainWindow window(form);
    // The window needs the form and the form needs the platform, so the owner can be given only
    // now.
    platform.SetOwner(&window);
    // _Exit ends the process on the spot: no destructors run, and the window's closeEvent is not
    // reached.
    QObject::connect(&form, &TForm1::ProcessEnd, &app, [] { std::_Exit(1); });
    instance.OnActivate = [&window] {
        window.showNormal();
        window.raise();
        window.activateWindow();
    };

    virelo::TDeviceWatcher watcher;
    QObject::connect(&watcher, &virelo::TDeviceWatcher::DeviceEvent, &form, [&form] { form.DeviceChangeNotification(); });

    // SIGTERM, SIGINT and the end of the desktop session all close the window: one shutdown road.
    TCloseOnSignals signalClose(window);
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &window, [&window](QSessionManager&) { window.close(); });

    window.RestorePlacement();
    form.FormShow();
    window.show();
    const int code = app.exec();
    // closeEvent has already called FormClose if the window was closed; this call also covers an
    // event loop that ended without that.
    form.FormClose();
    return code;
}
