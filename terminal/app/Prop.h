#pragma once
// The terminal's connection and display settings, the lists their indexes point into, and the
// settings file's keys.
#include <QString>
#include <QStringList>
#include <cstdint>

#include "serial/SerialPort.h"

namespace brisel {

constexpr uint32_t kTelnetPortNum = 999;

enum TSTHostMode { TSTNon = 0,
                   TSTCom = 1,
                   TSTTelnet = 2 };
// The port number kTelnetPortNum stands for the Telnet connection.
inline TSTHostMode HostModeOf(uint32_t portNum) { return portNum == kTelnetPortNum ? TSTTelnet : TSTCom; }

struct TProp {
    uint32_t PortNum = 1;
    uint32_t Baudrate = 57600;
    uint8_t Databits = 4;    // into DatabitsTexts: 4 = "8"
    uint8_t Stopbits = 0;    // into StopbitsTexts
    uint8_t Parity = 0;      // into ParityTexts
    int32_t FlowControl = 0; // 0 none, 1 XON/XOFF, 2 RTS/CTS
    uint32_t DtrControl = 1;
    uint8_t LineBreak = 2; // "CRLF", "CR", "LF"
    int32_t FontSize = 9;
    uint32_t TextColor = 16777215; // 0x00BBGGRR
    uint32_t BackColor = 0;
    uint8_t Protocol = 0;
    QString TelnetHP = QStringLiteral("127.0.0.1");
    QStringList TelnetHL;
    QString TelnetPP = QStringLiteral("23");
    QStringList TelnetPL;
    bool BothUpdate = false;
    int32_t MaxColCount = 5000;

    bool operator==(const TProp&) const = default;
};

const QStringList& DatabitsTexts();
const QStringList& StopbitsTexts();
const QStringList& ParityTexts();
const QStringList& FlowControlTexts();
const QStringList& LineBreakTexts();
const QStringList& ProtocolTexts();
const QStringList& BaudrateTexts();

// The text at an index of a list, or "" outside it (a hostile settings file).
QString ListText(const QStringList& list, int index);

// The serial line the settings describe.
virelo::LineSettings LineSettingsOf(const TProp& prop);

// The port list's row of the chosen connection: "COM3", or "TELNET".
QString PortRowName(const TProp& prop);

// "COM3 57600bps 8-Non-1", "Telnet:host:port".
QString ConnectionText(const TProp& prop);

} // namespace brisel
