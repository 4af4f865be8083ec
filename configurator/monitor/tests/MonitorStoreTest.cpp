// The row store's bound and filter, and the feed's, without a bus.
#include "monitor/MonitorStore.h"
#include "monitor/MonitorText.h"
#include "monitor/PacketFeed.h"

#include <gtest/gtest.h>

#include <sstream>

namespace tarvik {
namespace {

TMonitorRow row(int id, uint8_t instruction)
{
    TMonitorRow r;
    r.id = id;
    r.instruction = instruction;
    return r;
}

std::vector<int> visibleIds(const TMonitorStore& store)
{
    std::vector<int> ids;
    for (size_t i = 0; i < store.VisibleCount(); ++i)
        ids.push_back(store.Visible(i).id);
    return ids;
}

TEST(MonitorStore, KeepsTheNewestRowsAndTellsTheViewWhatChanged)
{
    TMonitorStore store(4);
    // Only instruction 0x02 passes, so the Ping rows below take up room in the store without being
    // visible.
    store.SetFilter({std::nullopt, uint8_t{0x02}});
    // ids 1..3 Read, 4 Ping, 5..6 Read
    auto change = store.Append({row(1, 2), row(2, 2), row(3, 2)});
    EXPECT_EQ(change.removedVisible, 0u);
    EXPECT_EQ(change.addedVisible, 3u);
    change = store.Append({row(4, 1), row(5, 2), row(6, 2)});
    EXPECT_EQ(store.Count(), 4u);
    EXPECT_EQ(store.Dropped(), 2u);
    // Six rows in a store of four push out ids 1 and 2, both visible. Of the new rows 5 and 6 are
    // shown and 4 is hidden.
    EXPECT_EQ(change.removedVisible, 2u);
    EXPECT_EQ(change.addedVisible, 2u);
    EXPECT_EQ(visibleIds(store), (std::vector<int>{3, 5, 6}));

    // A batch larger than the store: only its newest rows are kept, rows it added and dropped
    // again are never reported.
    change = store.Append({row(7, 2), row(8, 2), row(9, 2), row(10, 1), row(11, 2), row(12, 2)});
    // The store held 3, 4, 5 and 6, and all four go, three of them visible. Of the new rows 9 to
    // 12 stay, and 10 is hidden.
    EXPECT_EQ(change.removedVisible, 3u);
    EXPECT_EQ(change.addedVisible, 3u);
    EXPECT_EQ(visibleIds(store), (std::vector<int>{9, 11, 12}));
    // The 2 from before, the 4 old rows, and 7 and 8 from this batch.
    EXPECT_EQ(store.Dropped(), 8u);

    // Without a filter row 10 appears: hidden rows are kept, not discarded.
    store.SetFilter({});
    EXPECT_EQ(visibleIds(store), (std::vector<int>{9, 10, 11, 12}));
    store.Clear();
    EXPECT_EQ(store.VisibleCount(), 0u);
    EXPECT_EQ(store.Dropped(), 0u);
    store.Append({row(13, 1)});
    EXPECT_EQ(visibleIds(store), (std::vector<int>{13}));
}

TEST(MonitorStore, HoldsAHundredThousandRowsByDefault)
{
    TMonitorStore store;
    std::vector<TMonitorRow> rows(100005, row(1, 1));
    // Marks the newest row, to show that the five dropped ones came from the front.
    rows.back().id = 2;
    store.Append(std::move(rows));
    EXPECT_EQ(store.Count(), 100000u);
    EXPECT_EQ(store.Dropped(), 5u);
    EXPECT_EQ(store.Visible(store.VisibleCount() - 1).id, 2);
}

TEST(PacketFeed, DropsTheOldestRecordsWhenTheReaderIsBehind)
{
    TPacketFeed feed(3);
    for (uint64_t t = 1; t <= 5; ++t) {
        const uint8_t bytes[] = {0xFF, static_cast<uint8_t>(t)};
        // The array lives for one pass of the loop only, so the check of the payload below also
        // proves that Tap copied the bytes.
        const VBUS_TapRecord record{7, t, bytes, 2, VBUS_TAP_NOISE, 1};
        TPacketFeed::Tap(&feed, &record);
    }
    const auto taken = feed.Take();
    ASSERT_EQ(taken.size(), 3u);
    // Records 1 and 2 of the five were pushed out, which leaves 3 as the oldest.
    EXPECT_EQ(taken.front().bytes, (std::vector<uint8_t>{0xFF, 3}));
    EXPECT_LE(taken.front().timeUs, taken.back().timeUs) << "stamped on one clock, in order";
    EXPECT_EQ(feed.TakeDropped(), 2u);
    EXPECT_TRUE(feed.Take().empty());
}

TEST(MonitorText, QuotesCsvFieldsAndWritesJsonNulls)
{
    TMonitorRow r;
    r.direction = TPacketDirection::Received;
    r.error = "Input Voltage, Overload";
    r.id = 3;
    std::ostringstream csv;
    WriteCsvRow(csv, r);
    EXPECT_NE(csv.str().find(",\"Input Voltage, Overload\","), std::string::npos) << csv.str();
    EXPECT_EQ(JsonRow(r), "{\"time_ms\": 0.000, \"direction\": \"RX\", \"protocol\": 1, \"id\": 3, \"instruction\": null, "
                          "\"error\": \"Input Voltage, Overload\", \"address\": null, \"length\": null, \"params\": \"\", "
                          "\"checksum\": null, \"reply_ms\": null}");
    // 0x84 is the alert bit 0x80 with error number 4; 0x21 is the two alarm bits 0x01 and 0x20.
    EXPECT_EQ(StatusErrorText(2, 0x84), "Data Range Error, Alert");
    EXPECT_EQ(StatusErrorText(1, 0x21), "Input Voltage, Overload");
}

} // namespace
} // namespace tarvik
