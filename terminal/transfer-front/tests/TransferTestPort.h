#pragma once
// The window's side of the line for tests: a termios port whose reader thread hands each chunk
// to the main thread, as the terminal's serial component does, plus recording answers for the
// status bar, the dialogs and the sounds.
#include <QByteArray>
#include <QCoreApplication>
#include <QObject>
#include <QString>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "transfer-front/TransferInterfaces.h"
#include "handover/PostedCalls.h"
#include "serial/SerialPort.h"
#include "testing/WaitUntil.h"

namespace brisel::test {

class TTransferTestPort : public QObject, public TTransferPort {
    Q_OBJECT

public:
    TTransferTestPort() = default;
    ~TTransferTestPort() override { Close(); }

    bool Open(const std::string& path);
    void Close();
    bool IsOpen() const override { return port_.isOpen(); }
    bool Write(const uint8_t* data, size_t size) override;
    void Purge(bool input, bool output) override;
    size_t OutputQueued() override;
    bool SetRts(bool on) { return port_.setRts(on); }

    // Comm1RxBuf: called on the main thread with each chunk.
    std::function<void(const QByteArray&)> OnReceived;
    std::atomic<int> writes{0};

private:
    void ReadLoop();
    virelo::SerialPort port_;
    virelo::TPostedCalls posted_;
    std::atomic<bool> running_{false};
    std::thread reader_;
};


class TRecordingSound : public TTransferSound {
public:
    void Play(TSound kind) override { sounds.push_back(kind); }
    int Count(TSound kind) const;
    std::vector<TSound> sounds;
};

class TRecordingStatus : public TTransferStatus {
public:
    void ShowMessage(const QString& text, std::optional<TMessageIcon> newIcon) override;
    void SetMessageIcon(TMessageIcon value) override { icon = value; }
    void SetMessageGrey(bool grey) override { greys.push_back(grey); }
    void SetProgress(int percent) override { progress.push_back(percent); }
    void TaskbarFollows() override { taskbar.push_back(progress.empty() ? 0 : progress.back()); }
    void RestartFileNameTimer(bool restart) override { fileNameTimer.push_back(restart); }
    void TermWinSetFocus() override { ++focus; }
    void UpdateToolButton() override { ++updates; }

    QString message;
    TMessageIcon icon = TMessageIcon::None;
    std::vector<QString> messages;
    std::vector<bool> greys;
    std::vector<int> progress;
    std::vector<int> taskbar; // the taskbar's positions, one per time it followed the bar
    std::vector<bool> fileNameTimer;
    int focus = 0;
    int updates = 0;
};

class TAnswerDialogs : public TTransferDialogs {
public:
    std::optional<std::string> AskUploadFile(const std::string&) override
    {
        ++uploadAsked;
        return upload;
    }
    std::optional<std::string> AskDownloadFile(const std::string&) override
    {
        ++downloadAsked;
        return download;
    }
    bool AskCounterReset(const QString& text) override
    {
        counterText = text;
        return counterOk;
    }
    std::optional<std::string> upload;
    std::optional<std::string> download;
    bool counterOk = false;
    QString counterText;
    int uploadAsked = 0;
    int downloadAsked = 0;
};

// Runs the main thread's events until `done` holds or timeoutMs passes; the result of `done`.
// Defined beside the test binary's application set-up, which it so links in.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs = virelo::kWaitLimitMs);

} // namespace brisel::test
