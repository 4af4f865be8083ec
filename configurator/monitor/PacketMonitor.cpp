/*
 * Carries packets from the feed to the views. Start gives the library the feed as tap context,
 * Poll decodes what is pending and appends it to the store, and signals tell the views which rows
 * and counts changed. Records are decoded in the order they arrived, since an answer is paired
 * with the request before it.
 */
#include "PacketMonitor.h"

#include "MonitorText.h"

#include <QSaveFile>

#include <sstream>

namespace tarvik {

TPacketMonitor::TPacketMonitor(TBusLibrary& bus, size_t capacity, QObject* parent)
    : QObject(parent), bus_(bus), feed_(capacity), store_(capacity)
{
    timer_.setInterval(100);
    connect(&timer_, &QTimer::timeout, this, &TPacketMonitor::Poll);
}

TPacketMonitor::~TPacketMonitor() { Stop(); }

bool TPacketMonitor::Start()
{
    if (!started_) {
        // Set before the tap is tried: even if SetTap returns false the timer runs, and Stop still
        // withdraws the tap.
        started_ = true;
        decoder_.Reset();
        timer_.start();
    }
    return bus_.SetTap(&TPacketFeed::Tap, &feed_);
}

void TPacketMonitor::Stop()
{
    if (!started_)
        return;
    // Once the tap is gone no bus thread touches the feed: what it holds can still be shown.
    bus_.SetTap(nullptr, nullptr);
    started_ = false;
    timer_.stop();
    Poll();
}

void TPacketMonitor::SetPaused(bool paused)
{
    if (paused == paused_)
        return;
    // Drains the feed under the old setting, so records from before the switch are stored or
    // counted by the rule that held when they came.
    Poll();
    paused_ = paused;
    notRecorded_ = 0;
    emit CountsChanged();
}

void TPacketMonitor::Clear()
{
    feed_.Take();
    feed_.TakeDropped();
    store_.Clear();
    notRecorded_ = 0;
    emit RowsReset();
    emit CountsChanged();
}

void TPacketMonitor::SetFilter(const TMonitorFilter& filter)
{
    store_.SetFilter(filter);
    emit RowsReset();
    emit CountsChanged();
}

void TPacketMonitor::Poll()
{
    std::vector<TTapRecord> records = feed_.Take();
    const size_t droppedInFeed = feed_.TakeDropped();
    if (records.empty() && droppedInFeed == 0)
        return;
    std::vector<TMonitorRow> rows;
    rows.reserve(records.size());
    // Decoded even while paused, so that the first answer after a pause finds its request.
    for (const TTapRecord& r : records)
        rows.push_back(decoder_.Decode(r));
    if (paused_) {
        notRecorded_ += rows.size() + droppedInFeed;
        emit CountsChanged();
        return;
    }
    const TMonitorStore::TChange change = store_.Append(std::move(rows));
    if (change.removedVisible > 0 || change.addedVisible > 0)
        emit RowsAppended(change.removedVisible, change.addedVisible);
    emit CountsChanged();
}

std::optional<QString> TPacketMonitor::SaveCsv(const QString& path) const
{
    std::ostringstream text;
    WriteCsvHeader(text);
    for (size_t i = 0; i < store_.VisibleCount(); ++i)
        WriteCsvRow(text, store_.Visible(i));
    const std::string bytes = text.str();
    // QSaveFile writes to a temporary file and replaces the target only on commit.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)
        || file.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size())
        || !file.commit())
        return QStringLiteral("Cannot save \"%1\": %2").arg(path, file.errorString());
    return std::nullopt;
}

} // namespace tarvik
