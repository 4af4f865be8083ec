#pragma once
// A main window with the terminal's object names and Japanese design captions (the find bar's
// and Extras group's controls in English, as the terminal makes them), for applying language
// files to; its screen is the real screen control.
#include <QMainWindow>
#include <QString>

#include <memory>

namespace brisel {

class TMJWcrt;

struct TLanguageTestWindow {
    std::unique_ptr<QMainWindow> window;
    TMJWcrt* screen = nullptr;

    // The text a key sets on the object of that name (title, action or control text, hint).
    QString Title(const char* objectName) const;
    QString Caption(const char* objectName) const;
    QString Hint(const char* objectName) const;
};

TLanguageTestWindow MakeLanguageTestWindow();

// Design captions of the window, before any language file.
inline const char* const kDesignFileMenu = "ファイル(&F)";
inline const char* const kDesignPropertyCaption = "プロパティ(&P)...";

} // namespace brisel
