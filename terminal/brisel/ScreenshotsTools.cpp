// Makes the README's pictures of the language files, the hex editor and a transfer with the
// program itself (offscreen): the window in English and in Japanese, the HEX Editor holding a
// text that is not all bytes, and a ZMODEM upload to the simulated board's boot loader in progress.
// Usage: brisel-screenshots-tools <board-sim> <language folder> <output folder>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProgressBar>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cstdio>

#include "app/Form1.h"
#include "ShotSupport.h"
#include "ui/MainWindow.h"
#include "transfer-front/TransferFront.h"
#include "hexedit/TForm5.h"
#include "hexedit/THexEdit.h"
#include "lang/Language.h"

using namespace brisel::shots;

// Returns 2 for a wrong call, 1 when the board did not start or the transfer was not caught in
// progress, and 0 otherwise.
int main(int argc, char* argv[])
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: brisel-screenshots-tools <board-sim> <language folder> <output folder>\n");
        return 2;
    }
    QTemporaryDir home;
    EnterPrivateWorld(home);
    QApplication app(argc, argv);
    const QString out = QString::fromLocal8Bit(argv[3]);
    QDir().mkpath(out);

    QProcess board;
    // With --boot the board needs no boot command later: the star typed after connecting is enough
    // to reach the prompt.
    const QString com = StartBoard(board, QString::fromLocal8Bit(argv[1]), {"--boot"});
    if (com.isEmpty())
        return 1;

    QFile upload(home.filePath("firmware.bin"));
    upload.open(QIODevice::WriteOnly);
    // 8192 blocks of 1024 bytes make 8388608, the total that the wait for the transfer looks for
    // in the status text. Change both together.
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
    // English is chosen again after the Japanese picture, so the later pictures have English
    // captions.
    window.Language().TBXMRUListItem1Click(QStringLiteral("English"));
    Run(300);
    window.grab().save(out + "/brisel-english.png");
    window.Language().TBXMRUListItem1Click(QStringLiteral("日本語"));
    Run(300);
    window.grab().save(out + "/brisel-japanese.png");
    window.Language().TBXMRUListItem1Click(QStringLiteral("English"));

    form.ActionShoeHexEditor->trigger();
    // "zz" is no hex number, which gives the picture a text that is not all bytes. The same action
    // opens the editor before this and closes it afterwards.
    window.HexEditor().HexEd()->SetText(QStringLiteral("0102\n03 zz 4\n05"));
    Run(300);
    window.HexEditor().grab().save(out + "/brisel-hex-editor.png");
    form.ActionShoeHexEditor->trigger();

    Type(form, "load z\r");
    Run(300);
    form.Front().EngineTimeout = 10000;
    form.Front().UploadFile = upload.fileName().toStdString();
    form.Front().StartScriptTransfer(10, brisel::tranpZModem);
    // Holds out for a picture with something to see: the total is known, the count has left zero
    // and the bar stands at 20 or more. On a bar that runs to 100, that is about 1.7 million of
    // the 8388608 bytes.
    const bool seen = Run(30000, [&]() -> bool {
        return form.MessageField().contains(QStringLiteral("/8388608 byte")) && !form.MessageField().startsWith(QStringLiteral("0/")) && window.ProgressBar()->value() >= 20;
    });
    window.grab().save(out + "/brisel-transfer.png");
    // The picture is saved even if the wait failed; the exit code tells. The cancel then gets a
    // second of event loop to take effect before the window closes and the board is stopped.
    form.ActionFileTransCancelExecute();
    Run(1000);
    window.close();
    board.terminate();
    board.waitForFinished();
    std::printf("%s%s\n", qPrintable(out), seen ? "" : " (the transfer was not caught in progress)");
    return seen ? 0 : 1;
}
