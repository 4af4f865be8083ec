// The monitor against the simulated bus through both libraries: what the tap reports and how
// the rows read.
#include "monitor/MonitorText.h"
#include "monitor/PacketMonitor.h"

#include "bus-sim/DeviceOption.h"
#include "bus-sim/PtyBus.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace tarvik {
namespace {

using virelo::bus::sim::PtyBus;

// The destructor's body closes the port before the members go, and they go in reverse order: first
// the library, then the simulated bus it talks to.
struct TBench {
    PtyBus sim;
    TBusLibrary lib;
    uint64_t h = 0;

    // One library on a bus of the given devices, at 1000000 bps.
    bool open(int protocol, std::initializer_list<const char*> devices)
    {
        if (!sim.open())
            return false;
        for (const char* option : devices) {
            auto device = virelo::bus::sim::makeDevice(*virelo::bus::sim::parseDeviceOption(option));
            if (!device)
                return false;
            sim.withSim([&](auto& s) { s.add(std::move(*device)); });
        }
        sim.start();
        if (!(protocol == 1 ? lib.LoadBusLibrary("norvan", "NRV_") : lib.LoadBusLibrary("telvar", "TLV_")))
            return false;
        // The handle is kept in the member before the offset is set, so the destructor closes the
        // port even if that last step fails.
        h = lib.OpenPort(sim.devicePath().c_str(), 1000000);
        // Room for a loaded machine: a silent ID costs the whole allowance.
        return h != 0 && lib.SetTimeOutOffset(h, 30);
    }
    ~TBench()
    {
        if (h)
            lib.ClosePort(h);
    }
};

// The rows as the window's columns show them, from Dir on, without the times.
std::vector<std::string> cells(const TMonitorRow& row)
{
    std::vector<std::string> out;
    for (auto c : {TMonitorColumn::Direction, TMonitorColumn::Id, TMonitorColumn::Instruction, TMonitorColumn::Error,
                   TMonitorColumn::Address, TMonitorColumn::Length, TMonitorColumn::Params, TMonitorColumn::Checksum})
        out.push_back(CellText(row, c));
    return out;
}

std::vector<std::vector<std::string>> shown(const TPacketMonitor& monitor)
{
    std::vector<std::vector<std::string>> rows;
    for (size_t i = 0; i < monitor.Store().VisibleCount(); ++i)
        rows.push_back(cells(monitor.Store().Visible(i)));
    return rows;
}

using Rows = std::vector<std::vector<std::string>>;

// The expected rows come in pairs, a request and then its answer, with the eight cells in the
// order in which cells() lists the columns.
struct TExchangeCase {
    const char* name;
    int protocol;
    const char* device; // ID 1; ID 9 is silent
    // The test writes 1 here. The address leads the parameters of the Write request: 25 is 19 in
    // hexadecimal, and 65 is 41 00, because protocol 2.0 sends it as two bytes, low byte first.
    uint16_t ledAddress;
    Rows expected;
};

TEST(PacketMonitor, ShowsPingReadWriteAndASilentIdOnBothProtocols)
{
    // The Read asks for 9 bytes from address 0, which is 00 09 in protocol 1.0 and 00 00 09 00 in
    // 2.0. The answers open with the model number, low byte first: 0C 00 is 12 and FC 03 is 1020.
    const TExchangeCase cases[] = {
        {"protocol 1.0", 1, "AX-12:1:1:1000000", 25, {{"TX", "1", "Ping", "", "", "", "", "good"}, {"RX", "1", "Ping", "", "", "", "", "good"}, {"TX", "1", "Read", "", "0", "9", "00 09", "good"}, {"RX", "1", "Read", "", "0", "9", "0C 00 26 01 01 FA 00 00 FF", "good"}, {"TX", "1", "Write", "", "25", "1", "19 01", "good"}, {"RX", "1", "Write", "", "", "", "", "good"}, {"TX", "9", "Ping", "", "", "", "", "good"}, {"RX", "9", "Ping", "time-out", "", "", "", ""}}},
        {"protocol 2.0", 2, "XM430-W350:2:1:1000000", 65, {{"TX", "1", "Ping", "", "", "", "", "good"}, {"RX", "1", "Ping", "", "", "", "FC 03 26", "good"}, {"TX", "1", "Read", "", "0", "9", "00 00 09 00", "good"}, {"RX", "1", "Read", "", "0", "9", "FC 03 00 00 00 00 26 01 03", "good"}, {"TX", "1", "Write", "", "65", "1", "41 00 01", "good"}, {"RX", "1", "Write", "", "", "", "", "good"}, {"TX", "9", "Ping", "", "", "", "", "good"}, {"RX", "9", "Ping", "time-out", "", "", "", ""}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TBench bench;
        ASSERT_TRUE(bench.open(c.protocol, {c.device}));
        // Declared after the bench, so it is destroyed first and its Stop still finds a living
        // library to take the tap from.
        TPacketMonitor monitor(bench.lib);
        ASSERT_TRUE(monitor.Start());
        uint16_t err = 0;
        uint8_t header[9] = {};
        EXPECT_TRUE(bench.lib.Ping(bench.h, 1, &err));
        EXPECT_TRUE(bench.lib.ReadBlockData(bench.h, 1, 0, header, 9, &err));
        EXPECT_TRUE(bench.lib.WriteByteData(bench.h, 1, c.ledAddress, 1, &err));
        EXPECT_FALSE(bench.lib.Ping(bench.h, 9, &err));
        // No event loop runs in the test body, so the timer cannot fire and the pending records
        // are taken by hand.
        monitor.Poll();
        EXPECT_EQ(shown(monitor), c.expected);

        // Each answer's reply time is its distance from the request; times grow.
        const TMonitorStore& store = monitor.Store();
        // An assertion that ends the test, because the loop below indexes all eight rows.
        ASSERT_EQ(store.VisibleCount(), 8u);
        // Odd rows are the answers, each with its request just before it.
        for (size_t i = 1; i < 8; i += 2) {
            const TMonitorRow& request = store.Visible(i - 1);
            const TMonitorRow& answer = store.Visible(i);
            ASSERT_TRUE(answer.replyMs.has_value());
            // The tolerance is two microseconds, while the stamps count whole ones.
            EXPECT_NEAR(*answer.replyMs, answer.timeMs - request.timeMs, 0.002);
            // Each request is compared with the answer before it; the first has none and is held
            // against 0, the making of the monitor.
            EXPECT_GE(request.timeMs, i > 1 ? store.Visible(i - 2).timeMs : 0.0);
        }
        // The silent ID waited out its allowance, offset included.
        EXPECT_GE(*store.Visible(7).replyMs, 30.0);
    }
}

TEST(PacketMonitor, ShowsABadChecksumAndBytesThatAreNoPacket)
{
    for (int protocol : {1, 2}) {
        SCOPED_TRACE(protocol);
        TBench bench;
        // ID 1 answers properly until a fault is set on it below; ID 2 spoils the checksum of its
        // answer from the start.
        ASSERT_TRUE(bench.open(protocol, {protocol == 1 ? "AX-12:1:1:1000000" : "XM430-W350:2:1:1000000", protocol == 1 ? "AX-12:1:2:1000000:corrupt=1/checksum" : "XM430-W350:2:2:1000000:corrupt=1/checksum"}));
        TPacketMonitor monitor(bench.lib);
        ASSERT_TRUE(monitor.Start());
        uint16_t err = 0;
        EXPECT_FALSE(bench.lib.Ping(bench.h, 2, &err));
        // The checksum failure is one bit of the error word, so it is tested with a mask and other
        // bits may be set beside it.
        EXPECT_NE(err & VBUS_ERR_CHECKSUM, 0);
        bench.sim.withSim([&](auto& s) {
            s.find(protocol == 1 ? virelo::bus::Protocol::V1 : virelo::bus::Protocol::V2, 1)->faults.garbageNext = true;
        });
        EXPECT_FALSE(bench.lib.Ping(bench.h, 1, &err));
        monitor.Poll();

        const TMonitorStore& store = monitor.Store();
        // Each failed ping leaves three rows: the request, what came back, and the time-out. Rows
        // 0 to 2 belong to ID 2, rows 3 to 5 to ID 1.
        ASSERT_EQ(store.VisibleCount(), 6u);
        const TMonitorRow& bad = store.Visible(1);
        EXPECT_EQ(CellText(bad, TMonitorColumn::Checksum), "bad");
        // The ID is shown although the checksum is bad: such a packet is still taken apart into
        // its fields.
        EXPECT_EQ(bad.id, 2);
        EXPECT_EQ(CellText(store.Visible(2), TMonitorColumn::Error), "time-out");
        // The garbage reaches the monitor as noise, as long as the answer it replaced.
        const TMonitorRow& noise = store.Visible(4);
        EXPECT_EQ(noise.error, "noise");
        // A protocol 1.0 ping answer has 6 bytes: two of header, ID, length, error and checksum.
        // In 2.0 it has 14: four of header, ID, two of length, instruction, error, three
        // parameters and two of CRC.
        EXPECT_EQ(noise.params.size(), protocol == 1 ? 6u : 14u);
        EXPECT_EQ(noise.params.front(), 0x5A);
        EXPECT_EQ(store.Visible(5).error, "time-out");
        EXPECT_EQ(store.Visible(5).id, 1);
    }
}

TEST(PacketMonitor, FollowsTheLibraryAcrossAProtocolSwitchAndStopsWhenClosed)
{
    TBench bench;
    // Both devices have ID 1 but speak different protocols, so the same ping reaches one before
    // the switch and the other after it.
    ASSERT_TRUE(bench.open(1, {"AX-12:1:1:1000000", "XM430-W350:2:1:1000000"}));
    TPacketMonitor monitor(bench.lib);
    ASSERT_TRUE(monitor.Start());
    uint16_t err = 0;
    EXPECT_TRUE(bench.lib.Ping(bench.h, 1, &err));
    bench.lib.ClosePort(bench.h);
    // The protocol switch loads the other library: the tap follows.
    ASSERT_TRUE(bench.lib.LoadBusLibrary("telvar", "TLV_"));
    // Stored back in the bench, so that its destructor closes this port and not the one closed
    // above.
    bench.h = bench.lib.OpenPort(bench.sim.devicePath().c_str(), 1000000);
    ASSERT_NE(bench.h, 0u);
    bench.lib.SetTimeOutOffset(bench.h, 30);
    EXPECT_TRUE(bench.lib.Ping(bench.h, 1, &err));
    monitor.Poll();
    // Two rows for each of the two pings: the switch of libraries does not empty the store.
    ASSERT_EQ(monitor.Store().VisibleCount(), 4u);
    EXPECT_EQ(monitor.Store().Visible(0).protocol, 1);
    EXPECT_EQ(monitor.Store().Visible(3).protocol, 2);
    EXPECT_EQ(CellText(monitor.Store().Visible(3), TMonitorColumn::Params), "FC 03 26");

    // Paused, nothing is recorded but it is counted; stopped, the library reports nothing.
    monitor.SetPaused(true);
    EXPECT_TRUE(bench.lib.Ping(bench.h, 1, &err));
    monitor.Poll();
    EXPECT_EQ(monitor.Store().VisibleCount(), 4u);
    // The one ping made during the pause, counted as its request and its answer.
    EXPECT_EQ(monitor.NotRecorded(), 2u);
    // Recording resumes before Stop, so that the unchanged row count at the end is owed to the
    // missing tap and not to the pause.
    monitor.SetPaused(false);
    monitor.Stop();
    EXPECT_TRUE(bench.lib.Ping(bench.h, 1, &err));
    monitor.Poll();
    EXPECT_EQ(monitor.Store().VisibleCount(), 4u);
}

TEST(PacketMonitor, TakesPacketsFromABusThreadAndStopsWithoutLosingWhatCame)
{
    TBench bench;
    ASSERT_TRUE(bench.open(1, {"AX-12:1:1:1000000"}));
    TPacketMonitor monitor(bench.lib);
    ASSERT_TRUE(monitor.Start());
    std::atomic<bool> done{false};
    std::atomic<int> pings{0};
    std::thread bus([&] {
        uint16_t err = 0;
        while (!done) {
            bench.lib.Ping(bench.h, 1, &err);
            // Counted only after Ping has returned, so the number never includes an exchange still
            // under way.
            ++pings;
        }
    });
    // This thread alone fills and reads the store through Poll; the bus thread only pushes into
    // the locked feed. 200 rows are about a hundred pings.
    while (monitor.Store().Count() < 200)
        monitor.Poll();
    // Read before Stop, so every ping it counts has delivered both its records by then, and Stop's
    // last Poll must bring them into the store.
    const int pingsBefore = pings;
    monitor.Stop();
    const size_t atStop = monitor.Store().Count();
    const int pingsAfter = pings;
    // The thread is told to end only now, so that Stop ran while pings were still going out.
    done = true;
    bus.join();
    monitor.Poll();
    // After Stop the library reports nothing more; what it reported before is all there.
    EXPECT_EQ(monitor.Store().Count(), atStop);
    // Every ping done before Stop is there in full; one under way may have its request only.
    EXPECT_GE(atStop, 2u * static_cast<size_t>(pingsBefore));
    EXPECT_LE(atStop, 2u * static_cast<size_t>(pingsAfter) + 1);
    // The bound i + 1 < atStop skips a lone request at the end, whose answer came after the tap
    // was gone.
    for (size_t i = 0; i + 1 < atStop; i += 2) {
        EXPECT_EQ(monitor.Store().Visible(i).direction, TPacketDirection::Sent);
        EXPECT_EQ(monitor.Store().Visible(i + 1).direction, TPacketDirection::Received);
    }
}

TEST(PacketMonitor, ALibraryWithoutATapRunsUnmonitored)
{
    TBusLibrary lib;
    ASSERT_TRUE(lib.LoadBusLibrary("busnoreset", "NRX_"));
    TPacketMonitor monitor(lib);
    // Start returns false here, yet the monitor counts as started and the wish for a tap stays
    // with the bus object.
    EXPECT_FALSE(monitor.Start());
    EXPECT_FALSE(monitor.TapAvailable());
    // The next library that has one gets the tap.
    ASSERT_TRUE(lib.LoadBusLibrary("norvan", "NRV_"));
    // The answer depends on the library loaded at the moment, so it changes without another call
    // of Start.
    EXPECT_TRUE(monitor.TapAvailable());
}

TEST(PacketMonitor, SavesTheFilteredRowsAsCsvAndSaysWhyASaveFailed)
{
    TBench bench;
    ASSERT_TRUE(bench.open(1, {"AX-12:1:1:1000000", "AX-12:1:2:1000000"}));
    TPacketMonitor monitor(bench.lib);
    ASSERT_TRUE(monitor.Start());
    uint16_t err = 0;
    uint8_t byte = 0;
    // Two exchanges for each of two IDs, with two rows to an exchange, make the eight rows
    // expected below.
    for (uint8_t id : {1, 2}) {
        EXPECT_TRUE(bench.lib.Ping(bench.h, id, &err));
        EXPECT_TRUE(bench.lib.ReadByteData(bench.h, id, 3, &byte, &err));
    }
    monitor.Poll();
    ASSERT_EQ(monitor.Store().VisibleCount(), 8u);

    struct TFilterCase {
        TMonitorFilter filter;
        size_t rows;
    };
    // Answers match the instruction filter because a status row carries the instruction it
    // answers. ID 2 has a Ping and a Read, hence 4 rows; ID 1 with Ping alone has 2.
    const TFilterCase filters[] = {
        {{2, std::nullopt}, 4},
        {{std::nullopt, uint8_t{0x02}}, 4}, // Read: requests and their answers
        {{1, uint8_t{0x01}}, 2},
        {{7, std::nullopt}, 0},
    };
    for (const auto& f : filters) {
        // Each filter replaces the one before and is applied to all stored rows, so no packets
        // need to be sent again.
        monitor.SetFilter(f.filter);
        EXPECT_EQ(monitor.Store().VisibleCount(), f.rows);
    }

    // Leaves the Read of ID 2, its request and answer, as the two data rows of the file.
    monitor.SetFilter({2, uint8_t{0x02}});
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("packets.csv"));
    ASSERT_FALSE(monitor.SaveCsv(path).has_value());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    ASSERT_EQ(lines.size(), 4); // header, two rows, the empty rest after the last CR LF
    // Splitting at LF leaves the CR at the end of each line, hence the \r here and below.
    EXPECT_EQ(lines[0], "Time (ms),Dir,Protocol,ID,Instruction,Error,Address,Length,Parameters,Checksum,Reply (ms)\r");
    // 03 01 is address 3 and length 1. Nothing follows the last comma, since a request has no
    // reply time.
    EXPECT_TRUE(lines[1].contains(",TX,1.0,2,Read,,3,1,03 01,good,\r")) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].contains(",RX,1.0,2,Read,,3,1,")) << lines[2].toStdString();

    // The folder does not exist, so the file cannot be opened; the message quotes the path, which
    // the check below looks for.
    const auto error = monitor.SaveCsv(dir.filePath(QStringLiteral("no-such-folder/packets.csv")));
    ASSERT_TRUE(error.has_value());
    EXPECT_TRUE(error->contains(QStringLiteral("no-such-folder"))) << error->toStdString();
}

} // namespace
} // namespace tarvik
