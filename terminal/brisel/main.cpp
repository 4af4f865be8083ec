// Brisel: the serial and Telnet terminal.
#include <QApplication>
#include <QFileInfo>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

#include "app/CommandLine.h"
#include "ui/MainWindow.h"
#include "app/ShippedFiles.h"
#include "lang/Language.h"
#include "lang/LanguageFile.h"

namespace {

int signalPipe[2] = {-1, -1};

void onSignal(int)
{
    char c = 1;
    [[maybe_unused]] ssize_t n = ::write(signalPipe[1], &c, 1);
}

// The language files the Language menu will offer, so that a user sees where to put more.
QString LanguageFilesText(const QString& directory)
{
    QStringList files = brisel::TLanguage::ListFiles(directory);
    files.sort();
    QString text = QStringLiteral("Language files in %1:").arg(directory);
    int listed = 0;
    for (const QString& path : files) {
        const QString name = brisel::TLanguageFile::LanguageNameOf(path);
        if (name.isEmpty())
            continue;
        text += QStringLiteral("\n  %1 (%2)").arg(name, QFileInfo(path).fileName());
        ++listed;
    }
    if (listed == 0)
        text += QStringLiteral(" none, the captions stay Japanese");
    return text + '\n';
}

} // namespace

int main(int argc, char* argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    // Usage and version need no display.
    if (arguments.contains(QLatin1String("--version"))) {
        std::puts("brisel " VIRELO_VERSION);
        return 0;
    }
    if (brisel::AsksForUsage(arguments)) {
        QCoreApplication core(argc, argv);
        const QString shipped = brisel::ShippedFilesDirectory();
        std::fputs(qPrintable(brisel::UsageText(shipped + "/brisel-guide.md")), stdout);
        std::fputs(qPrintable(LanguageFilesText(shipped)), stdout);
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
