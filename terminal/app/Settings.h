#pragma once
// BRISEL.INI: where it lives, what start-up reads and writes back, what shutdown writes.
#include <QString>

#include "Prop.h"
#include "settings/IniGT.h"

namespace brisel {

// Everything the settings file keeps for one profile besides the window position.
struct TStoredState {
    TProp Prop;
    int Columns = 80;
    int Rows = 24;
    QString UploadFile;
    int32_t TransCounter = 0;
    int32_t USBEventDelay = 50;
    int32_t USBResetHoldingTime = 300;
};


// Reads every start-up key with its corrections (port 0 -> 1, above 255 -> 255 unless 999; the
// device-event delay limited to 50..10000).
void ReadSettings(const virelo::TIniGT& ini, const QString& profile, TStoredState& state);
// The keys written back at start-up; throws virelo::EIniGTWriteError when the file cannot be written.
void WriteStartupSettings(virelo::TIniGT& ini, const QString& profile, const TStoredState& state);
// The keys written at shutdown; stops silently at the first failure (false).
bool WriteShutdownSettings(virelo::TIniGT& ini, const QString& profile, const TStoredState& state);

} // namespace brisel
