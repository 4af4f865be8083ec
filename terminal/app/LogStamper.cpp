/*
 * Copies received bytes unchanged and inserts a time stamp before each line, with state_ carrying
 * the position in the line from one chunk to the next.
 */
#include "LogStamper.h"

namespace brisel {

QByteArray TLogStamper::StampText(const QDateTime& time)
{
    return "[" + time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toLatin1() + "] ";
}

QByteArray TLogStamper::Stamp(const char* data, qsizetype size, const QDateTime& arrived)
{
    QByteArray out;
    out.reserve(size + 32);
    QByteArray stamp;
    for (qsizetype i = 0; i < size; ++i) {
        const char c = data[i];
        // After "a\r", a next chunk "\nb" gets its stamp before b, not before the LF.
        const bool newLine = state_ == State::LineStart || (state_ == State::AfterCr && c != '\n');
        if (newLine) {
            if (stamp.isEmpty())
                stamp = StampText(arrived);
            out += stamp;
        }
        out += c;
        state_ = c == '\n' ? State::LineStart : c == '\r' ? State::AfterCr
                                                          : State::InLine;
    }
    return out;
}

} // namespace brisel
