// Makes the README's pictures with the program itself (offscreen): the window on a simulated
// board showing its colours, the hex view of a binary stream, the properties dialog, the view
// scrolled back into the history while output goes on, and the find bar over the history.
// Usage: brisel-screenshots <board-sim> <output folder>
#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

#include <QLineEdit>

#include "ui/FindBar.h"
#include "app/Form1.h"
#include "ShotSupport.h"
#include "ui/MainWindow.h"
#include "ui/PropertiesDialog.h"
#include "screen-widget/TMJWcrt.h"

using namespace brisel::shots;

int main(int argc, char* argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: brisel-screenshots <board-sim> <output folder>\n");
        return 2;
    }
    QTemporaryDir home;
    EnterPrivateWorld(home);
    QApplication app(argc, argv);
    const QString out = QString::fromLocal8Bit(argv[2]);
    QDir().mkpath(out);

    QProcess board;
    const QString com = StartBoard(board, QString::fromLocal8Bit(argv[1]));
    if (com.isEmpty())
        return 1;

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

    // The colours scroll into the history; the view goes back to them and keeps still there
    // while more lines arrive.
    Type(form, "colors\r");
    Run(500);
    Type(form, "flood 1600\r");
    Run(800);
    brisel::TMJWcrt& screen = window.Screen();
    screen.ScrollView(screen.Rows() + 16);
    Run(200);
    Type(form, "flood 800\r");
    Run(800);
    window.grab().save(out + "/brisel-scrollback.png");
    screen.ScrollToBottom();

    window.ActionFind()->trigger();
    window.FindBar().Text()->setText(QStringLiteral("bright"));
    Run(300);
    window.grab().save(out + "/brisel-find.png");
    window.FindBar().Close();
    window.close();
    board.terminate();
    board.waitForFinished();
    std::printf("%s\n", qPrintable(out));
    return 0;
}
