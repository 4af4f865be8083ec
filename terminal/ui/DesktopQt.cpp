#include "DesktopQt.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QProcess>
#include <QScreen>
#include <cmath>

namespace brisel {

int RoundHalfAway(double value) { return static_cast<int>(std::round(value)); }

void KeepInside(QWidget& form, int margin)
{
    QRect screen;
    for (QScreen* s : QGuiApplication::screens())
        screen = screen.united(s->geometry());
    if (screen.isEmpty())
        return;
    QRect r = form.frameGeometry();
    int x = r.x(), y = r.y();
    if (x < screen.left() + margin)
        x = screen.left() + margin;
    if (x + r.width() > screen.right() + 1 - margin)
        x = screen.right() + 1 - margin - r.width();
    if (y < screen.top() + margin)
        y = screen.top() + margin;
    if (y + r.height() > screen.bottom() + 1 - margin)
        y = screen.bottom() + 1 - margin - r.height();
    form.move(x, y);
}

void TDesktopQt::Beep(TSound) { QApplication::beep(); }

void TDesktopQt::ShowMessage(const QString& text, const QString& caption, TSound kind)
{
    Beep(kind);
    QMessageBox box(kind == TSound::Error ? QMessageBox::Critical
            : kind == TSound::Warning   ? QMessageBox::Warning
                                        : QMessageBox::Information,
        caption, text, QMessageBox::Ok, owner_);
    box.exec();
}

QString TDesktopQt::AskSaveFile(const QString& title, const QString& folder)
{
    return QFileDialog::getSaveFileName(owner_, title, folder, QStringLiteral("all (*)"));
}

QString TDesktopQt::AskOpenFile(const QString& title, const QString& folder, const QString& filter)
{
    return QFileDialog::getOpenFileName(owner_, title, folder, filter);
}

bool TDesktopQt::AskOkCancel(const QString& text, const QString& caption, TSound kind)
{
    QMessageBox box(kind == TSound::Error ? QMessageBox::Critical
            : kind == TSound::Warning   ? QMessageBox::Warning
                                        : QMessageBox::Information,
        caption, text, QMessageBox::Ok | QMessageBox::Cancel, owner_);
    return box.exec() == QMessageBox::Ok;
}

bool TDesktopQt::StartProgram(const QString& program) { return QProcess::startDetached(program, {}); }

} // namespace brisel
