/*
 * Carries out the platform interface with Qt widgets: modal message boxes, a beep and the wait
 * cursor. The owner window, set beforehand, is the parent of the boxes and the place they are
 * centred on; with no owner, Qt places them. The cursor call remembers its last state, so repeated
 * calls do not pile up.
 */
#include "WidgetPlatform.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>

namespace tarvik {

TMsgResult TWidgetPlatform::MessageBox(const QString& text, const QString& title, TMsgKind kind, TMsgButtons buttons)
{
    QMessageBox box(owner_);
    box.setWindowTitle(title);
    box.setText(text);
    box.setIcon(kind == TMsgKind::Error         ? QMessageBox::Critical
                    : kind == TMsgKind::Warning ? QMessageBox::Warning
                                                : QMessageBox::Information);
    switch (buttons) {
    case TMsgButtons::Ok: box.setStandardButtons(QMessageBox::Ok); break;
    case TMsgButtons::YesNoCancel: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel); break;
    case TMsgButtons::OkCancel: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
    case TMsgButtons::YesNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    }
    // The box has not been shown yet, so it needs a size from its text and buttons before the
    // centring can be worked out.
    box.adjustSize();
    if (owner_) {
        // centred on the main window, kept 10 pixels inside the virtual screen
        QRect r = box.frameGeometry();
        r.moveCenter(owner_->frameGeometry().center());
        if (const QScreen* screen = owner_->screen()) {
            const QRect all = screen->virtualGeometry();
            // With a width of 1920 and a box of 300, the left edge stays within 10..1610. For a
            // box too wide to fit, the outer max wins and the left edge is 10.
            r.moveLeft(std::max(10, std::min(r.left(), all.width() - r.width() - 10)));
            r.moveTop(std::max(10, std::min(r.top(), all.height() - r.height() - 10)));
        }
        box.move(r.topLeft());
    }
    // exec() blocks in its own event loop until the box is answered. Escape counts as Cancel where
    // that button exists, and as No in a Yes/No box.
    switch (box.exec()) {
    case QMessageBox::Ok: return TMsgResult::Ok;
    case QMessageBox::Cancel: return TMsgResult::Cancel;
    case QMessageBox::Yes: return TMsgResult::Yes;
    case QMessageBox::No: return TMsgResult::No;
    default: return TMsgResult::None;
    }
}

void TWidgetPlatform::Sound(TSound)
{
    // the desktop's event sounds are not reachable from Qt: one beep for each
    QApplication::beep();
}

void TWidgetPlatform::BusyCursor(bool on)
{
    // Qt keeps override cursors on a stack. Pushing on a change of state only means that two calls
    // with true are undone by one with false, and a stray false pops nothing.
    if (on == busy_)
        return;
    busy_ = on;
    if (on)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QGuiApplication::restoreOverrideCursor();
}

} // namespace tarvik
