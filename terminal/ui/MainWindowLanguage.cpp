// The window's language: the Language menu, the file applied at start-up and on choice, the
// captions the logic decorates (script name, counter) and the texts the window fills in while
// it runs (find count, new rows, lamp hints) taken from the file applied.
#include <QComboBox>

#include "FindBar.h"
#include "LineLamp.h"
#include "MainWindow.h"
#include "app/ModemLines.h"
#include "PropertiesDialog.h"
#include "app/ShippedFiles.h"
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
        applyLanguageTexts();
        f.UpdateToolButton();
    });
}

void TMainWindow::applyLanguageTexts()
{
    const TLanguage& l = *language_;
    using enum TLanguageText;
    findBar_->SetTexts({.noMatch = l.Text(ltFindNoMatch), .count = l.Text(ltFindCount)});
    historyTexts_ = {.viewing = l.Text(ltViewingHistory), .newRow = l.Text(ltNewRowBelow), .newRows = l.Text(ltNewRowsBelow)};
    showNewRows();
    for (TLineLamp* lamp : findChildren<TLineLamp*>())
        lamp->SetTexts({.high = l.Text(ltLampHigh), .low = l.Text(ltLampLow), .unknown = l.Text(ltLampUnknown)});
    form2_->Extras.ComboPasteLineEnds->setItemText(static_cast<int>(TSendLineEnd::AsIs), l.Text(ltPasteAsIs));
    form_->ModemLines().SetNotOpenText(l.Text(ltModemPortNotOpen));
}

void TMainWindow::FormShow(const QStringList& arguments)
{
    language_->ListLanguageFiles();
    form_->FormShow(arguments);
    language_->LoadAtStartUp();
    keepInsideOnShow_ = true;
}

} // namespace brisel
