// tarvik: the servo-bus configurator.
#include "MainWindow.h"
#include "WidgetPlatform.h"

#include "Form1.h"
#include "channel/SingleInstance.h"
#include "ftdi/Ftdi.h"
#include "ports/DeviceWatcher.h"

#include <QApplication>
#include <QSessionManager>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

using namespace tarvik;

namespace {
int gSignalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(gSignalPipe[1], &c, 1);
}
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarvik"));

    virelo::TSingleInstance instance(QStringLiteral("Tarvik"));
    if (!virelo::StartSingleInstance(instance, QStringLiteral("tarvik")))
        return 0;

    TWidgetPlatform platform;
    TSystemPortSource ports;
    virelo::TFtdi ftdi;
    TForm1 form({platform, ports, ftdi, virelo::SystemFtdiBackend(), {}});
    if (!form.FormCreate()) {
        std::fprintf(stderr, "tarvik: cannot load the servo-bus library: %s\n", form.Bus.LoadError().c_str());
        return 1;
    }
    TMainWindow window(form);
    platform.SetOwner(&window);
    QObject::connect(&form, &TForm1::ProcessEnd, &app, [] { std::_Exit(1); });
    instance.OnActivate = [&window] {
        window.showNormal();
        window.raise();
        window.activateWindow();
    };

    virelo::TDeviceWatcher watcher;
    QObject::connect(&watcher, &virelo::TDeviceWatcher::DeviceEvent, &form, [&form] { form.DeviceChangeNotification(); });

    // SIGTERM, SIGINT and the end of the desktop session all close the window: one shutdown road.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, gSignalPipe) == 0) {
        std::signal(SIGTERM, onSignal);
        std::signal(SIGINT, onSignal);
        std::signal(SIGHUP, onSignal);
    }
    QSocketNotifier signalNotifier(gSignalPipe[0], QSocketNotifier::Read);
    QObject::connect(&signalNotifier, &QSocketNotifier::activated, &window, [&window] {
        char c;
        [[maybe_unused]] const ssize_t n = ::read(gSignalPipe[0], &c, 1);
        window.close();
    });
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &window, [&window](QSessionManager&) { window.close(); });

    window.RestorePlacement();
    form.FormShow();
    window.show();
    const int code = app.exec();
    form.FormClose();
    return code;
}
