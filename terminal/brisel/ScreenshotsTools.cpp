// Makes the README's pictures of the language files and a transfer with the program itself
// (offscreen): the window in English and in Japanese, and a ZMODEM upload to the simulated
// board's boot loader in progress.
// Usage: brisel-screenshots-tools <board-sim> <language folder> <output folder>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProgressBar>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <functional>

#include "Form1.h"
#include "MainWindow.h"
#include "TransferFront.h"
#include "lang/Language.h"

namespace {

bool Run(int ms, const std::function<bool()>& until = {})
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        if (until && until())
            return true;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return !until;
}

void Type(brisel::TForm1& form, const QString& text)
{
    for (QChar c : text)
        form.MJWcrt1KeyPress(QString(c));
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: brisel-screenshots-tools <board-sim> <language folder> <output folder>\n");
        return 2;
    }
    QTemporaryDir home;
    qputenv("VIRELO_PORTS_DIR", home.filePath("ports").toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", home.filePath("config").toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", home.path().toLocal8Bit());
    QApplication app(argc, argv);
    const QString out = QString::fromLocal8Bit(argv[3]);
    QDir().mkpath(out);

    QProcess board;
    board.start(QString::fromLocal8Bit(argv[1]), {"--boot"});
    if (!board.waitForReadyRead(10000))
        return 1;
    const QString com = QString::fromUtf8(board.readLine()).section(' ', 0, 0);

    QFile upload(home.filePath("firmware.bin"));
    upload.open(QIODevice::WriteOnly);
    for (int i = 0; i < 8 * 1024; ++i) {
        QByteArray block(1024, Qt::Uninitialized);
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(block.data()), block.size() / 4);
        upload.write(block);
    }
    upload.close();

    brisel::TMainWindow window;
    window.UseLanguageDirectory(QString::fromLocal8Bit(argv[2]));
    brisel::TForm1& form = window.Form();
    window.FormShow({"-C" + com, "-B115200", upload.fileName()});
    window.show();
    form.ActionConnectExecute();
    Type(form, "*");
    Run(500);
    Type(form, "help\r");
    Run(500);
    window.Language().TBXMRUListItem1Click(QStringLiteral("English"));
    Run(300);
    window.grab().save(out + "/brisel-english.png");
    window.Language().TBXMRUListItem1Click(QStringLiteral("日本語"));
    Run(300);
    window.grab().save(out + "/brisel-japanese.png");
    window.Language().TBXMRUListItem1Click(QStringLiteral("English"));

    Type(form, "load z\r");
    Run(300);
    form.Front().EngineTimeout = 10000;
    form.Front().UploadFile = upload.fileName().toStdString();
    form.Front().StartScriptTransfer(10, brisel::tranpZModem);
    const bool seen = Run(30000, [&]() -> bool {
        return form.MessageField().contains(QStringLiteral("/8388608 byte")) &&
               !form.MessageField().startsWith(QStringLiteral("0/")) && window.ProgressBar()->value() >= 20;
    });
    window.grab().save(out + "/brisel-transfer.png");
    form.ActionFileTransCancelExecute();
    Run(1000);
    window.close();
    board.terminate();
    board.waitForFinished();
    std::printf("%s%s\n", qPrintable(out), seen ? "" : " (the transfer was not caught in progress)");
    return seen ? 0 : 1;
}
