// The simulator engine without a pty: bytes in, answers and their delays out.
#include "bus-sim/BusSim.h"
#include "bus-sim/DeviceOption.h"

#include "catalogue/ModelTable.h"

#include <gtest/gtest.h>

#include <random>

namespace virelo::bus::sim {
namespace {

using Bytes = std::vector<uint8_t>;
using std::chrono::microseconds;

// The AX map as far as these tests need it, for as long as the catalogue has none.
void ensureAXMap()
{
    auto& map = tarvik::CatalogueMap(tarvik::TMemMapName::MemMapAX);
    if (!map.empty())
        return;
    map.resize(50);
    for (auto& e : map) {
        e.ItemsDest = tarvik::dsRAM;
        e.MaxValue = 255;
    }
    auto item = [&](int a, int width, tarvik::TItemsDest dest, int64_t lo, int64_t hi) {
        map[static_cast<size_t>(a)].MargeNext = static_cast<int16_t>(width - 1);
        map[static_cast<size_t>(a)].ItemsDest = dest;
        map[static_cast<size_t>(a)].MinValue = lo;
        map[static_cast<size_t>(a)].MaxValue = hi;
    };
    item(0, 2, tarvik::dsROM, 0, 65535);
    item(2, 1, tarvik::dsROM, 0, 255);
    item(3, 1, tarvik::dsEEP, 0, 253);
    item(4, 1, tarvik::dsEEP, 0, 254);
    map[10].nonsense = true;
    item(30, 2, tarvik::dsRAM, 0, 1023);
    item(36, 2, tarvik::dsROM, 0, 1023);
}

SimDevice device(const char* option)
{
    std::string error;
    auto d = makeDevice(*parseDeviceOption(option, &error), &error);
    EXPECT_TRUE(d) << error;
    return std::move(*d);
}

Bytes request(Protocol p, uint8_t id, uint8_t inst, Bytes params) { return buildInstruction(p, id, inst, params); }

const auto kNow = Clock::time_point{} + std::chrono::hours(1);

TEST(BusSim, WritesAreHonouredByAreaAndRangeOrRefusedWhole)
{
    ensureAXMap();
    BusSim sim({.returnDelay = false});
    sim.add(device("AX-12:1:1:1000000"));
    struct Row {
        const char* name;
        Bytes params;
        uint8_t error;
    };
    const Row rows[] = {
        {"goal in range", {30, 0x00, 0x02}, 0},
        {"goal past its maximum", {30, 0x00, 0x04}, error1::Range},
        {"firmware is read-only", {2, 9}, error1::Range},
        {"present position is read-only", {36, 1, 0}, error1::Range},
        {"goal and a read-only item together", {35, 0, 0}, error1::Range},
        {"past the end of the table", {49, 1, 1}, error1::Range},
    };
    for (const Row& row : rows) {
        const Bytes before(sim.devices()[0].table().begin(), sim.devices()[0].table().end());
        const auto replies = sim.feed(request(Protocol::V1, 1, instruction::Write, row.params), 1000000, kNow);
        ASSERT_EQ(replies.size(), 1u) << row.name;
        EXPECT_EQ(replies[0].bytes[4], row.error) << row.name;
        if (row.error) {
            EXPECT_EQ(Bytes(sim.devices()[0].table().begin(), sim.devices()[0].table().end()), before) << row.name;
        }
    }
    EXPECT_EQ(sim.devices()[0].table()[31], 2);
    // A reserved byte inside a longer write keeps its value.
    sim.feed(request(Protocol::V1, 1, instruction::Write, {9, 0, 0x55, 50}), 1000000, kNow);
    EXPECT_EQ(sim.devices()[0].table()[10], 0);
}

TEST(BusSim, RebootRestoresVolatileItemsAndTheStatusLevelDecidesWhatIsAnswered)
{
    ensureAXMap();
    BusSim sim({.returnDelay = false});
    sim.add(device("AX-12:1:1:1000000"));
    const SimDevice& ax = sim.devices()[0];
    ASSERT_EQ(sim.feed(request(Protocol::V1, 1, instruction::Write, {25, 1}), 1000000, kNow).size(), 1u);
    EXPECT_EQ(ax.table()[25], 1);
    ASSERT_EQ(sim.feed(request(Protocol::V1, 1, instruction::Reboot, {}), 1000000, kNow).size(), 1u);
    EXPECT_EQ(ax.table()[25], 0);
    // Level 1: pings and reads only; level 0: pings only.
    EXPECT_EQ(sim.feed(request(Protocol::V1, 1, instruction::Write, {16, 1}), 1000000, kNow).size(), 1u);
    EXPECT_EQ(sim.feed(request(Protocol::V1, 1, instruction::Read, {0, 2}), 1000000, kNow).size(), 1u);
    EXPECT_EQ(sim.feed(request(Protocol::V1, 1, instruction::Write, {16, 0}), 1000000, kNow).size(), 0u);
    EXPECT_EQ(sim.feed(request(Protocol::V1, 1, instruction::Read, {0, 2}), 1000000, kNow).size(), 0u);
    EXPECT_EQ(sim.feed(request(Protocol::V1, 1, instruction::Ping, {}), 1000000, kNow).size(), 1u);
    // The factory reset brings the shipped ID, speed and level back after answering.
    const auto replies = sim.feed(request(Protocol::V1, 1, instruction::Write, {3, 9}), 1000000, kNow);
    EXPECT_TRUE(replies.empty());
    EXPECT_EQ(ax.id(), 9);
    EXPECT_EQ(sim.feed(request(Protocol::V1, 9, instruction::FactoryReset, {}), 1000000, kNow).size(), 0u);
    EXPECT_EQ(ax.id(), 1);
    EXPECT_EQ(ax.table()[16], 2);
    EXPECT_EQ(sim.feed(request(Protocol::V1, 1, instruction::Read, {0, 2}), 1000000, kNow).size(), 1u);
}

TEST(BusSim, OnlyDevicesOfThePacketsProtocolAndSpeedAnswer)
{
    BusSim sim({.returnDelay = false});
    sim.add(device("AX-12:1:1:1000000"));
    sim.add(device("XM430-W350:2:1:1000000"));
    sim.add(device("XM430-W350:2:2:57600"));
    EXPECT_EQ(sim.feed(request(Protocol::V1, 1, instruction::Ping, {}), 1000000, kNow).size(), 1u);
    EXPECT_EQ(sim.feed(request(Protocol::V2, 2, instruction::Ping, {}), 1000000, kNow).size(), 0u);
    EXPECT_EQ(sim.feed(request(Protocol::V2, 2, instruction::Ping, {}), 57600, kNow).size(), 1u);
    // 57143 is not 57600: the neighbouring speeds of the tables stay apart.
    EXPECT_EQ(sim.feed(request(Protocol::V2, 2, instruction::Ping, {}), 57143, kNow).size(), 0u);
    EXPECT_TRUE(speedsMatch(1000000, 1001000));
    EXPECT_FALSE(speedsMatch(7843, 7874));
    // Protocol 1.0 devices never answer a broadcast.
    EXPECT_EQ(sim.feed(request(Protocol::V1, kBroadcastId, instruction::Ping, {}), 1000000, kNow).size(), 0u);
}

TEST(BusSim, BroadcastPingAnswersComeInIdOrderAfterEachReturnDelay)
{
    BusSim sim({.returnDelay = true, .wireTime = true});
    sim.add(device("XM430-W350:2:9:1000000"));
    sim.add(device("XM430-W350:2:4:1000000"));
    const Bytes ping = request(Protocol::V2, kBroadcastId, instruction::Ping, {});
    const auto replies = sim.feed(ping, 1000000, kNow);
    ASSERT_EQ(replies.size(), 2u);
    EXPECT_EQ(replies[0].bytes[4], 4);
    EXPECT_EQ(replies[1].bytes[4], 9);
    const auto answer = wireTime(replies[0].bytes.size(), 1000000) + microseconds(500);
    EXPECT_EQ(replies[0].delay, wireTime(ping.size(), 1000000) + answer);
    EXPECT_EQ(replies[1].delay, replies[0].delay + answer);
}

TEST(BusSim, AHalfPacketIsDroppedAfterASilence)
{
    BusSim sim({.returnDelay = false});
    sim.add(device("AX-12:1:1:1000000"));
    const Bytes ping = request(Protocol::V1, 1, instruction::Ping, {});
    // A length byte of 0xF0 would swallow the next packet without the gap rule.
    EXPECT_TRUE(sim.feed(Bytes{0xFF, 0xFF, 0x01, 0xF0}, 1000000, kNow).empty());
    EXPECT_EQ(sim.feed(ping, 1000000, kNow + std::chrono::milliseconds(50)).size(), 1u);
}

TEST(BusSim, ABadChecksumIsAnsweredWithTheChecksumError)
{
    BusSim sim({.returnDelay = false});
    sim.add(device("AX-12:1:1:1000000"));
    sim.add(device("XM430-W350:2:1:1000000"));
    Bytes v1 = request(Protocol::V1, 1, instruction::Ping, {});
    v1.back() ^= 1;
    Bytes v2 = request(Protocol::V2, 1, instruction::Ping, {});
    v2.back() ^= 1;
    const auto r1 = sim.feed(v1, 1000000, kNow);
    const auto r2 = sim.feed(v2, 1000000, kNow);
    ASSERT_EQ(r1.size(), 1u);
    ASSERT_EQ(r2.size(), 1u);
    EXPECT_EQ(r1[0].bytes[4], error1::Checksum);
    EXPECT_EQ(r2[0].bytes[8], error2::Crc);
}

TEST(BusSim, RandomTrafficNeverBreaksTheDevices)
{
    BusSim sim({.returnDelay = false});
    sim.add(device("AX-12:1:1:1000000"));
    sim.add(device("XM430-W350:2:1:1000000"));
    std::mt19937 random(11);
    const uint8_t instructions[] = {1, 2, 3, 6, 8, 13, 0x83, 0x55, 0x99};
    for (int i = 0; i < 3000; ++i) {
        const Protocol p = random() % 2 ? Protocol::V1 : Protocol::V2;
        Bytes params(random() % 12);
        for (uint8_t& b : params)
            b = static_cast<uint8_t>(random());
        const uint8_t id = random() % 4 ? 1 : kBroadcastId;
        Bytes packet = request(p, id, instructions[random() % sizeof instructions], params);
        if (random() % 8 == 0)
            packet[random() % packet.size()] ^= 0x10;
        for (const Reply& r : sim.feed(packet, 1000000, kNow + std::chrono::seconds(i)))
            ASSERT_GE(r.bytes.size(), 6u);
    }
}

TEST(BusSim, DevicesAreBuiltFromTheCatalogue)
{
    const SimDevice xm = device("XM430-W350:2:7:4500000");
    EXPECT_EQ(xm.table()[0] | xm.table()[1] << 8, 1020);
    EXPECT_EQ(xm.table()[7], 7);
    EXPECT_EQ(xm.table()[8], 7);  // index of 4500000
    EXPECT_EQ(xm.baudrate(), 4500000u);
    EXPECT_EQ(xm.returnDelay(), microseconds(500));
    std::string error;
    EXPECT_FALSE(makeDevice(*parseDeviceOption("XM430-W350:2:7:10500000"), &error));
    EXPECT_NE(error.find("cannot run at"), std::string::npos);
    const auto byNumber = parseDeviceOption("12:1:3:1000000:corrupt=3/garbage");
    ASSERT_TRUE(byNumber);
    EXPECT_EQ(tarvik::DXDeviceInfoTable()[static_cast<size_t>(byNumber->row)].name, "AX-12");
    EXPECT_EQ(byNumber->faults.corruptEvery, 3u);
    EXPECT_EQ(byNumber->faults.corruption, Corruption::GarbageBefore);
    EXPECT_FALSE(parseDeviceOption("AX-12:1:3:1000000:corrupt=3/never"));
    EXPECT_FALSE(parseDeviceOption("AX-12:1:3"));
}

} // namespace
} // namespace virelo::bus::sim
