// Makes the README's pictures with the program itself (offscreen): the window on a simulated
// board showing its colours, the hex view of a binary stream, and the properties dialog.
// Usage: brisel-screenshots <board-sim> <output folder>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>

#include "Form1.h"
#include "MainWindow.h"
#include "PropertiesDialog.h"
#include "screen-widget/TMJWcrt.h"

namespace {

void Run(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
}

void Type(brisel::TForm1& form, const QString& text)
{
    for (QChar c : text)
        form.MJWcrt1KeyPress(QString(c));
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: brisel-screenshots <board-sim> <output folder>\n");
        return 2;
    }
    QTemporaryDir home;
    qputenv("VIRELO_PORTS_DIR", home.filePath("ports").toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", home.filePath("config").toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", home.path().toLocal8Bit());
    QApplication app(argc, argv);
    const QString out = QString::fromLocal8Bit(argv[2]);
    QDir().mkpath(out);

    QProcess board;
    board.start(QString::fromLocal8Bit(argv[1]), {});
    if (!board.waitForReadyRead(10000))
        return 1;
    const QString com = QString::fromUtf8(board.readLine()).section(' ', 0, 0);

    brisel::TMainWindow window;
    brisel::TForm1& form = window.Form();
    form.FormShow({"-C" + com, "-B115200"});
    window.show();
    form.ActionConnectExecute();
    Run(300);
    Type(form, "colors\r");
    Run(800);
    window.grab().save(out + "/brisel-screen.png");

    form.ActionBinaryModeExecute();
    Type(form, "binary 160\r");
    Run(800);
    window.grab().save(out + "/brisel-hex.png");
    form.ActionBinaryModeExecute();

    window.Properties().ComboUpdate();
    window.Properties().show();
    Run(200);
    window.Properties().grab().save(out + "/brisel-properties.png");
    window.Properties().hide();
    window.close();
    board.terminate();
    board.waitForFinished();
    std::printf("%s\n", qPrintable(out));
    return 0;
}
