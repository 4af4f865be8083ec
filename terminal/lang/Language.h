#pragma once
// TLanguage: the terminal's language files (files "*.brisel_lng" beside the program). It fills
// the Language menu, applies a file to the main window (fonts, the captions and hints of its
// menus, toolbars and actions, the counter question) and remembers the choice under
// [SYS] LANGUAGE of the settings file.
//
// The main window's part:
//   TLanguage language({.window = this, .screen = MJWcrt1, .settings = &ini,
//                       .fitToScreen = [this] { /* screen font size := FontSize; fit */ }});
//   language.ListLanguageFiles();   // at start-up: fills and shows/hides "MenuLanguage"
//   language.LoadAtStartUp();       // the remembered file, else jp.brisel_lng, else en
//   connect(&language, &TLanguage::LanguageApplied, ...);  // re-read the plain captions
//   language.CounterQuestion(TotalTransmitCounter);  // the counter question, "%d" filled in
//                                   // (never give TransCountMessage() to a printf-style call)
// Objects are found by objectName: actions "Action...", toolbars "ToolBar...", menus "Menu...",
// the View > Toolbar items "ActionViewToolbar...". A missing object is skipped.
#include <QFont>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <initializer_list>

#include "lang/LanguageKeys.h"
#include "lang/LanguageMru.h"

class QMenu;
class QWidget;

namespace virelo {
class TIniGT;
}

namespace brisel {

class TLanguageFile;

struct TLanguageHost {
    QWidget* window = nullptr;          // the main window; captions are looked up below it
    QWidget* screen = nullptr;          // takes the screen font; "MJWcrt1" below window when null
    QMenu* languageMenu = nullptr;      // "MenuLanguage" below window when null
    virelo::TIniGT* settings = nullptr; // the program's settings file ([SYS] LANGUAGE)
    // Last step of applying a file: the screen's font size from the settings and the window
    // fitted to the screen.
    std::function<void()> fitToScreen;
};

class TLanguage : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kFilePattern = "*.brisel_lng";
    static constexpr const char* kJapaneseFile = "jp.brisel_lng";
    static constexpr const char* kEnglishFile = "en.brisel_lng";
    // The user-interface font size is taken within these limits, else the default (9 points).
    static constexpr int kMinFontSize = 6;
    static constexpr int kMaxFontSize = 36;

    // `directory`: where language files lie; the program's folder when empty.
    explicit TLanguage(TLanguageHost host, QString directory = {}, QObject* parent = nullptr);
    ~TLanguage() override;

    // The files of `directory` matching the pattern, full paths, in the file system's order.
    static QStringList ListFiles(const QString& directory);

    // Fills the language lists and the Language menu; the menu is shown only when it returns true
    // (at least one file listed). Files whose LanguageName is empty are not listed.
    bool ListLanguageFiles();
    // Applies one file (only its name part, looked up in the directory). False when it does
    // not exist (nothing changes) or when applying failed (captions set so far stay, the name
    // is remembered anyway).
    bool LoadLanguageFile(const QString& fileName);
    // The Language menu's entry: applies the first file with that language name.
    void TBXMRUListItem1Click(const QString& languageName);
    // Start-up: the remembered file with "jp.brisel_lng" as the default, then again with
    // "en.brisel_lng" as the default.
    void LoadAtStartUp();

    const QString& Directory() const { return directory_; }
    const QStringList& LanguageNames() const { return languageNames_; }
    const QStringList& LanguageFiles() const { return languageFiles_; }
    const TLanguageMru& Menu() const { return mru_; }
    // The file applied last (name only), empty before any.
    const QString& CurrentFile() const { return currentFile_; }
    // The counter question with its line breaks; empty until a file was applied.
    const QString& TransCountMessage() const { return transCountMessage_; }
    // The question with the counter in place of "%d"; nothing else in the text is a format, so
    // a language file cannot make it read or write beyond the one number.
    QString CounterQuestion(qint64 counter) const;
    // The plain captions of the script and counter commands as the file set them.
    const QString& ActionExecScriptCaption() const { return execScriptCaption_; }
    const QString& ActionTransmitCountCaption() const { return transmitCountCaption_; }
    // A text the window fills in (TLanguageText) as the file applied last gave it; its default
    // before any file.
    const QString& Text(TLanguageText text) const { return texts_[static_cast<std::size_t>(text)]; }
    // Why the last LoadLanguageFile returned false; empty after a success.
    const QString& LastError() const { return lastError_; }

    // Fonts and captions of an open file onto `host` (steps 2 to 5 of applying); used by
    // LoadLanguageFile and by tests. Returns false (with `error`) when a step fails.
    bool ApplyFile(const TLanguageFile& file, QString& error);

signals:
    // After every LoadLanguageFile that found its file, successful or not.
    void LanguageApplied(const QString& fileName, bool ok);

private:
    void fillMenu();
    void checkCurrent();
    QMenu* languageMenu() const;
    QWidget* screen() const;
    void remember(const QString& fileName);

    TLanguageHost host_;
    QString directory_;
    QStringList languageNames_;
    QStringList languageFiles_;
    TLanguageMru mru_;
    QString currentFile_;
    QString transCountMessage_;
    QString execScriptCaption_;
    QString transmitCountCaption_;
    std::array<QString, kLanguageTextCount> texts_;
    QString lastError_;
};

// `format` with "%1" to "%9" replaced by `values` in one pass: a file's text can only place
// them, and a marker without a value stays as it is.
QString FillIn(const QString& format, std::initializer_list<QString> values);

} // namespace brisel
