#pragma once
// What the properties dialog writes into TProp when the user presses OK.
#include <QString>
#include <QStringList>

#include "Prop.h"

namespace brisel {

struct TPropertyChoices {
    QString Row; // the selected port row ("COM3", "TELNET"), empty for none
    QString Baudrate;
    int Databits = 4, Stopbits = 0, Parity = 0, FlowControl = 0;
    int LineBreak = 2, Protocol = 0;
    QString FontSize = QStringLiteral("9");
    uint32_t TextColor = 16777215, BackColor = 0;
    QString Host, Port;
    bool BothUpdate = false;
    int MaxColCount = 5000;
};

struct TPropertyResult {
    bool Ok = true;           // the dialog closes with OK (false: cancel)
    bool BadBaudrate = false; // error beep
};

// Writes the choices into `prop` as the OK button does.
TPropertyResult WritePropertyChoices(const TPropertyChoices& choices, TProp& prop);
// The message for a typed baud rate that is no speed (empty, not a number, 0), `kept` staying.
QString BadBaudrateText(const QString& typed, uint32_t kept);
// Puts a text at the top of a remembered list (when not in it yet), keeping at most 4 entries.
void RememberEntry(QStringList& list, const QString& text);
// Why this system cannot set the line with these data-bits and stop-bits list indexes, or an
// empty text when it can.
QString LineChoiceProblem(int databits, int stopbits);
// The font-size entry the dialog shows for a stored size: itself when offered (7..20), else "9".
QString FontSizeEntry(int fontSize);

} // namespace brisel
