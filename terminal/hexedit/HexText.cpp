/*
 * Turns hex text into bytes and back, and words the result for a status line. ParseHexText splits
 * the text at blanks and commas and hands each group to parseGroup, which adds either the group's
 * bytes or its issues to the shared result, so a bad group does not stop the ones after it. Issue
 * positions index the parsed text, so DescribeHexParse must be given that same text.
 */
#include "hexedit/HexText.h"

namespace brisel {
namespace {

bool isSeparator(QChar c) { return c.isSpace() || c == QLatin1Char(','); }

int digitValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

void parseGroup(QStringView text, qsizetype start, qsizetype end, THexParse& out)
{
    qsizetype first = start;
    // A bare "0x" is too short to count as a prefix, so its x is reported as a non-hex character.
    if (end - start > 2 && text[start] == QLatin1Char('0') && (text[start + 1] == QLatin1Char('x') || text[start + 1] == QLatin1Char('X')))
        first += 2;
    bool bad = false;
    for (qsizetype i = first; i < end; ++i) {
        if (digitValue(text[i]) >= 0)
            continue;
        // One issue covers a whole run of bad characters: "1xyz2" gives start 1, length 3. Setting
        // i to run - 1 lets the loop's own ++i land on the 2.
        qsizetype run = i;
        while (run < end && digitValue(text[run]) < 0)
            ++run;
        out.issues.append({i, run - i, THexProblem::hpNonHex});
        bad = true;
        i = run - 1;
    }
    if (bad)
        return;
    if ((end - first) % 2 != 0) {
        out.issues.append({start, end - start, THexProblem::hpOddDigits});
        return;
    }
    for (qsizetype i = first; i < end; i += 2) {
        out.bytes.append(char(digitValue(text[i]) << 4 | digitValue(text[i + 1])));
        out.byteStarts.append(i);
    }
}

} // namespace

THexParse ParseHexText(QStringView text)
{
    THexParse out;
    qsizetype i = 0;
    while (i < text.size()) {
        if (isSeparator(text[i])) {
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < text.size() && !isSeparator(text[end]))
            ++end;
        parseGroup(text, i, end, out);
        i = end;
    }
    return out;
}

QString FormatHex(const QByteArray& bytes, int perLine)
{
    QString text;
    text.reserve(bytes.size() * 3);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (i > 0)
            text += (perLine > 0 && i % perLine == 0) ? QLatin1Char('\n') : QLatin1Char(' ');
        // Without the quint8 cast, bytes from 0x80 up could be formatted as negative numbers.
        text += QStringLiteral("%1").arg(quint8(bytes[i]), 2, 16, QLatin1Char('0')).toUpper();
    }
    return text;
}

QString DescribeHexParse(const THexParse& parse, QStringView text)
{
    if (parse.Ok())
        return parse.bytes.size() == 1 ? QStringLiteral("1 byte") : QStringLiteral("%1 bytes").arg(parse.bytes.size());
    const THexIssue& issue = parse.issues.first();
    const QStringView before = text.left(issue.start);
    const qsizetype line = before.count(QLatin1Char('\n')) + 1;
    const qsizetype column = issue.start - (before.lastIndexOf(QLatin1Char('\n')) + 1) + 1;
    const QString where = QStringLiteral("line %1, column %2").arg(line).arg(column);
    const QString more = parse.issues.size() > 1 ? QStringLiteral(" (%1 problems)").arg(parse.issues.size()) : QString();
    if (issue.problem == THexProblem::hpOddDigits)
        return QStringLiteral("Odd number of digits at %1%2").arg(where, more);
    return QStringLiteral("Not a hex digit \"%1\" at %2%3").arg(text.mid(issue.start, qMin<qsizetype>(issue.length, 12)).toString(), where, more);
}

} // namespace brisel
