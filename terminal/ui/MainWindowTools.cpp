// The window's tool windows and transfer status: the reset-wait window of the scripts, the hex
// editor reached from the View menu, the Help menu's counter caption and the message blink.
#include <QLabel>
#include <QMenu>
#include <QMenuBar>

#include "app/Form1Transfer.h"
#include "MainWindow.h"
#include "app/SerialComm.h"
#include "script/ui/TForm4.h"
#include "hexedit/TForm5.h"

namespace brisel {

void TMainWindow::setUpTools()
{
    TForm1& f = *form_;
    form4_ = new TForm4(f.Script().Form4(), this);
    f.SetResetWaitView(form4_);

    form5_ = new TForm5(this);
    form5_->SetSendHooks({
        .portOpen = [&f] { return f.FNowConnectionMode == TSTCom && f.Comm1().Connected(); },
        .binaryMode = [&f] { return f.ActionBinaryMode->isChecked(); },
        .putStr = [&f](const QByteArray& b) { f.HexModel().PutStr(false, b.constData(), b.size()); },
        .write = [&f](const QByteArray& b) { f.Comm1().Write(b.constData(), b.size()); },
        .errorBeep = [this] { desktop_.Beep(TSound::Error); },
    });
    // The editor's way in: the View menu's entry, shown, and a key that no terminal sends.
    f.ActionShoeHexEditor->setVisible(true);
    f.ActionShoeHexEditor->setEnabled(true);
    f.ActionShoeHexEditor->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_H));
    connect(f.ActionShoeHexEditor, &QAction::triggered, this, [this] {
        form5_->setVisible(!form5_->isVisible());
        form_->ActionShoeHexEditor->setChecked(form5_->isVisible());
    });
    connect(form5_, &TForm5::VisibilityChanged, f.ActionShoeHexEditor, &QAction::setChecked);
    if (auto* view = menuBar()->findChild<QMenu*>(QStringLiteral("MenuView")))
        connect(view, &QMenu::aboutToShow, this, [this] { form_->ActionShoeHexEditor->setChecked(form5_->isVisible()); });

    if (auto* help = menuBar()->findChild<QMenu*>(QStringLiteral("MenuHelp")))
        connect(help, &QMenu::aboutToShow, &f, &TForm1::HelpMenuAboutToShow);

    connect(&f, &TForm1::MessageGreyChanged, this, [this](bool grey) {
        messageField_->setStyleSheet(grey ? QStringLiteral("color: gray") : QString());
    });
}

} // namespace brisel
