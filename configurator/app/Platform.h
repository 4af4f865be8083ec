#pragma once
// What the configurator's logic needs from the desktop, behind small interfaces so that tests
// can answer the message boxes and hear the sounds.
#include "ports/ComDevices.h"
#include "sound/Sound.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace tarvik {

enum class TMsgKind { Information,
                      Warning,
                      Error };
enum class TMsgButtons { Ok,
                         YesNoCancel,
                         OkCancel,
                         YesNo };
enum class TMsgResult { None,
                        Ok,
                        Cancel,
                        Yes,
                        No };
using virelo::TSound;

class TPlatform {
public:
    virtual ~TPlatform() = default;
    // A modal box; None when it could not be shown.
    virtual TMsgResult MessageBox(const QString& text, const QString& title, TMsgKind kind, TMsgButtons buttons) = 0;
    virtual void Sound(TSound sound) = 0;
    // Busy cursor while a scan runs.
    virtual void BusyCursor(bool /*on*/) {}
};

// The system's COM port names and the serial devices behind them.
class TPortSource {
public:
    virtual ~TPortSource() = default;
    virtual std::optional<std::vector<QString>> SystemPortNames() = 0;
    virtual virelo::TDeviceSource& Devices() = 0;
};

// udev and the ports folder.
class TSystemPortSource : public TPortSource {
public:
    TSystemPortSource();
    std::optional<std::vector<QString>> SystemPortNames() override;
    virelo::TDeviceSource& Devices() override { return *devices_; }

private:
    std::unique_ptr<virelo::TDeviceSource> devices_;
};

} // namespace tarvik
