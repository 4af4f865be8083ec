#pragma once
// What the transfer front end needs of its window: the open port, the file dialogs, the status
// bar and the system sounds. The window implements these; tests answer them.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <QString>

#include "sound/Sound.h"

namespace brisel {

// The terminal's serial port. Write, Purge and OutputQueued are called from transfer threads as
// well as the UI thread, so they must be thread-safe. Write returns false when the port refused
// the bytes; an input purge also drops what the reader holds but has not delivered.
class TTransferPort {
public:
    virtual ~TTransferPort() = default;
    virtual bool IsOpen() const = 0;
    virtual bool Write(const uint8_t* data, size_t size) = 0;
    virtual void Purge(bool input, bool output) = 0;
    // Bytes written and not yet on the line.
    virtual size_t OutputQueued() = 0;
    // A port whose reader thread can give received bytes straight to a running transfer takes
    // `sink` (which returns the count it took); an empty sink sends them down the receive path
    // again, and once that call returns the old sink is no longer called. Other ports keep
    // delivering to the receive path, which routes the bytes to the transfer itself.
    // NOLINTNEXTLINE(performance-unnecessary-value-param): the sink is taken by value for the ports that keep it
    virtual void SetTransferSink(std::function<size_t(const uint8_t* data, size_t size)> /*sink*/) {}
};

using virelo::TSound;

class TTransferSound {
public:
    virtual ~TTransferSound() = default;
    virtual void Play(TSound kind) = 0;
};

class TTransferDialogs {
public:
    virtual ~TTransferDialogs() = default;
    // "SELECT UPLOAD FILE": an existing file, opening in the folder of `current`; nullopt on cancel.
    virtual std::optional<std::string> AskUploadFile(const std::string& current) = 0;
    // "SELECT DOWNLOAD FILE" with an overwrite prompt, opening in the folder of `last`.
    virtual std::optional<std::string> AskDownloadFile(const std::string& last) = 0;
    // The counter's message box ("INFORMATION", OK and Cancel); true for OK.
    virtual bool AskCounterReset(const QString& text) = 0;
};

// Message-field icons.
enum class TMessageIcon { None,
                          Success,
                          Failure,
                          Script,
                          UploadFile };

class TTransferStatus {
public:
    virtual ~TTransferStatus() = default;
    // Without an icon the field keeps the one it shows.
    virtual void ShowMessage(const QString& text, std::optional<TMessageIcon> icon = std::nullopt) = 0;
    virtual void SetMessageIcon(TMessageIcon icon) = 0;
    // The blink's grey text colour; false restores the normal colour.
    virtual void SetMessageGrey(bool grey) = 0;
    // The status bar's progress bar, 0..100.
    virtual void SetProgress(int percent) = 0;
    // The taskbar's progress takes the progress bar's position.
    virtual void TaskbarFollows() = 0;
    // The 5-second timer that puts the upload file's name back (true restarts, false stops).
    virtual void RestartFileNameTimer(bool restart) = 0;
    // Keyboard focus back to the screen or the hex view.
    virtual void TermWinSetFocus() = 0;
    // Recompute the commands' enabled and checked states.
    virtual void UpdateToolButton() = 0;
};

} // namespace brisel
