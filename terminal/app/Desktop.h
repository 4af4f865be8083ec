#pragma once
// What the terminal's logic asks of the desktop: sounds, message boxes and file dialogs. The
// widgets supply the real ones; tests answer them.
#include <QString>

#include "sound/Sound.h"

namespace brisel {

using virelo::TSound;

class TDesktop {
public:
    virtual ~TDesktop() = default;
    virtual void Beep(TSound sound) = 0;
    // A modal box with an OK button; the sound of its kind plays first.
    virtual void ShowMessage(const QString& text, const QString& caption, TSound kind) = 0;
    // A save dialog with an overwrite prompt; empty when the user cancelled.
    virtual QString AskSaveFile(const QString& title, const QString& folder) = 0;
    // The log file's save dialog; a log that goes on at the end of the file asks no overwrite
    // question.
    virtual QString AskLogFile(const QString& title, const QString& folder, bool append)
    {
        (void)append;
        return AskSaveFile(title, folder);
    }
    // Starts a program detached; false when it could not start.
    virtual bool StartProgram(const QString& program) = 0;
    // An open dialog for an existing file; empty when the user cancelled.
    virtual QString AskOpenFile(const QString& title, const QString& folder, const QString& filter)
    {
        (void)title, (void)folder, (void)filter;
        return {};
    }
    // A question with OK and Cancel and the icon of its kind (the caller plays the sound); true for OK.
    virtual bool AskOkCancel(const QString& text, const QString& caption, TSound kind)
    {
        (void)text, (void)caption, (void)kind;
        return false;
    }
};

} // namespace brisel
