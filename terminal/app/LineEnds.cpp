#include "LineEnds.h"

namespace brisel {

namespace {

QByteArray LineEndBytes(TSendLineEnd choice)
{
    switch (choice) {
    case TSendLineEnd::LF: return QByteArray("\n");
    case TSendLineEnd::CRLF: return QByteArray("\r\n");
    case TSendLineEnd::CR:
    case TSendLineEnd::AsIs: break;
    }
    return QByteArray("\r");
}

// Replaces each line break (CR LF counted once) by `lineEnd`.
QByteArray ReplaceLineBreaks(const QByteArray& text, const QByteArray& lineEnd)
{
    QByteArray out;
    out.reserve(text.size() + text.size() / 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r') {
            out += lineEnd;
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else if (c == '\n') {
            out += lineEnd;
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

QByteArray EnterBytes(TSendLineEnd choice) { return LineEndBytes(choice); }

QByteArray ConvertLineEnds(const QByteArray& text, TSendLineEnd choice)
{
    if (choice == TSendLineEnd::AsIs)
        return text;
    return ReplaceLineBreaks(text, LineEndBytes(choice));
}

QByteArray EchoLineEnds(const QByteArray& sent, TLineBreak screenMode)
{
    if (!sent.contains('\r') && !sent.contains('\n'))
        return sent;
    // In CR mode a CR is a whole new line already and an LF would add a second one.
    return ReplaceLineBreaks(sent, screenMode == TLineBreak::CR ? QByteArray("\r") : QByteArray("\r\n"));
}

} // namespace brisel
