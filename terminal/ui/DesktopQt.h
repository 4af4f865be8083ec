#pragma once
// The desktop behind the terminal's logic: message boxes centred on the main window, file
// dialogs, sounds and starting programs.
#include <QWidget>

#include "app/Desktop.h"

namespace brisel {

class TDesktopQt : public TDesktop {
public:
    explicit TDesktopQt(QWidget* owner = nullptr)
        : owner_(owner) {}
    void SetOwner(QWidget* owner) { owner_ = owner; }
    void Beep(TSound sound) override;
    void ShowMessage(const QString& text, const QString& caption, TSound kind) override;
    QString AskSaveFile(const QString& title, const QString& folder) override;
    QString AskLogFile(const QString& title, const QString& folder, bool append) override;
    bool StartProgram(const QString& program) override;
    QString AskOpenFile(const QString& title, const QString& folder, const QString& filter) override;
    bool AskOkCancel(const QString& text, const QString& caption, TSound kind) override;

private:
    QWidget* owner_;
};

// Rounds halves away from zero.
int RoundHalfAway(double value);
// The bounding rectangle of all monitors.
QRect VirtualScreen();
// Moves a window so that it keeps `margin` pixels from every edge of the virtual screen.
void KeepInside(QWidget& form, int margin);
// Centres a window on `owner`, then keeps it inside the virtual screen.
void CentreAndKeepInside(const QWidget& owner, QWidget& form, int margin);

} // namespace brisel
