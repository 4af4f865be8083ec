#pragma once
// The text log's line stamps: the received bytes go to the file as they came, and in front of
// each line stands the local time its first byte arrived. A line ends at LF, at CR LF, or at a
// CR followed by anything else (boards that end lines with CR alone).
#include <QByteArray>
#include <QDateTime>

namespace brisel {

class TLogStamper {
public:
    // The bytes to write for `data`, which arrived at `arrived`; a line whose first byte is
    // still to come gets its stamp when that byte arrives, so a line split over chunks keeps
    // the time of its start.
    QByteArray Stamp(const char* data, qsizetype size, const QDateTime& arrived);
    // "[2027-01-04 07:23:25.123] "
    static QByteArray StampText(const QDateTime& time);

private:
    enum class State { LineStart,
                       InLine,
                       AfterCr };
    State state_ = State::LineStart;
};

} // namespace brisel
