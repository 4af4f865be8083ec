// The window's language: the Language menu, the file applied at start-up and on choice, and
// the captions the logic decorates (script name, counter) taken from the file applied.
#include "MainWindow.h"
#include "ShippedFiles.h"
#include "lang/Language.h"
#include "screen-widget/TMJWcrt.h"

namespace brisel {

void TMainWindow::setUpLanguage() { UseLanguageDirectory(ShippedFilesDirectory()); }

void TMainWindow::UseLanguageDirectory(const QString& directory)
{
    TLanguageHost host;
    host.window = this;
    host.screen = screen_;
    host.settings = &form_->Ini();
    host.fitToScreen = [this] {
        QFont font = screen_->font();
        font.setPointSize(std::max(1, form_->Prop.FontSize));
        screen_->setFont(font);
        FitWindowToScreen();
        UpdateSG();
    };
    language_ = std::make_unique<TLanguage>(host, directory);
    connect(language_.get(), &TLanguage::LanguageApplied, this, [this](const QString&, bool) {
        TForm1& f = *form_;
        if (!language_->ActionExecScriptCaption().isEmpty())
            f.ActionExecScriptCaption = language_->ActionExecScriptCaption();
        if (!language_->ActionTransmitCountCaption().isEmpty())
            f.ActionTransmitCountCaption = language_->ActionTransmitCountCaption();
        f.TransCountMessage = language_->TransCountMessage();
        f.UpdateToolButton();
    });
}

void TMainWindow::FormShow(const QStringList& arguments)
{
    language_->ListLanguageFiles();
    form_->FormShow(arguments);
    language_->LoadAtStartUp();
    keepInsideOnShow_ = true;
}

} // namespace brisel
