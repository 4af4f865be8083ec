/*
 * Moves one profile's settings between the INI file and a TStoredState. ReadSettings fills the
 * state, giving missing keys a default and limiting the port number and the device-event delay.
 * WriteStartupSettings and WriteShutdownSettings write it back through the shared WriteCommonKeys
 * and add keys of their own. The Telnet host, port and their lists sit in one TELNET section, the
 * other values in a section named after the profile. A key must carry the same name in reader and
 * writer, or its value falls back to the default at the next read.
 */
#include "Settings.h"

#include <algorithm>
#include <cstdio>

#include "settings/IniGTError.h"

namespace brisel {

namespace {

// Gives UTF-8 whatever the locale; ToQList reads the bytes back as UTF-8 too, so non-ASCII text
// survives the round trip.
std::string S(const QString& text) { return text.toStdString(); }

QStringList ToQList(const std::vector<std::string>& list)
{
    QStringList out;
    for (const auto& s : list)
        out << QString::fromStdString(s);
    return out;
}

std::vector<std::string> ToStdList(const QStringList& list)
{
    std::vector<std::string> out;
    for (const auto& s : list)
        out.push_back(S(s));
    return out;
}

const char* kTelnet = "TELNET";

// The dialog keeps 4 entries; a count far above that is a damaged file, and reading each of its
// items (one file read apiece) would hold the start-up for minutes.
QStringList ReadShortList(const virelo::TIniGT& ini, const char* item)
{
    constexpr int kMaxEntries = 64;
    const int count = ini.ReadInt(kTelnet, std::string(item) + ".Count", 0);
    // The count is checked before ReadList touches the items: 64 entries are still read, 65 give
    // an empty list and a line on stderr. A missing count reads as 0 and passes.
    if (count > kMaxEntries) {
        std::fprintf(stderr, "brisel: [TELNET] %s holds %d entries; ignored\n", item, count);
        return {};
    }
    std::vector<std::string> list;
    ini.ReadList(kTelnet, item, list);
    return ToQList(list);
}

} // namespace

void ReadSettings(const virelo::TIniGT& ini, const QString& profile, TStoredState& state)
{
    const std::string p = S(profile);
    TProp& prop = state.Prop;
    int32_t port = ini.ReadInt(p, "COM-PORT", 1);
    // The Telnet choice is stored as a port number beyond the COM range, so it has to skip the
    // clamp, which would turn it into 255.
    if (port != static_cast<int32_t>(kTelnetPortNum)) {
        port = std::clamp(port, 1, 255);
    }
    prop.PortNum = static_cast<uint32_t>(port);
    prop.Baudrate = static_cast<uint32_t>(ini.ReadInt(p, "COM-BAUDRATE", 57600));
    prop.Databits = static_cast<uint8_t>(ini.ReadInt(p, "COM-DATABIT", 4));
    prop.Stopbits = static_cast<uint8_t>(ini.ReadInt(p, "COM-STOPBIT", 0));
    prop.Parity = static_cast<uint8_t>(ini.ReadInt(p, "COM-PARITY", 0));
    prop.FlowControl = ini.ReadInt(p, "COM-FLOWCTRL", 0);
    prop.DtrControl = static_cast<uint32_t>(ini.ReadInt(p, "COM-DTR", 1));
    prop.LineBreak = static_cast<uint8_t>(ini.ReadInt(p, "TERM-LINEBREAK", 2));
    prop.FontSize = ini.ReadInt(p, "TERM-FONTSIZE", 9);
    prop.TextColor = static_cast<uint32_t>(ini.ReadInt(p, "TERM-TEXTCOLOR", 16777215));
    prop.BackColor = static_cast<uint32_t>(ini.ReadInt(p, "TERM-BACKCOLOR", 0));
    state.Columns = ini.ReadInt(p, "TERM-COLUMNS", 80);
    state.Rows = ini.ReadInt(p, "TERM-ROWS", 24);
    state.UploadFile = QString::fromStdString(ini.ReadStr(p, "DOWNLOAD-FILENAME", ""));
    prop.Protocol = static_cast<uint8_t>(ini.ReadInt(p, "TERM-PROTOCOL", 0));
    state.TransCounter = ini.ReadInt(p, "TRANS-COUNTER", 0);
    state.USBEventDelay = std::clamp(ini.ReadInt(p, "SYS-USBEVENTDELAY", 50), 50, 10000);
    state.USBResetHoldingTime = ini.ReadInt(p, "SYS-USBRESHOLDTIME", 300);
    prop.BothUpdate = ini.ReadBool(p, "SYS-BOTHUPDATE", false);
    prop.MaxColCount = ini.ReadInt(p, "SYS-MAXCOLCOUNT", 5000);
    // From here on the section is TELNET, not the profile, so a host saved under one profile shows
    // up under the others.
    prop.TelnetHP = QString::fromStdString(ini.ReadStr(kTelnet, "HOST", "127.0.0.1"));
    prop.TelnetHL = ReadShortList(ini, "HLIST");
    prop.TelnetPP = QString::fromStdString(ini.ReadStr(kTelnet, "PORT", "23"));
    prop.TelnetPL = ReadShortList(ini, "PLIST");
}

namespace {

// The keys start-up and shutdown both write.
void WriteCommonKeys(virelo::TIniGT& ini, const std::string& p, const TStoredState& state)
{
    const TProp& prop = state.Prop;
    // The file takes signed 32-bit values, so unsigned fields are cast here and cast back in
    // ReadSettings, which keeps their bits.
    ini.WriteInt(p, "COM-PORT", static_cast<int32_t>(prop.PortNum));
    ini.WriteInt(p, "COM-BAUDRATE", static_cast<int32_t>(prop.Baudrate));
    ini.WriteInt(p, "COM-DATABIT", prop.Databits);
    ini.WriteInt(p, "COM-STOPBIT", prop.Stopbits);
    ini.WriteInt(p, "COM-PARITY", prop.Parity);
    ini.WriteInt(p, "COM-FLOWCTRL", prop.FlowControl);
    ini.WriteInt(p, "COM-DTR", static_cast<int32_t>(prop.DtrControl));
    ini.WriteInt(p, "TERM-LINEBREAK", prop.LineBreak);
    ini.WriteInt(p, "TERM-FONTSIZE", prop.FontSize);
    ini.WriteInt(p, "TERM-TEXTCOLOR", static_cast<int32_t>(prop.TextColor));
    ini.WriteInt(p, "TERM-BACKCOLOR", static_cast<int32_t>(prop.BackColor));
    ini.WriteInt(p, "TERM-PROTOCOL", prop.Protocol);
    ini.WriteInt(p, "TRANS-COUNTER", state.TransCounter);
    ini.WriteBool(p, "SYS-BOTHUPDATE", prop.BothUpdate);
    ini.WriteInt(p, "SYS-MAXCOLCOUNT", prop.MaxColCount);
    ini.WriteStr(kTelnet, "HOST", S(prop.TelnetHP));
    ini.WriteList(kTelnet, "HLIST", ToStdList(prop.TelnetHL));
    ini.WriteStr(kTelnet, "PORT", S(prop.TelnetPP));
    ini.WriteList(kTelnet, "PLIST", ToStdList(prop.TelnetPL));
}

} // namespace

void WriteStartupSettings(virelo::TIniGT& ini, const QString& profile, const TStoredState& state)
{
    const std::string p = S(profile);
    WriteCommonKeys(ini, p, state);
    // After ReadSettings this is the limited value: a file that held 20 gets 50 written back.
    ini.WriteInt(p, "SYS-USBEVENTDELAY", state.USBEventDelay);
    ini.WriteInt(p, "SYS-USBRESHOLDTIME", state.USBResetHoldingTime);
}

bool WriteShutdownSettings(virelo::TIniGT& ini, const QString& profile, const TStoredState& state)
{
    const std::string p = S(profile);
    try {
        // The first write that throws skips the rest, so the size and the upload file are not
        // written when a common key fails. The exception ends here and the caller sees only false.
        WriteCommonKeys(ini, p, state);
        ini.WriteInt(p, "TERM-COLUMNS", state.Columns);
        ini.WriteInt(p, "TERM-ROWS", state.Rows);
        ini.WriteStr(p, "DOWNLOAD-FILENAME", S(state.UploadFile));
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

} // namespace brisel
