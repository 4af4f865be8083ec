// The simulator engine without a pty: bytes in, answers and their delays out.
#include "bus-sim/BusSim.h"
#include "bus-sim/DeviceOption.h"

#include "catalogue/ModelTable.h"
#include "link/SystemWrite.h"

#include <gtest/gtest.h>

#include <random>

namespace virelo::bus::sim {
namespace {

using Bytes = std::vector<uint8_t>;
using std::chrono::microseconds;

// The option text must parse, since the result is dereferenced at once; a bad text is a mistake in
// the test itself. Only a refusal by makeDevice is reported with its reason.
SimDevice device(const char* option)
{
    std::string error;
    auto d = makeDevice(*parseDeviceOption(option, &error), &error);
    EXPECT_TRUE(d) << error;
    return std::move(*d);
}

Bytes request(Protocol p, uint8_t id, uint8_t inst, Bytes params) { return buildInstruction(p, id, inst, params); }

// A fixed time handed to feed, so restarts, gaps and motion depend on the test's own offsets and
// not on the real clock.
const auto kNow = Clock::time_point{} + std::chrono::hours(1);

// The first parameter byte is the start address and the rest are the values, low byte first: {30,
// 0x00, 0x02} writes 512 to address 30, and {30, 0x00, 0x04} asks for 1024, one past the limit of
// 1023.
TEST(BusSim, WritesAreHonouredByAreaAndRangeOrRefusedWhole)
{
    BusSim sim({.returnDelay = false});
    sim.add(device("AX-12:1:1:1000000"));
    struct Row {
        const char* name;
        Bytes params;
        uint8_t error;
    };
    // The last two rows start on one address and run into the next: 35 and 36 reach the read-only
    // present position, 49 and 50 leave the table. One bad byte must refuse the whole write.
    const Row rows[] = {
        {"goal in range", {30, 0x00, 0x02}, 0},
        {"goal past its maximum", {30, 0x00, 0x04}, error1::Range},
        {"firmware is read-only", {2, 9}, error1::Range},
        {"present position is read-only", {36, 1, 0}, error1::Range},
        {"goal and a read-only item together", {35, 0, 0}, error1::Range},
        {"past the end of the table", {49, 1, 1}, error1::Range},
    };
    for (const Row& row : rows) {
        // A full copy of the table, so that a refused write which stored only part of its bytes is
        // noticed too.
        const Bytes before(sim.devices()[0].table().begin(), sim.devices()[0].table().end());
        const auto replies = sim.feed(request(Protocol::V1, 1, instruction::Write, row.params), 1000000, kNow);
        ASSERT_EQ(replies.size(), 1u) << row.name;
        // In a protocol 1.0 status packet the error byte follows two header bytes, the ID and the
        // length, hence index 4.
        EXPECT_EQ(replies[0].bytes[4], row.error) << row.name;
        if (row.error) {
            EXPECT_EQ(Bytes(sim.devices()[0].table().begin(), sim.devices()[0].table().end()), before) << row.name;
        }
    }
    // High byte of the 512 from the first row, still there after all the refused writes.
    EXPECT_EQ(sim.devices()[0].table()[31], 2);
    // A reserved byte inside a longer write keeps its value.
    sim.feed(request(Protocol::V1, 1, instruction::Write, {9, 0, 0x55, 50}), 1000000, kNow);
    // The write covers addresses 9 to 11; the 0x55 meant for 10 is dropped while the write itself
    // goes through.
    EXPECT_EQ(sim.devices()[0].table()[10], 0);
}

// The steps build on one another: each request relies on the status level, ID and restart time
// left by the one before.
TEST(BusSim, RebootRestoresVolatileItemsAndTheStatusLevelDecidesWhatIsAnswered)
{
    BusSim sim({.returnDelay = false});
    sim.add(device("AX-12:1:1:1000000"));
    const SimDevice& ax = sim.devices()[0];
    ASSERT_EQ(sim.feed(request(Protocol::V1, 1, instruction::Write, {25, 1}), 1000000, kNow).size(), 1u);
    EXPECT_EQ(ax.table()[25], 1);
    ASSERT_EQ(sim.feed(request(Protocol::V1, 1, instruction::Reboot, {}), 1000000, kNow).size(), 1u);
    // The reboot is answered and has already put address 25 back to 0 when feed returns; only
    // later requests meet the silence.
    EXPECT_EQ(ax.table()[25], 0);
    // Restarting: silent for a moment, as a device is.
    const auto restarted = kNow + SimDevice::kRestartTime;
    // One microsecond before the restart ends the device is still silent; at exactly kRestartTime
    // it answers again, as the next request shows.
    EXPECT_EQ(sim.feed(request(Protocol::V1, 1, instruction::Ping, {}), 1000000, restarted - microseconds(1)).size(), 0u);
    // Level 1: pings and reads only; level 0: pings only.
    EXPECT_EQ(sim.feed(request(Protocol::V1, 1, instruction::Write, {16, 1}), 1000000, restarted).size(), 1u);
    EXPECT_EQ(sim.feed(request(Protocol::V1, 1, instruction::Read, {0, 2}), 1000000, restarted).size(), 1u);
    // The level in force before a write decides about its answer: lowering 2 to 1 was answered,
    // lowering 1 to 0 is not.
    EXPECT_EQ(sim.feed(request(Protocol::V1, 1, instruction::Write, {16, 0}), 1000000, restarted).size(), 0u);
    EXPECT_EQ(sim.feed(request(Protocol::V1, 1, instruction::Read, {0, 2}), 1000000, restarted).size(), 0u);
    EXPECT_EQ(sim.feed(request(Protocol::V1, 1, instruction::Ping, {}), 1000000, restarted).size(), 1u);
    // The factory reset brings the shipped ID, speed and level back after answering.
    const auto replies = sim.feed(request(Protocol::V1, 1, instruction::Write, {3, 9}), 1000000, restarted);
    // No answer at level 0, yet the write is carried out, as the new ID shows.
    EXPECT_TRUE(replies.empty());
    EXPECT_EQ(ax.id(), 9);
    EXPECT_EQ(sim.feed(request(Protocol::V1, 9, instruction::FactoryReset, {}), 1000000, restarted).size(), 0u);
    EXPECT_EQ(ax.id(), 1);
    // Level 2 is the shipped value, so reads are answered again once the restart is over.
    EXPECT_EQ(ax.table()[16], 2);
    const auto reset = restarted + SimDevice::kRestartTime;
    EXPECT_EQ(sim.feed(request(Protocol::V1, 1, instruction::Read, {0, 2}), 1000000, reset).size(), 1u);
}

// Two devices share ID 1 on the same speed but not the same protocol, and the device with ID 2
// runs at another speed, so each ping singles out one condition of the address filter.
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
    // The difference of 31 times 500 is 15500, more than 7843, so these neighbours are told apart.
    EXPECT_FALSE(speedsMatch(7843, 7874));
    // Protocol 1.0 devices never answer a broadcast.
    EXPECT_EQ(sim.feed(request(Protocol::V1, kBroadcastId, instruction::Ping, {}), 1000000, kNow).size(), 0u);
}

// The devices are added as 9 and then 4, so the answers can only come out as 4 and 9 if they are
// sorted.
TEST(BusSim, BroadcastPingAnswersComeInIdOrderAfterEachReturnDelay)
{
    BusSim sim({.returnDelay = true, .wireTime = true});
    sim.add(device("XM430-W350:2:9:1000000"));
    sim.add(device("XM430-W350:2:4:1000000"));
    const Bytes ping = request(Protocol::V2, kBroadcastId, instruction::Ping, {});
    const auto replies = sim.feed(ping, 1000000, kNow);
    ASSERT_EQ(replies.size(), 2u);
    // Index 4 is the ID here: a protocol 2.0 header takes four bytes, and the error byte comes
    // later, at index 8.
    EXPECT_EQ(replies[0].bytes[4], 4);
    EXPECT_EQ(replies[1].bytes[4], 9);
    // The 500 microseconds come from the factory value 250 of the return delay item, at 2
    // microseconds a unit. Both answers are equally long, so one sum serves for both.
    const auto answer = wireTime(replies[0].bytes.size(), 1000000) + microseconds(500);
    // The request's wire time counts once, in the first delay; the second adds only its own return
    // delay and wire time to the first.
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
    // 50 ms is longer than the default gap of 20 ms, so the parser starts afresh and the ping is
    // read as a packet of its own.
    EXPECT_EQ(sim.feed(ping, 1000000, kNow + std::chrono::milliseconds(50)).size(), 1u);
}

// One flipped bit in the last byte spoils the checksum but leaves the ID readable, so the
// addressed device can report the error. The two protocols share ID 1, and each request must still
// bring one answer.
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

// Throws 3000 mostly well-formed packets at two devices and checks only the answers that do come:
// many requests are rightly left unanswered, and a random write may even change an ID or speed.
TEST(BusSim, RandomTrafficNeverBreaksTheDevices)
{
    BusSim sim({.returnDelay = false});
    sim.add(device("AX-12:1:1:1000000"));
    sim.add(device("XM430-W350:2:1:1000000"));
    // The fixed seed gives the same traffic in each run, so a failure can be repeated.
    std::mt19937 random(11);
    const uint8_t instructions[] = {1, 2, 3, 6, 8, 13, 0x83, 0x55, 0x99};
    for (int i = 0; i < 3000; ++i) {
        const Protocol p = random() % 2 ? Protocol::V1 : Protocol::V2;
        Bytes params(random() % 12);
        for (uint8_t& b : params)
            b = static_cast<uint8_t>(random());
        // Three packets in four go to ID 1, which both devices start with; the rest are
        // broadcasts.
        const uint8_t id = random() % 4 ? 1 : kBroadcastId;
        Bytes packet = request(p, id, instructions[random() % sizeof instructions], params);
        // About one packet in eight has a single bit flipped anywhere, header and length included,
        // which reaches the parser's error paths.
        if (random() % 8 == 0)
            packet[random() % packet.size()] ^= 0x10;
        // Each packet comes a second after the last, far beyond the packet gap, so a damaged
        // length cannot swallow the next one. Six bytes is the shortest status packet: protocol
        // 1.0 with no parameters.
        for (const Reply& r : sim.feed(packet, 1000000, kNow + std::chrono::seconds(i)))
            ASSERT_GE(r.bytes.size(), 6u);
    }
}

// Checks that model number, ID and speed from the option reach the table bytes, and that the
// getters read the same values back.
TEST(BusSim, DevicesAreBuiltFromTheCatalogue)
{
    const SimDevice xm = device("XM430-W350:2:7:4500000");
    // The model number lies low byte first in addresses 0 and 1.
    EXPECT_EQ(xm.table()[0] | xm.table()[1] << 8, 1020);
    EXPECT_EQ(xm.table()[7], 7);
    EXPECT_EQ(xm.table()[8], 7); // index of 4500000
    EXPECT_EQ(xm.baudrate(), 4500000u);
    EXPECT_EQ(xm.returnDelay(), microseconds(500));
    std::string error;
    // The text is well formed, so parsing succeeds; it is makeDevice that knows the model's speeds
    // and refuses this one.
    EXPECT_FALSE(makeDevice(*parseDeviceOption("XM430-W350:2:7:10500000"), &error));
    EXPECT_NE(error.find("cannot run at"), std::string::npos);
    // The model is given by its number here, and the row found must be that of the AX-12.
    const auto byNumber = parseDeviceOption("12:1:3:1000000:corrupt=3/garbage");
    ASSERT_TRUE(byNumber);
    EXPECT_EQ(tarvik::DXDeviceInfoTable()[static_cast<size_t>(byNumber->row)].name, "AX-12");
    EXPECT_EQ(byNumber->faults.corruptEvery, 3u);
    EXPECT_EQ(byNumber->faults.corruption, Corruption::GarbageBefore);
    // An unknown kind of corruption or a missing speed makes the whole option invalid; nothing is
    // filled in by default.
    EXPECT_FALSE(parseDeviceOption("AX-12:1:3:1000000:corrupt=3/never"));
    EXPECT_FALSE(parseDeviceOption("AX-12:1:3"));
}

// A write of `width` bytes at `address` in the device's protocol.
Bytes writeRequest(Protocol p, uint8_t id, uint16_t address, int64_t value, int width)
{
    // Protocol 1.0 has a one-byte address; protocol 2.0 adds the high byte, so the PRO goal at 596
    // goes out as 0x54, 0x02.
    Bytes params = {static_cast<uint8_t>(address)};
    if (p == Protocol::V2)
        params.push_back(static_cast<uint8_t>(address >> 8));
    // Low byte first. The cast to unsigned keeps the two's complement bits: -5000 in two bytes
    // becomes 0x78, 0xEC.
    for (int k = 0; k < width; ++k)
        params.push_back(static_cast<uint8_t>(static_cast<uint64_t>(value) >> (8 * k)));
    return request(p, id, instruction::Write, params);
}

// The reverse of writeRequest's value bytes, read straight from the table without a packet. With
// the sign bit set, 2 to the power of the bit width is taken off: 0xEC78 is 60536, less 65536
// gives -5000. A signed width must stay below 8 bytes, as the shift would otherwise leave the
// 64-bit range.
int64_t readTable(const SimDevice& d, uint16_t address, int width, bool isSigned)
{
    uint64_t raw = 0;
    for (int k = 0; k < width; ++k)
        raw |= static_cast<uint64_t>(d.table()[address + static_cast<size_t>(k)]) << (8 * k);
    if (isSigned && (raw >> (8 * width - 1)) & 1)
        return static_cast<int64_t>(raw) - (int64_t{1} << (8 * width));
    return static_cast<int64_t>(raw);
}

// The jog and trend charts show a present value chasing its goal in each control mode.
TEST(BusSim, PresentValuesChaseTheirGoalsInEveryControlMode)
{
    // One table write: start address, value and width in bytes.
    struct Setup {
        uint16_t address;
        int64_t value;
        int width;
    };
    struct Row {
        const char* name;
        const char* device;
        std::vector<Setup> setup; // mode items, written first
        Setup goal;
        uint16_t present;
        int presentWidth;
        bool presentSigned;
        int64_t expected; // the present value once it has caught up
    };
    // The setup writes choose the mode: limits 6 and 8 both 0 for wheel, both 4095 for multi-turn,
    // flag 70 for torque, or the operating mode at address 11. Speeds and loads in sign-magnitude
    // form are compared as raw bits, so 300 backwards is 0x400 | 300 = 1324. Rows without setup
    // rely on the factory mode being position control.
    const Row rows[] = {
        {"AX-12 position", "AX-12:1:1:1000000", {}, {30, 700, 2}, 36, 2, false, 700},
        {"AX-12 wheel speed", "AX-12:1:1:1000000", {{6, 0, 2}, {8, 0, 2}}, {32, 300, 2}, 38, 2, false, 300},
        {"AX-12 wheel speed backwards", "AX-12:1:1:1000000", {{6, 0, 2}, {8, 0, 2}}, {32, 0x400 | 300, 2}, 38, 2, false, 0x400 | 300},
        {"MX-64 multi-turn past one turn", "MX-64:1:1:1000000", {{6, 4095, 2}, {8, 4095, 2}}, {30, 28672, 2}, 36, 2, true, 28672},
        {"MX-64 multi-turn negative", "MX-64:1:1:1000000", {{6, 4095, 2}, {8, 4095, 2}}, {30, -5000, 2}, 36, 2, true, -5000},
        {"MX-64 torque", "MX-64:1:1:1000000", {{70, 1, 1}}, {71, 0x400 | 200, 2}, 40, 2, false, 0x400 | 200},
        {"XL-320 wheel", "XL-320:2:1:1000000", {{11, 1, 1}}, {32, 500, 2}, 39, 2, false, 500},
        {"XM430 position", "XM430-W350:2:1:57600", {}, {116, 3000, 4}, 132, 4, true, 3000},
        {"XM430 velocity", "XM430-W350:2:1:57600", {{11, 1, 1}}, {104, 200, 4}, 128, 4, true, 200},
        {"PRO position", "H54-200-S500-R:2:1:57600", {}, {596, -100000, 4}, 611, 4, true, -100000},
        {"PRO velocity", "H54-200-S500-R:2:1:57600", {{11, 1, 1}}, {600, -8000, 4}, 615, 4, true, -8000},
        {"PRO torque", "H54-200-S500-R:2:1:57600", {{11, 0, 1}}, {604, 300, 2}, 621, 2, true, 300},
    };
    // A new bus for each row, so no mode, goal or present value carries over.
    for (const Row& row : rows) {
        BusSim sim({.returnDelay = false});
        sim.add(device(row.device));
        const SimDevice& d = sim.devices()[0];
        const Protocol p = d.protocol();
        const uint32_t speed = d.baudrate();
        for (const Setup& s : row.setup) {
            const auto replies = sim.feed(writeRequest(p, 1, s.address, s.value, s.width), speed, kNow);
            ASSERT_EQ(replies.size(), 1u) << row.name;
            // A refused mode write would leave the device in its old mode and make the later
            // checks misleading, so the test stops here.
            ASSERT_EQ(replies[0].bytes[p == Protocol::V1 ? 4 : 8], 0) << row.name << " setup " << s.address;
        }
        const int64_t start = readTable(d, row.present, row.presentWidth, row.presentSigned);
        const auto replies = sim.feed(writeRequest(p, 1, row.goal.address, row.goal.value, row.goal.width), speed, kNow);
        ASSERT_EQ(replies.size(), 1u) << row.name;
        ASSERT_EQ(replies[0].bytes[p == Protocol::V1 ? 4 : 8], 0) << row.name << " goal refused";
        // Part of the way after 50 ms, there after 20 s.
        const Bytes read = p == Protocol::V1 ? Bytes{static_cast<uint8_t>(row.present), 2}
                                             : Bytes{static_cast<uint8_t>(row.present), static_cast<uint8_t>(row.present >> 8), 2, 0};
        // The answer is not used: the read only hands the device a later time, after which the
        // table is looked at directly.
        sim.feed(request(p, 1, instruction::Read, read), speed, kNow + std::chrono::milliseconds(50));
        const int64_t early = readTable(d, row.present, row.presentWidth, row.presentSigned);
        // Both checks are needed: the value must have left its start without jumping to the goal.
        // For the AX-12, 600 units a second make 30 of the 188 units between 512 and 700 in 50 ms.
        EXPECT_NE(early, start) << row.name;
        EXPECT_NE(early, row.expected) << row.name;
        sim.feed(request(p, 1, instruction::Read, read), speed, kNow + std::chrono::seconds(20));
        // The longest way is the MX-64's from 2048 to 28672: 26624 units at 2400 a second take
        // about 11 s, so 20 s leaves room.
        EXPECT_EQ(readTable(d, row.present, row.presentWidth, row.presentSigned), row.expected) << row.name;
    }
}

// The same goal is refused in position mode and accepted in multi-turn mode, so the allowed range
// must follow the mode. The bound is 28672, which is 7 turns of 4096, in both directions.
TEST(BusSim, MultiTurnGoalsStayWithinTheirRange)
{
    BusSim sim({.returnDelay = false});
    sim.add(device("MX-64:1:1:1000000"));
    EXPECT_EQ(sim.feed(writeRequest(Protocol::V1, 1, 30, 28672, 2), 1000000, kNow)[0].bytes[4], error1::Range); // position mode
    sim.feed(writeRequest(Protocol::V1, 1, 6, 4095, 2), 1000000, kNow);
    sim.feed(writeRequest(Protocol::V1, 1, 8, 4095, 2), 1000000, kNow);
    // The mode is derived from the two limits; no separate item is written to select it.
    EXPECT_EQ(sim.devices()[0].driveMode(), DriveMode::ExtendedPosition);
    EXPECT_EQ(sim.feed(writeRequest(Protocol::V1, 1, 30, 28672, 2), 1000000, kNow)[0].bytes[4], 0);
    // One unit past the bound on either side is refused, so the limit itself is the last value
    // allowed.
    EXPECT_EQ(sim.feed(writeRequest(Protocol::V1, 1, 30, 28673, 2), 1000000, kNow)[0].bytes[4], error1::Range);
    EXPECT_EQ(sim.feed(writeRequest(Protocol::V1, 1, 30, -28673, 2), 1000000, kNow)[0].bytes[4], error1::Range);
}

TEST(BusSim, SensorReadingsChangeOverTime)
{
    BusSim sim({.returnDelay = false});
    sim.add(device("AX-S1:1:100:1000000"));
    const SimDevice& s = sim.devices()[0];
    // Ten bytes from address 26, so index k in a sample stands for address 26 + k, up to 35.
    const Bytes read = {26, 10};
    auto sample = [&](Clock::time_point at) {
        const auto replies = sim.feed(request(Protocol::V1, 100, instruction::Read, read), 1000000, at);
        // Cuts off the five bytes before the data and the checksum after it. With no answer, at(0)
        // throws instead of reading past the end.
        return Bytes(replies.at(0).bytes.begin() + 5, replies.at(0).bytes.end() - 1);
    };
    const Bytes first = sample(kNow);
    const Bytes second = sample(kNow + std::chrono::milliseconds(700));
    // These are addresses 26 to 31 and 35; 32 to 34 are left out because they are not expected to
    // move.
    for (size_t k : {0u, 1u, 2u, 3u, 4u, 5u, 9u})
        EXPECT_NE(first[k], second[k]) << "address " << 26 + k;
    EXPECT_EQ(first[6], s.table()[32]); // other bytes stay put
}

// Reboot, factory reset and system write answer first, then the device restarts.
TEST(BusSim, SystemWriteTakesOnlyTheFirmwaresBlock)
{
    // The refuse flag sets the device's fault before the request, and error is the status expected
    // back.
    struct Row {
        const char* name;
        const char* device;
        Bytes params;
        bool refuse;
        uint8_t error;
    };
    const Bytes block(kSystemWriteBlock.begin(), kSystemWriteBlock.end());
    // One bit off in the last byte, so a comparison that stops early would be caught.
    Bytes wrongLast = block;
    wrongLast.back() ^= 1;
    // A wrong, short or absent block is an instruction error, while the right block on a device
    // told to refuse gives a range error. Both protocols are covered because their error codes
    // differ.
    const Row rows[] = {
        {"protocol 1, the block", "AX-12:1:1:1000000", block, false, 0},
        {"protocol 2, the block", "XM430-W350:2:1:57600", block, false, 0},
        {"protocol 1, one byte wrong", "AX-12:1:1:1000000", wrongLast, false, error1::Instruction},
        {"protocol 2, one byte wrong", "XM430-W350:2:1:57600", wrongLast, false, error2::Instruction},
        {"protocol 1, short", "AX-12:1:1:1000000", Bytes(block.begin(), block.end() - 1), false, error1::Instruction},
        {"protocol 2, none", "XM430-W350:2:1:57600", {}, false, error2::Instruction},
        {"protocol 1, refused", "AX-12:1:1:1000000", block, true, error1::Range},
    };
    for (const Row& row : rows) {
        BusSim sim({.returnDelay = false});
        sim.add(device(row.device));
        SimDevice& d = sim.devices()[0];
        d.faults.refuseNextWrite = row.refuse;
        const Protocol p = d.protocol();
        const auto replies = sim.feed(request(p, 1, instruction::SystemWrite, row.params), d.baudrate(), kNow);
        ASSERT_EQ(replies.size(), 1u) << row.name;
        EXPECT_EQ(replies[0].bytes[p == Protocol::V1 ? 4 : 8], row.error) << row.name;
        // Sent at the same instant as the request: a restarting device is silent, so no answer to
        // the ping means that the restart has begun.
        const bool restarted = sim.feed(request(p, 1, instruction::Ping, {}), d.baudrate(), kNow).empty();
        // Only an accepted block may restart the device; after an error it must go on answering.
        EXPECT_EQ(restarted, row.error == 0) << row.name;
    }
}

} // namespace
} // namespace virelo::bus::sim
