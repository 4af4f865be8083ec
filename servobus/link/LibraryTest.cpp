// Both libraries, every operation, against the simulator on a pty.
#include "norvan/norvan.h"
#include "telvar/telvar.h"

#include "bus-sim/DeviceOption.h"
#include "bus-sim/PtyBus.h"

#include "catalogue/ModelTable.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace virelo::bus {
namespace {

using sim::BusOptions;
using sim::PtyBus;
using sim::SimDevice;

// One library's operations, looked up the way a caller of either library sees them.
struct Library {
    const char* name;
    Protocol protocol;
    VBUS_OpenPort_fn* OpenPort;
    VBUS_ClosePort_fn* ClosePort;
    VBUS_SetBaudrate_fn* SetBaudrate;
    VBUS_SetTimeOutOffset_fn* SetTimeOutOffset;
    VBUS_Active_fn* Active;
    VBUS_TxPacket_fn* TxPacket;
    VBUS_RxPacket_fn* RxPacket;
    VBUS_ReadByteData_fn* ReadByteData;
    VBUS_WriteByteData_fn* WriteByteData;
    VBUS_ReadWordData_fn* ReadWordData;
    VBUS_WriteWordData_fn* WriteWordData;
    VBUS_ReadBlockData_fn* ReadBlockData;
    VBUS_WriteBlockData_fn* WriteBlockData;
    VBUS_WriteSyncData_fn* WriteSyncData;
    VBUS_Ping_fn* Ping;
    VBUS_Ping2_fn* Ping2;
    VBUS_Reset_fn* Reset;
};

// P is pasted in front of each function name, so NRV_ gives NRV_OpenPort and so on. The
// initialisers are positional: a member added to Library, or moved in it, needs the same change
// here.
#define VBUS_LIBRARY(P, NAME, PROTOCOL) \
    Library \
    { \
        NAME, PROTOCOL, P##OpenPort, P##ClosePort, P##SetBaudrate, P##SetTimeOutOffset, P##Active, P##TxPacket, \
            P##RxPacket, P##ReadByteData, P##WriteByteData, P##ReadWordData, P##WriteWordData, P##ReadBlockData, \
            P##WriteBlockData, P##WriteSyncData, P##Ping, P##Ping2, P##Reset \
    }
const Library kNorvan = VBUS_LIBRARY(NRV_, "norvan", Protocol::V1);
const Library kTelvar = VBUS_LIBRARY(TLV_, "telvar", Protocol::V2);

// The family each protocol is tested with, its goal item and a writable byte (LED).
struct Family {
    // The numbers are control table addresses. They are given per family because the two tables
    // place the same items differently, and the tests reach them only through familyOf().
    const char* model;
    uint16_t goal;
    uint16_t present;
    uint16_t led;
    uint16_t firmwareAddress;
};
constexpr Family kAX12{"AX-12", 30, 36, 25, 2};
constexpr Family kXM430{"XM430-W350", 116, 132, 65, 6};

const Library& libraryOf(Protocol p) { return p == Protocol::V1 ? kNorvan : kTelvar; }
const Family& familyOf(Protocol p) { return p == Protocol::V1 ? kAX12 : kXM430; }

// The simulator thread may answer late on a loaded machine. Tests that are not about timing allow
// it plenty: only the exchanges expected to time out pay for it.
constexpr int kRelaxedOffsetMs = 250;

// One simulated bus and the library handle opened on it. A test adds its devices first and then
// calls open(), which starts the simulator and fills in lib and handle; neither is usable before
// that.
class Bus {
public:
    explicit Bus(BusOptions options = {.returnDelay = true})
        : pty(options)
    {
        std::string error;
        EXPECT_TRUE(pty.open(&error)) << error;
    }
    // Runs before the member pty is destroyed, so the library closes its port while the simulated
    // line still exists. A handle of 0 means there is nothing to close.
    ~Bus()
    {
        if (handle)
            lib->ClosePort(handle);
    }

    // Uses EXPECT rather than ASSERT because the function returns a value, and a gtest ASSERT can
    // only leave a void function. The device is moved into the simulator, which the returned
    // reference points into.
    SimDevice& add(const std::string& option)
    {
        std::string error;
        auto parsed = sim::parseDeviceOption(option, &error);
        EXPECT_TRUE(parsed) << error;
        auto device = sim::makeDevice(*parsed, &error);
        EXPECT_TRUE(device) << error;
        return pty.withSim([&](sim::BusSim& s) -> SimDevice& { return s.add(std::move(*device)); });
    }

    void open(const Library& library, uint32_t speed, int offsetMs = kRelaxedOffsetMs)
    {
        lib = &library;
        // The simulator has to be running before the port opens, so that the first request finds
        // somebody to answer it.
        pty.start();
        handle = lib->OpenPort(pty.devicePath().c_str(), speed);
        ASSERT_NE(handle, 0u);
        ASSERT_TRUE(lib->SetTimeOutOffset(handle, offsetMs));
    }

    // Returns a copy taken inside withSim, so a test can compare it while the simulated device
    // goes on changing its own table. An ID not found on the bus gives an empty vector.
    std::vector<uint8_t> table(Protocol p, uint8_t id)
    {
        return pty.withSim([&](sim::BusSim& s) {
            SimDevice* d = s.find(p, id);
            return d ? std::vector<uint8_t>(d->table().begin(), d->table().end()) : std::vector<uint8_t>{};
        });
    }

    PtyBus pty;
    const Library* lib = nullptr;
    uint64_t handle = 0;
};

// Builds the text that Bus::add parses: protocol 1.0, ID 3 and 1000000 bps give
// "AX-12:1:3:1000000". Faults are appended as they stand and so bring their own leading colon, as
// in ":silent".
std::string deviceOption(Protocol p, int id, uint32_t speed, const std::string& faults = "")
{
    return std::string(familyOf(p).model) + ":" + (p == Protocol::V1 ? "1:" : "2:") + std::to_string(id) + ":"
        + std::to_string(speed) + faults;
}

struct SpeedRow {
    Protocol protocol;
    uint32_t speed;
};

class EveryOperation : public testing::TestWithParam<SpeedRow> {};

TEST_P(EveryOperation, PingReadAndWriteWorkAtTheDevicesSpeed)
{
    const auto [protocol, speed] = GetParam();
    const Family& f = familyOf(protocol);
    Bus bus;
    bus.add(deviceOption(protocol, 3, speed));
    bus.open(libraryOf(protocol), speed);
    const Library& lib = *bus.lib;
    // Starts out non-zero so that the check for 0 after the ping proves the call wrote the error
    // word.
    uint16_t err = 0xFFFF;

    ASSERT_TRUE(lib.Active(bus.handle));
    ASSERT_TRUE(lib.Ping(bus.handle, 3, &err));
    EXPECT_EQ(err, 0);

    // The scan's header read identifies the device through the catalogue.
    uint8_t header[9] = {};
    ASSERT_TRUE(lib.ReadBlockData(bus.handle, 3, 0, header, 9, &err)) << std::hex << err;
    tarvik::THeaderIdentity who;
    ASSERT_GE(tarvik::CheckDeviceByHeader(header, 9, static_cast<int>(protocol), who), 0);
    EXPECT_EQ(who.name, f.model);
    EXPECT_EQ(who.id, 3);
    EXPECT_EQ(who.baudrate, speed);

    uint16_t word = 0;
    // 700 is 0x02BC, so both bytes of the word are non-zero and a lost or swapped byte would show
    // in the value read back.
    ASSERT_TRUE(lib.WriteWordData(bus.handle, 3, f.goal, 700, &err)) << std::hex << err;
    ASSERT_TRUE(lib.ReadWordData(bus.handle, 3, f.goal, &word, &err));
    EXPECT_EQ(word, 700);

    uint8_t byte = 0;
    ASSERT_TRUE(lib.WriteByteData(bus.handle, 3, f.led, 1, &err));
    ASSERT_TRUE(lib.ReadByteData(bus.handle, 3, f.led, &byte, &err));
    EXPECT_EQ(byte, 1);
    // Looks into the simulator's own table as well, so a write and a read that went wrong in the
    // same way could not hide each other.
    EXPECT_EQ(bus.table(protocol, 3)[f.led], 1);

    // Low byte first, this is 0x0200 = 512. The goal item takes two bytes in the 1.0 family and
    // four in the 2.0 family, hence the two lengths.
    const uint8_t block[] = {0, 2, 0, 0};
    ASSERT_TRUE(lib.WriteBlockData(bus.handle, 3, f.goal, block, protocol == Protocol::V1 ? 2 : 4, &err));

    // The whole table in one call, as the grid reads it.
    const std::vector<uint8_t> expected = bus.table(protocol, 3);
    std::vector<uint8_t> all(expected.size());
    ASSERT_TRUE(lib.ReadBlockData(bus.handle, 3, 0, all.data(), static_cast<int32_t>(all.size()), &err));
    // Compared only up to the present values: the goal just written makes those move, so they may
    // differ between the snapshot and the read. The goal bytes lie below that limit in both
    // families, at 30 against 36 and 116 against 132.
    EXPECT_EQ(std::vector(all.begin(), all.begin() + f.present), std::vector(expected.begin(), expected.begin() + f.present));
    EXPECT_EQ(all[f.goal + 1], 2);
}

INSTANTIATE_TEST_SUITE_P(Speeds, EveryOperation,
                         testing::Values(SpeedRow{Protocol::V1, 1000000}, SpeedRow{Protocol::V1, 57143},
                                         SpeedRow{Protocol::V1, 7843}, SpeedRow{Protocol::V2, 57600},
                                         SpeedRow{Protocol::V2, 1000000}, SpeedRow{Protocol::V2, 4500000}),
                         [](const testing::TestParamInfo<SpeedRow>& row) {
                             // gtest wants unique names made of letters, digits and underscores;
                             // library and speed together give for example Norvan57143.
                             return std::string(row.param.protocol == Protocol::V1 ? "Norvan" : "Telvar")
                                 + std::to_string(row.param.speed);
                         });

// Runs each test below once per library. The parameter is the protocol, from which libraryOf() and
// familyOf() pick the functions and the device.
class EachLibrary : public testing::TestWithParam<Protocol> {};

INSTANTIATE_TEST_SUITE_P(Libraries, EachLibrary, testing::Values(Protocol::V1, Protocol::V2),
                         [](const testing::TestParamInfo<Protocol>& row) {
                             return std::string(row.param == Protocol::V1 ? "Norvan" : "Telvar");
                         });

// A wrong speed, a silent device and an absent ID all look the same to the caller: a plain
// time-out with no other bit set.
TEST_P(EachLibrary, SilentDevicesAndOtherSpeedsTimeOut)
{
    const Protocol p = GetParam();
    const uint32_t speed = p == Protocol::V1 ? 1000000 : 57600;
    const uint32_t other = p == Protocol::V1 ? 500000 : 115200;
    Bus bus;
    bus.add(deviceOption(p, 1, speed));
    bus.add(deviceOption(p, 2, speed, ":silent"));
    bus.open(libraryOf(p), other);
    uint16_t err = 0;
    EXPECT_FALSE(bus.lib->Ping(bus.handle, 1, &err));
    EXPECT_EQ(err, VBUS_ERR_TIMEOUT);
    // Changes the speed on the open handle. The ping of ID 1 that has just failed must now work
    // without opening the port again.
    ASSERT_TRUE(bus.lib->SetBaudrate(bus.handle, speed));
    EXPECT_TRUE(bus.lib->Ping(bus.handle, 1, &err));
    EXPECT_FALSE(bus.lib->Ping(bus.handle, 2, &err));
    EXPECT_EQ(err, VBUS_ERR_TIMEOUT);
    EXPECT_FALSE(bus.lib->Ping(bus.handle, 9, &err));
    EXPECT_EQ(err, VBUS_ERR_TIMEOUT);
}

struct CorruptionRow {
    const char* fault;
    bool succeeds;
    // Compared after masking out the device's error byte, so a row fixes only what went wrong in
    // the exchange.
    uint16_t error; // exchange bits expected
};

TEST_P(EachLibrary, SpoiltAnswersAreReportedAndTheNextOneWorks)
{
    const Protocol p = GetParam();
    // Garbage is the one fault that still succeeds, because the reader skips bytes that belong to
    // no packet and finds the answer behind them. A truncated answer runs into the deadline with a
    // packet begun, which sets two bits.
    const CorruptionRow rows[] = {
        {"checksum", false, VBUS_ERR_CHECKSUM},
        {"truncated", false, VBUS_ERR_TIMEOUT | VBUS_ERR_MALFORMED},
        {"garbage", true, 0},
        {"otherid", false, VBUS_ERR_OTHER_ID},
    };
    for (const CorruptionRow& row : rows) {
        SCOPED_TRACE(row.fault);
        Bus bus;
        // The fault hits the second answer. The first read shows that the device works, the second
        // meets the fault, and the third shows that no leftovers of the spoilt answer upset the
        // next exchange.
        bus.add(deviceOption(p, 4, 1000000, std::string(":corrupt=2/") + row.fault));
        bus.open(libraryOf(p), 1000000);
        uint16_t err = 0;
        uint16_t word = 0;
        EXPECT_TRUE(bus.lib->ReadWordData(bus.handle, 4, 0, &word, &err));
        EXPECT_EQ(bus.lib->ReadWordData(bus.handle, 4, 0, &word, &err) != 0, row.succeeds);
        EXPECT_EQ(err & ~VBUS_ERR_DEVICE_MASK, row.error);
        EXPECT_TRUE(bus.lib->ReadWordData(bus.handle, 4, 0, &word, &err));
        // The word at address 0 is the model number, 12 for the AX-12 and 1020 for the XM430-W350.
        EXPECT_EQ(word, p == Protocol::V1 ? 12 : 1020);
    }
}

TEST_P(EachLibrary, WritesOutsideTheWritableAreaAreRefusedByTheDevice)
{
    const Protocol p = GetParam();
    const Family& f = familyOf(p);
    Bus bus;
    bus.add(deviceOption(p, 1, 1000000));
    bus.open(libraryOf(p), 1000000);
    const Library& lib = *bus.lib;
    // The device's range error, which is a different value in each protocol. It arrives in the low
    // byte of the error word, so comparing the whole word also shows that no exchange bit is set.
    const uint8_t range = p == Protocol::V1 ? 0x08 : 0x04;
    const uint16_t length = static_cast<uint16_t>(bus.table(p, 1).size());
    uint16_t err = 0;
    uint8_t bytes[4] = {};

    // The firmware version is read-only.
    EXPECT_FALSE(lib.WriteByteData(bus.handle, 1, f.firmwareAddress, 7, &err));
    // Only the kind of failure is fixed here: the device reports some error while the exchange
    // itself worked. The table must still hold the old version, 38.
    EXPECT_NE(err & 0xFF, 0);
    EXPECT_EQ(err & ~VBUS_ERR_DEVICE_MASK, 0);
    EXPECT_EQ(bus.table(p, 1)[f.firmwareAddress], 38);
    // Past the end of the table.
    EXPECT_FALSE(lib.ReadBlockData(bus.handle, 1, static_cast<uint16_t>(length - 1), bytes, 2, &err));
    EXPECT_EQ(err, range);
    EXPECT_FALSE(lib.WriteByteData(bus.handle, 1, length, 1, &err));
    EXPECT_EQ(err, range);
    // An ID the bus cannot address.
    EXPECT_FALSE(lib.WriteByteData(bus.handle, 1, p == Protocol::V1 ? 3 : 7, 254, &err));
    EXPECT_EQ(err, range);
    // Arguments the library refuses before sending anything.
    EXPECT_FALSE(lib.ReadBlockData(bus.handle, 1, 0, bytes, 0, &err));
    EXPECT_EQ(err, VBUS_ERR_ARGUMENT);
    if (p == Protocol::V1) {
        // A 1.0 address is a single byte, and two bytes from 255 would run on to 256. The 2.0
        // library takes 16-bit addresses, so the case does not arise there.
        EXPECT_FALSE(lib.ReadBlockData(bus.handle, 1, 255, bytes, 2, &err));
        EXPECT_EQ(err, VBUS_ERR_ARGUMENT);
    }
}

// A device restarting after a reset, reboot or system write is silent for a moment.
bool answersAgain(const Library& lib, uint64_t handle, uint8_t id)
{
    // The clock is looked at only after a failed ping, so the wait can exceed ten seconds by one
    // ping's allowance.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    uint16_t err = 0;
    while (!lib.Ping(handle, id, &err))
        if (std::chrono::steady_clock::now() > giveUp)
            return false;
    return true;
}

TEST_P(EachLibrary, FactoryResetRestoresTheCatalogueDefaults)
{
    const Protocol p = GetParam();
    const auto& info = tarvik::DXDeviceInfoTable()[static_cast<size_t>(tarvik::FindDeviceInfoRow(p == Protocol::V1 ? 12 : 1020, static_cast<int>(p)))];
    Bus bus;
    const uint32_t speed = p == Protocol::V1 ? 500000 : 115200;
    // The old speed has to differ from the factory one, or the silence expected after the reset
    // would not show that the speed had changed.
    ASSERT_NE(speed, info.FactoryDefault.Baudrate);
    bus.add(deviceOption(p, 9, speed));
    bus.open(libraryOf(p), speed);
    uint16_t err = 0;
    ASSERT_TRUE(bus.lib->WriteByteData(bus.handle, 9, familyOf(p).led, 1, &err));
    ASSERT_TRUE(bus.lib->Reset(bus.handle, 9, &err)) << std::hex << err;
    // The device has left this speed, so the old address gets no answer. The port then follows it
    // to the factory speed, and answersAgain() waits out the restart under the factory ID.
    EXPECT_FALSE(bus.lib->Ping(bus.handle, 9, &err));
    ASSERT_TRUE(bus.lib->SetBaudrate(bus.handle, info.FactoryDefault.Baudrate));
    ASSERT_TRUE(answersAgain(*bus.lib, bus.handle, info.FactoryDefault.ID));
    // Starts as 1, the value written before the reset, so a 0 can only come from the read.
    uint8_t led = 1;
    ASSERT_TRUE(bus.lib->ReadByteData(bus.handle, info.FactoryDefault.ID, familyOf(p).led, &led, &err));
    EXPECT_EQ(led, 0);
}

TEST_P(EachLibrary, RawPacketsRebootTheDevice)
{
    const Protocol p = GetParam();
    Bus bus;
    bus.add(deviceOption(p, 6, 1000000));
    bus.open(libraryOf(p), 1000000);
    uint16_t err = 0;
    ASSERT_TRUE(bus.lib->WriteByteData(bus.handle, 6, familyOf(p).led, 1, &err));
    // Instruction 8 without parameters is the reboot. TxPacket only sends, so the status packet
    // stays on the line until RxPacket fetches it.
    ASSERT_TRUE(bus.lib->TxPacket(bus.handle, 6, 8, nullptr, 0, &err));
    uint8_t reply[21] = {};
    int32_t length = 0;
    ASSERT_TRUE(bus.lib->RxPacket(bus.handle, reply, sizeof reply, &length, 100, &err));
    // A status without parameters is FF FF, ID, length, error and checksum in 1.0, six bytes. In
    // 2.0 it has a four-byte header, ID, two length bytes, instruction, error and two CRC bytes,
    // eleven in all. Hence the ID at index 2 or 4.
    EXPECT_EQ(length, p == Protocol::V1 ? 6 : 11);
    EXPECT_EQ(reply[p == Protocol::V1 ? 2 : 4], 6);
    // Nothing more is coming.
    EXPECT_FALSE(bus.lib->RxPacket(bus.handle, reply, sizeof reply, &length, 5, &err));
    EXPECT_EQ(err, VBUS_ERR_TIMEOUT);
    // The length is set back to 0 on a time-out, so the count of the previous packet does not
    // linger.
    EXPECT_EQ(length, 0);
    ASSERT_TRUE(answersAgain(*bus.lib, bus.handle, 6));
    // A system write is answered too; a buffer too small for the answer is an error.
    const uint8_t block[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    ASSERT_TRUE(bus.lib->TxPacket(bus.handle, 6, 13, block, 9, &err));
    // Five bytes are too few for either protocol's shortest status. Only the argument bit is
    // checked, as other bits may be set beside it.
    EXPECT_FALSE(bus.lib->RxPacket(bus.handle, reply, 5, &length, 100, &err));
    EXPECT_TRUE(err & VBUS_ERR_ARGUMENT);
}

TEST_P(EachLibrary, SyncWriteReachesEveryDeviceNamed)
{
    const Protocol p = GetParam();
    const Family& f = familyOf(p);
    Bus bus;
    bus.add(deviceOption(p, 1, 1000000));
    bus.add(deviceOption(p, 2, 1000000));
    bus.add(deviceOption(p, 3, 1000000));
    bus.open(libraryOf(p), 1000000);
    // Two records of an ID and a two-byte value, low byte first: device 1 gets 0x0110 and device 3
    // gets 0x0220. Device 2 is on the bus but not named, and must not pick up its neighbour's
    // value.
    const uint8_t records[] = {1, 0x10, 0x01, 3, 0x20, 0x02};
    uint16_t err = 0;
    ASSERT_TRUE(bus.lib->WriteSyncData(bus.handle, f.goal, 2, records, 2, &err));
    uint16_t goal = 0;
    ASSERT_TRUE(bus.lib->ReadWordData(bus.handle, 1, f.goal, &goal, &err));
    EXPECT_EQ(goal, 0x0110);
    ASSERT_TRUE(bus.lib->ReadWordData(bus.handle, 2, f.goal, &goal, &err));
    EXPECT_NE(goal, 0x0220);
    ASSERT_TRUE(bus.lib->ReadWordData(bus.handle, 3, f.goal, &goal, &err));
    EXPECT_EQ(goal, 0x0220);
}

TEST_P(EachLibrary, Ping2FindsEveryDeviceOfItsProtocolOnAMixedBus)
{
    const Protocol p = GetParam();
    Bus bus;
    bus.add("AX-12:1:1:1000000");
    bus.add("AX-12:1:7:1000000");
    bus.add("XM430-W350:2:3:1000000");
    bus.add("XL430-W250-T:2:5:1000000");
    // Speaks 2.0 but at another speed, so the search must not find it.
    bus.add("XM430-W350:2:8:57600");
    // 1.0 pings every ID in turn and pays the offset for each silent one; 2.0 pays it once.
    bus.open(libraryOf(p), 1000000, p == Protocol::V1 ? 8 : kRelaxedOffsetMs);
    // On entry the room in answers, counted in devices; on return the number found. Each answer
    // takes three bytes, so the second ID is at index 3.
    int32_t count = 253;
    uint8_t answers[253 * 3] = {};
    uint16_t err = 0;
    ASSERT_TRUE(bus.lib->Ping2(bus.handle, &count, answers, &err)) << std::hex << err;
    EXPECT_EQ(err, 0);
    if (p == Protocol::V1) {
        ASSERT_EQ(count, 2);
        EXPECT_EQ(answers[0], 1);
        EXPECT_EQ(answers[3], 7);
    } else {
        ASSERT_EQ(count, 2);
        // Each ID is followed by its model number, low byte first: FC 03 is 0x03FC = 1020 and 24
        // 04 is 0x0424 = 1060.
        EXPECT_EQ(std::vector(answers, answers + 6), (std::vector<uint8_t>{3, 0xFC, 0x03, 5, 0x24, 0x04}));
    }
    // No room for more answers than asked for.
    count = 1;
    ASSERT_TRUE(bus.lib->Ping2(bus.handle, &count, answers, &err));
    EXPECT_EQ(count, 1);
}

TEST_P(EachLibrary, GoalsMovePresentValuesOverTime)
{
    const Protocol p = GetParam();
    const Family& f = familyOf(p);
    Bus bus;
    bus.add(deviceOption(p, 1, 1000000));
    bus.open(libraryOf(p), 1000000);
    uint16_t err = 0;
    uint16_t start = 0;
    ASSERT_TRUE(bus.lib->ReadWordData(bus.handle, 1, f.present, &start, &err));
    ASSERT_TRUE(bus.lib->WriteWordData(bus.handle, 1, f.goal, static_cast<uint16_t>(start + 60), &err));
    uint16_t now = start;
    // Polls up to 200 times with 10 ms between reads, so the move has at least two seconds to
    // finish. On the way the value may repeat but must never fall below the start.
    for (int i = 0; i < 200 && now != start + 60; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_TRUE(bus.lib->ReadWordData(bus.handle, 1, f.present, &now, &err));
        EXPECT_GE(now, start);
    }
    EXPECT_EQ(now, start + 60);
}

TEST_P(EachLibrary, ClosedHandlesAndLostLinesFailCleanly)
{
    const Protocol p = GetParam();
    Bus bus;
    bus.add(deviceOption(p, 1, 1000000));
    bus.open(libraryOf(p), 1000000);
    const Library& lib = *bus.lib;
    uint16_t err = 0;
    // A number that was not handed out as a handle is refused as an argument error.
    EXPECT_FALSE(lib.Ping(bus.handle + 1000, 1, &err));
    EXPECT_EQ(err, VBUS_ERR_ARGUMENT);
    EXPECT_EQ(lib.OpenPort("/nonexistent/tty", 57600), 0u);
    EXPECT_EQ(lib.OpenPort(bus.pty.devicePath().c_str(), 0), 0u);

    // The adapter goes away under an open port.
    bus.pty.close();
    EXPECT_FALSE(lib.Ping(bus.handle, 1, &err));
    EXPECT_TRUE(err & VBUS_ERR_PORT) << std::hex << err;

    EXPECT_TRUE(lib.ClosePort(bus.handle));
    EXPECT_FALSE(lib.Active(bus.handle));
    // Closing twice reports failure the second time. The handle is then cleared so that the
    // destructor of Bus does not close it once more.
    EXPECT_FALSE(lib.ClosePort(bus.handle));
    bus.handle = 0;
}

TEST_P(EachLibrary, ActiveAnswersWhileAnotherThreadWaitsForAReply)
{
    // A window asks whether its port is open while its monitoring thread waits for a reply;
    // the answer must not wait for that exchange to end.
    const Protocol p = GetParam();
    Bus bus;
    bus.add(deviceOption(p, 1, 1000000));
    // The 3 s offset keeps the unanswered ping waiting long after the 300 ms pause below, so
    // pinged can still be false when it is checked.
    bus.open(libraryOf(p), 1000000, 3000);
    std::atomic<bool> pinged{false};
    std::thread exchange([&] {
        uint16_t err = 0;
        bus.lib->Ping(bus.handle, 9, &err); // nobody answers: waits out the 3 s allowance
        pinged = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300)); // let it take the port
    EXPECT_TRUE(bus.lib->Active(bus.handle));
    EXPECT_FALSE(pinged) << "Active waited for the exchange";
    // The thread uses bus and pinged by reference, so it has to end before they go out of scope.
    exchange.join();
}

} // namespace
} // namespace virelo::bus
