#pragma once
// What the picture tools share: a private world (ports, settings and runtime folders), the
// simulated board started in it, and a way to let the window work for a while.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <functional>

#include "app/Form1.h"

namespace brisel::shots {

// Runs the event loop for ms milliseconds, or until `until` holds; false when it never did.
inline bool Run(int ms, const std::function<bool()>& until = {})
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

inline void Type(TForm1& form, const QString& text)
{
    for (QChar c : text)
        form.MJWcrt1KeyPress(QString(c));
}

// Points this process at folders of its own; call before the QApplication exists.
inline void EnterPrivateWorld(const QTemporaryDir& home)
{
    qputenv("VIRELO_PORTS_DIR", home.filePath("ports").toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", home.filePath("config").toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", home.path().toLocal8Bit());
}

// Starts board-sim and returns its COM name, or an empty text when it did not start.
inline QString StartBoard(QProcess& board, const QString& program, const QStringList& args = {})
{
    board.start(program, args);
    if (!board.waitForReadyRead(10000))
        return {};
    return QString::fromUtf8(board.readLine()).section(' ', 0, 0);
}

} // namespace brisel::shots
