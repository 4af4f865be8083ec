#pragma once
// A script file's text: loading, the split of a line into command, number and text, numbers,
// escapes, and the conversion to the bytes that go on the line.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <string>

namespace brisel {

// Larger files are refused rather than read into memory: no download script is that long.
inline constexpr qint64 kScriptFileMax = 16 * 1024 * 1024;

enum class TScriptLoad { Ok,
                         Missing,
                         TooLarge };

// The file's lines, each trimmed of blanks and control characters, empty ones left out. UTF-8
// and UTF-16 (either order) are known by their byte-order mark; anything else is the locale's
// character set.
TScriptLoad LoadScriptFile(const std::string& path, QStringList& lines);
QStringList ScriptLines(const QByteArray& bytes);

struct TScriptLine {
    QString command; // upper case
    QString number;  // the word after the command, as written
    QString text;    // after the number: up to the next double quote, leading quotes skipped
};
TScriptLine SplitScriptLine(const QString& line);

// Decimal with an optional sign; "$" or "0x" makes it hexadecimal. Nullopt when it is not a
// number or does not fit in 64 bits.
std::optional<int64_t> ParseScriptNumber(const QString& word);

// "\n", "\r", "\t", "\\" replaced in four passes, in that order.
QString ProcessEscapes(QString text);

// What goes on the line for a text: the locale's character set.
QByteArray ToAnsi(const QString& text);

} // namespace brisel
