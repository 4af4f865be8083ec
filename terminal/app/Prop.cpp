/*
 * Turns the numbers stored in TProp into texts for display and into the line settings the serial
 * port takes. ListText reads the lists by index and LineSettingsOf switches on the same positions,
 * so a list and its switch have to change together. The Telnet port number changes the result of
 * both naming functions, while LineSettingsOf pays no attention to it.
 */
#include "Prop.h"

namespace brisel {

const QStringList& DatabitsTexts()
{
    // The position is what TProp stores, and LineSettingsOf adds 4 to it, so the entries must stay
    // consecutive from "4".
    static const QStringList list{"4", "5", "6", "7", "8"};
    return list;
}
const QStringList& StopbitsTexts()
{
    static const QStringList list{"1", "1.5", "2"};
    return list;
}
const QStringList& ParityTexts()
{
    static const QStringList list{"Non", "Odd", "Even", "Mark", "Space"};
    return list;
}
const QStringList& FlowControlTexts()
{
    static const QStringList list{"Non", "Xon/Xoff", "RTS/CTS"};
    return list;
}
const QStringList& LineBreakTexts()
{
    static const QStringList list{"CRLF", "CR", "LF"};
    return list;
}
const QStringList& ProtocolTexts()
{
    static const QStringList list{"XModem", "XModem-1K", "XModem-G", "YModem", "YModem-G", "ZModem", "RawData(CM-5)"};
    return list;
}
const QStringList& BaudrateTexts()
{
    // Speeds are stored as values rather than positions, so adding or moving an entry does not
    // change the meaning of a stored setting.
    static const QStringList list{"110", "300", "600", "1200", "2400", "4800", "9600", "14400", "19200",
                                  "38400", "56000", "57600", "115200", "128000", "230400", "250000", "460800", "500000", "921600",
                                  "1000000", "1500000", "2000000", "3000000"};
    return list;
}

QString ListText(const QStringList& list, int index)
{
    return index >= 0 && index < list.size() ? list[index] : QString();
}

virelo::LineSettings LineSettingsOf(const TProp& prop)
{
    virelo::LineSettings s;
    s.baudRate = prop.Baudrate;
    s.dataBits = prop.Databits + 4;
    // Positions in StopbitsTexts: 1 is "1.5". A value outside the list falls back to one stop bit.
    switch (prop.Stopbits) {
    case 1: s.stopBits = virelo::StopBits::OneAndHalf; break;
    case 2: s.stopBits = virelo::StopBits::Two; break;
    default: s.stopBits = virelo::StopBits::One; break;
    }
    switch (prop.Parity) {
    case 1: s.parity = virelo::Parity::Odd; break;
    case 2: s.parity = virelo::Parity::Even; break;
    case 3: s.parity = virelo::Parity::Mark; break;
    case 4: s.parity = virelo::Parity::Space; break;
    default: s.parity = virelo::Parity::None; break;
    }
    switch (prop.FlowControl) {
    case 1: s.flow = virelo::FlowControl::XonXoff; break;
    case 2: s.flow = virelo::FlowControl::RtsCts; break;
    default: s.flow = virelo::FlowControl::None; break;
    }
    return s;
}

QString PortRowName(const TProp& prop)
{
    return prop.PortNum == kTelnetPortNum ? QStringLiteral("TELNET") : QStringLiteral("COM%1").arg(prop.PortNum);
}

QString ConnectionText(const TProp& prop)
{
    if (prop.PortNum == kTelnetPortNum)
        return "Telnet:" + prop.TelnetHP + ":" + prop.TelnetPP;
    // No flow control adds nothing rather than "-Non"; the defaults with FlowControl 2 give "COM1
    // 57600bps 8-Non-1-RTS/CTS".
    QString flow;
    if (prop.FlowControl == 1)
        flow = "-Xon/Xoff";
    else if (prop.FlowControl == 2)
        flow = "-RTS/CTS";
    return QStringLiteral("COM%1 %2bps ").arg(prop.PortNum).arg(prop.Baudrate) + ListText(DatabitsTexts(), prop.Databits)
        + "-" + ListText(ParityTexts(), prop.Parity) + "-" + ListText(StopbitsTexts(), prop.Stopbits) + flow;
}

} // namespace brisel
