#pragma once
// Hex text as users type and paste it: byte pairs with or without blanks ("01 02", "0102"),
// commas and "0x" prefixes as in C sources. Everything else is a problem shown to the user;
// a text with problems is never sent.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>

namespace brisel {

enum class THexProblem {
    hpNonHex,    // a character that is neither a hex digit nor a separator
    hpOddDigits, // a group whose last digit has no partner
};

struct THexIssue {
    qsizetype start = 0; // character position in the text
    qsizetype length = 0;
    THexProblem problem = THexProblem::hpNonHex;
    bool operator==(const THexIssue&) const = default;
};

struct THexParse {
    QByteArray bytes;            // of the groups without problems
    QList<qsizetype> byteStarts; // text position of each byte's first digit
    QList<THexIssue> issues;
    bool Ok() const { return issues.isEmpty(); }
};

THexParse ParseHexText(QStringView text);

// "01 02 03 ...", `perLine` bytes to a line, no blank at a line's end.
QString FormatHex(const QByteArray& bytes, int perLine = 16);

// "3 bytes", "1 byte"; or the first problem ("Odd number of digits at line 2, column 5").
QString DescribeHexParse(const THexParse& parse, QStringView text);

} // namespace brisel
