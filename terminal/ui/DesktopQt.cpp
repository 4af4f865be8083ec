/*
 * Shows message boxes and file dialogs through Qt and places windows on the desktop. The dialogs
 * take owner_ as their parent and block until the user answers, so their result is simply
 * returned. The free functions work on the joined area of the screens: they take a window's outer
 * rectangle, let the helpers of app/WindowSize.h fit it, and move the window to the result without
 * resizing it.
 */
#include "DesktopQt.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QProcess>
#include <QScreen>
#include <cmath>

#include "app/WindowSize.h"

namespace brisel {

int RoundHalfAway(double value) { return static_cast<int>(std::round(value)); }

QRect VirtualScreen()
{
    QRect screen;
    // united() ignores an empty rectangle, so the start value does not pull the origin into the
    // result; without screens it stays empty.
    for (QScreen* s : QGuiApplication::screens())
        screen = screen.united(s->geometry());
    return screen;
}

void KeepInside(QWidget& form, int margin)
{
    const QRect screen = VirtualScreen();
    // Frame coordinates go in and come out, since move() places a top-level window by its frame.
    if (!screen.isEmpty())
        form.move(KeepInsideRect(form.frameGeometry(), screen, margin).topLeft());
}

void CentreAndKeepInside(const QWidget& owner, QWidget& form, int margin)
{
    const QRect screen = VirtualScreen();
    if (screen.isEmpty())
        return;
    QRect outer = form.frameGeometry();
    if (!form.isVisible()) {
        // No frame yet: the owner's frame is the best guess of the one it will get.
        const QRect of = owner.frameGeometry(), og = owner.geometry();
        // If the owner's frame starts at 100,100 and its content at 108,130, the left edge moves
        // by -8 and the top by -30.
        outer = form.geometry().adjusted(of.left() - og.left(), of.top() - og.top(), of.right() - og.right(),
                                         of.bottom() - og.bottom());
    }
    form.move(CentreAndKeepInside(owner.frameGeometry(), outer, screen, margin).topLeft());
}

void TDesktopQt::Beep(TSound) { QApplication::beep(); }

void TDesktopQt::ShowMessage(const QString& text, const QString& caption, TSound kind)
{
    // Before exec(), which returns only when the box is closed.
    Beep(kind);
    QMessageBox box(kind == TSound::Error         ? QMessageBox::Critical
                        : kind == TSound::Warning ? QMessageBox::Warning
                                                  : QMessageBox::Information,
                    caption, text, QMessageBox::Ok, owner_);
    box.exec();
}

QString TDesktopQt::AskSaveFile(const QString& title, const QString& folder)
{
    return QFileDialog::getSaveFileName(owner_, title, folder, QStringLiteral("all (*)"));
}

QString TDesktopQt::AskLogFile(const QString& title, const QString& folder, bool append)
{
    // Appending overwrites nothing, so the question about replacing the file is left out.
    return QFileDialog::getSaveFileName(owner_, title, folder, QStringLiteral("all (*)"), nullptr,
                                        append ? QFileDialog::DontConfirmOverwrite : QFileDialog::Options());
}

QString TDesktopQt::AskOpenFile(const QString& title, const QString& folder, const QString& filter)
{
    return QFileDialog::getOpenFileName(owner_, title, folder, filter);
}

bool TDesktopQt::AskOkCancel(const QString& text, const QString& caption, TSound kind)
{
    QMessageBox box(kind == TSound::Error         ? QMessageBox::Critical
                        : kind == TSound::Warning ? QMessageBox::Warning
                                                  : QMessageBox::Information,
                    caption, text, QMessageBox::Ok | QMessageBox::Cancel, owner_);
    // Closing the box with Esc counts as Cancel and gives false.
    return box.exec() == QMessageBox::Ok;
}

// True says only that the program was started; it runs on by itself.
bool TDesktopQt::StartProgram(const QString& program) { return QProcess::startDetached(program, {}); }

} // namespace brisel
