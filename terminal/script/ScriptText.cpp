/*
 * Turns the bytes of a script file into clean lines, and one line into its parts and values.
 * LoadScriptFile reads the bytes and hands them to ScriptLines, which decodes and cuts them.
 * SplitScriptLine returns the number and the text of a line still as strings; ParseScriptNumber
 * and ProcessEscapes then give their values, and ToAnsi makes bytes of a text. The functions share
 * no state.
 */
#include "ScriptText.h"

#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>

#include <limits>

namespace brisel {

namespace {

bool IsBlank(QChar c) { return c == u' ' || c == u'\t'; }

QString Trimmed(const QString& line)
{
    qsizetype begin = 0, end = line.size();
    while (begin < end && line[begin].unicode() <= 0x20)
        ++begin;
    while (end > begin && line[end - 1].unicode() <= 0x20)
        --end;
    return line.mid(begin, end - begin);
}

QString Decode(const QByteArray& bytes)
{
    // The mark is cut off before decoding, so it can't become part of the first command.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QStringDecoder(QStringConverter::Utf8).decode(bytes.mid(3));
    if (bytes.startsWith("\xFF\xFE"))
        return QStringDecoder(QStringConverter::Utf16LE).decode(bytes.mid(2));
    if (bytes.startsWith("\xFE\xFF"))
        return QStringDecoder(QStringConverter::Utf16BE).decode(bytes.mid(2));
    return QStringDecoder(QStringConverter::System).decode(bytes);
}

} // namespace

QStringList ScriptLines(const QByteArray& bytes)
{
    QString text = Decode(bytes);
    QStringList lines;
    qsizetype start = 0;
    // The index runs one past the last character so that a final line without a line break is
    // added too. CR and LF each end a piece: "A\r\nB" gives "A", an empty piece that is dropped,
    // and "B".
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != u'\n' && text[i] != u'\r')
            continue;
        QString line = Trimmed(text.mid(start, i - start));
        if (!line.isEmpty())
            lines.append(line);
        start = i + 1;
    }
    return lines;
}

TScriptLoad LoadScriptFile(const std::string& path, QStringList& lines)
{
    // Cleared first, so a refused file leaves no lines of an earlier script behind.
    lines.clear();
    QFile file(QString::fromStdString(path));
    if (path.empty() || !file.open(QIODevice::ReadOnly))
        return TScriptLoad::Missing;
    // Read one byte past the limit rather than trusting the size: the file may still grow.
    QByteArray bytes = file.read(kScriptFileMax + 1);
    if (bytes.size() > kScriptFileMax)
        return TScriptLoad::TooLarge;
    lines = ScriptLines(bytes);
    return TScriptLoad::Ok;
}

TScriptLine SplitScriptLine(const QString& line)
{
    TScriptLine parts;
    qsizetype i = 0;
    const qsizetype n = line.size();
    // At the end of the line this gives an empty string, so a missing command or number needs no
    // check here.
    auto word = [&] {
        while (i < n && IsBlank(line[i]))
            ++i;
        qsizetype start = i;
        while (i < n && !IsBlank(line[i]))
            ++i;
        return line.mid(start, i - start);
    };
    parts.command = word().toUpper();
    parts.number = word();
    while (i < n && IsBlank(line[i]))
        ++i;
    // Text without quotes keeps its inner blanks. With quotes, what follows the closing one is
    // dropped: "a b" c gives a b.
    while (i < n && line[i] == u'"')
        ++i;
    qsizetype start = i;
    while (i < n && line[i] != u'"')
        ++i;
    parts.text = line.mid(start, i - start);
    return parts;
}

std::optional<int64_t> ParseScriptNumber(const QString& word)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < word.size() && (word[i] == u'-' || word[i] == u'+'))
        negative = word[i++] == u'-';
    int base = 10;
    if (i < word.size() && word[i] == u'$') {
        base = 16;
        ++i;
    } else if (i + 1 < word.size() && word[i] == u'0' && (word[i + 1] == u'x' || word[i + 1] == u'X')) {
        base = 16;
        i += 2;
    }
    if (i >= word.size())
        return std::nullopt;
    // Accumulated as a negative number so that the smallest 64-bit value fits too.
    int64_t value = 0;
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    for (; i < word.size(); ++i) {
        int digit;
        char16_t c = word[i].unicode();
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (base == 16 && c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (base == 16 && c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        else
            return std::nullopt;
        // Tested before the multiplication, which could overflow. Division rounds towards zero: in
        // decimal, -922337203685477580 may still take the digit 8, which gives exactly kMin, but
        // not a 9.
        if (value < (kMin + digit) / base)
            return std::nullopt;
        value = value * base - digit;
    }
    if (negative)
        return value;
    // The smallest value has no positive counterpart in 64 bits, so it is accepted only with a
    // minus sign.
    if (value == kMin)
        return std::nullopt;
    return -value;
}

QString ProcessEscapes(QString text)
{
    text.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
    text.replace(QStringLiteral("\\r"), QStringLiteral("\r"));
    text.replace(QStringLiteral("\\t"), QStringLiteral("\t"));
    text.replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
    return text;
}

QByteArray ToAnsi(const QString& text) { return QStringEncoder(QStringConverter::System).encode(text); }

} // namespace brisel
