/*
 * Carries the dialog's choices into TProp and checks single entries for it. WritePropertyChoices
 * settles the connection first, then the speed, then copies the rest; a bad row or speed is
 * flagged in the result and does not stop the later fields from being written.
 */
#include "PropertyChoices.h"

namespace brisel {

void RememberEntry(QStringList& list, const QString& text)
{
    // A known text keeps its place. Adding e to a, b, c, d gives e, a, b, c.
    if (list.contains(text))
        return;
    list.prepend(text);
    while (list.size() > 4)
        list.removeLast();
}

QString LineChoiceProblem(int databits, int stopbits)
{
    // Parity, flow control and speed keep TProp's defaults, so the answer covers just this pair of
    // indexes.
    TProp prop;
    prop.Databits = static_cast<uint8_t>(databits);
    prop.Stopbits = static_cast<uint8_t>(stopbits);
    return QString::fromStdString(virelo::UnsupportedLineSettings(LineSettingsOf(prop)));
}

QString FontSizeEntry(int fontSize)
{
    return fontSize >= 7 && fontSize <= 20 ? QString::number(fontSize) : QStringLiteral("9");
}

QString BadBaudrateText(const QString& typed, uint32_t kept)
{
    return QStringLiteral("Baudrate \"%1\" is not a speed; %2 bps kept").arg(typed.trimmed()).arg(kept);
}

TPropertyResult WritePropertyChoices(const TPropertyChoices& c, TProp& prop)
{
    TPropertyResult result;
    prop.BothUpdate = c.BothUpdate;
    prop.MaxColCount = c.MaxColCount;
    if (c.Row == QLatin1String("TELNET")) {
        prop.PortNum = kTelnetPortNum;
        // With either part empty the earlier address and both remembered lists stay, though
        // PortNum already selects Telnet.
        if (!c.Host.isEmpty() && !c.Port.isEmpty()) {
            prop.TelnetHP = c.Host;
            prop.TelnetPP = c.Port;
            RememberEntry(prop.TelnetHL, c.Host);
            RememberEntry(prop.TelnetPL, c.Port);
        }
    } else if (!c.Row.isEmpty()) {
        bool ok = false;
        // "COM3" gives 3; a row that leaves no number selects port 1 and clears Ok.
        uint n = QString(c.Row).remove("COM").toUInt(&ok);
        if (ok) {
            prop.PortNum = n;
        } else {
            prop.PortNum = 1;
            result.Ok = false;
        }
    }
    bool ok = false;
    uint baud = c.Baudrate.trimmed().toUInt(&ok, 10);
    if (ok && baud > 0)
        prop.Baudrate = baud;
    else
        result.BadBaudrate = true;
    prop.Databits = static_cast<uint8_t>(c.Databits);
    prop.Stopbits = static_cast<uint8_t>(c.Stopbits);
    prop.Parity = static_cast<uint8_t>(c.Parity);
    prop.FlowControl = c.FlowControl;
    prop.FontSize = c.FontSize.toInt();
    prop.LineBreak = static_cast<uint8_t>(c.LineBreak);
    prop.TextColor = c.TextColor;
    prop.BackColor = c.BackColor;
    prop.Protocol = static_cast<uint8_t>(c.Protocol);
    return result;
}

} // namespace brisel
