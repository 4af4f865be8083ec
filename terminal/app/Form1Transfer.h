#pragma once
// What the transfer front end and the script engine need of the window, answered by TForm1:
// its serial port, the status bar, the file dialogs and the sounds. Owns both parts.
#include <memory>

#include "script/ScriptEngine.h"
#include "TaskbarProgress.h"
#include "transfer-front/TransferFront.h"

namespace brisel {

class TForm1;
class TDesktop;

class TForm1Bridge : public TScriptPort, public TTransferStatus, public TTransferDialogs, public TTransferSound {
public:
    TForm1Bridge(TForm1& form, TDesktop& desktop);
    ~TForm1Bridge() override;

    // TScriptPort (Write is called from transfer threads too)
    bool IsOpen() const override;
    bool Write(const uint8_t* data, size_t size) override;
    void Purge(bool input, bool output) override;
    void SetTransferSink(std::function<size_t(const uint8_t*, size_t)> sink) override;
    size_t OutputQueued() override;
    bool SetRts(bool on) override;
    void CloseForReset() override;
    void ReopenAfterReset() override;

    // TTransferStatus
    void ShowMessage(const QString& text, std::optional<TMessageIcon> icon) override;
    void SetMessageIcon(TMessageIcon icon) override;
    void SetMessageGrey(bool grey) override;
    void SetProgress(int percent) override;
    void TaskbarFollows() override;
    void RestartFileNameTimer(bool restart) override;
    void TermWinSetFocus() override;
    void UpdateToolButton() override;

    // TTransferDialogs
    std::optional<std::string> AskUploadFile(const std::string& current) override;
    std::optional<std::string> AskDownloadFile(const std::string& last) override;
    bool AskCounterReset(const QString& text) override;

    // TTransferSound
    void Play(TSound kind) override;

    TTransferFront& Front() { return *front_; }
    TScriptEngine& Script() { return *script_; }

private:
    TForm1& form_;
    TDesktop& desktop_;
    std::unique_ptr<TTransferFront> front_;
    std::unique_ptr<TScriptEngine> script_;
};

} // namespace brisel
