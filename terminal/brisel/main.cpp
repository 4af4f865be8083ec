// Brisel: the serial and Telnet terminal.
#include <QApplication>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

#include "CommandLine.h"
#include "MainWindow.h"

namespace {

int signalPipe[2] = {-1, -1};

void onSignal(int)
{
    char c = 1;
    [[maybe_unused]] ssize_t n = ::write(signalPipe[1], &c, 1);
}

} // namespace

int main(int argc, char* argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    // Usage needs no display.
    if (brisel::AsksForUsage(arguments)) {
        QCoreApplication core(argc, argv);
        std::fputs(qPrintable(brisel::UsageText(QCoreApplication::applicationDirPath() + "/brisel-guide.md")), stdout);
        return 0;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Brisel"));
    QApplication::setApplicationVersion(QStringLiteral(VIRELO_VERSION));
    // The desktop finds the launcher entry (packaging/desktop/brisel.desktop) by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral("brisel"));

    brisel::TMainWindow window;
    // SIGTERM and SIGINT close the window the normal way, so the settings are written.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) == 0) {
        auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &app);
        QObject::connect(notifier, &QSocketNotifier::activated, &window, [&window] {
            char c;
            [[maybe_unused]] ssize_t n = ::read(signalPipe[0], &c, 1);
            window.close();
        });
        std::signal(SIGTERM, onSignal);
        std::signal(SIGINT, onSignal);
    }
    window.FormShow(QApplication::arguments().mid(1));
    window.show();
    return QApplication::exec();
}
