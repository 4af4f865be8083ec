/*
 * Checks the library binding by loading real shared objects and, in the last test, by talking
 * through them to simulated devices on a pseudo-terminal. The first two tests cover loading,
 * missing names and freeing. The last follows the path of a real session: open a port, find
 * devices at each speed, identify them from their header, read their tables, then swap the library
 * and do it again for the other protocol. A port has to be closed before that swap, because its
 * handle belongs to the library that opened it.
 */
#include "bus/BusLibrary.h"

#include "catalogue/ModelTable.h"
#include "bus-sim/DeviceOption.h"
#include "bus-sim/PtyBus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

namespace tarvik {
namespace {

using virelo::bus::sim::PtyBus;

// Reset and SetPacketTap are left out because a library may lack them. The casts bring differently
// typed function pointers into one array that a single test can run over.
bool allRequiredBound(const TBusLibrary& lib)
{
    const void* ops[] = {
        reinterpret_cast<const void*>(lib.OpenPort),
        reinterpret_cast<const void*>(lib.ClosePort),
        reinterpret_cast<const void*>(lib.SetBaudrate),
        reinterpret_cast<const void*>(lib.SetTimeOutOffset),
        reinterpret_cast<const void*>(lib.Active),
        reinterpret_cast<const void*>(lib.TxPacket),
        reinterpret_cast<const void*>(lib.RxPacket),
        reinterpret_cast<const void*>(lib.ReadByteData),
        reinterpret_cast<const void*>(lib.WriteByteData),
        reinterpret_cast<const void*>(lib.ReadWordData),
        reinterpret_cast<const void*>(lib.WriteWordData),
        reinterpret_cast<const void*>(lib.ReadBlockData),
        reinterpret_cast<const void*>(lib.WriteBlockData),
        reinterpret_cast<const void*>(lib.WriteSyncData),
        reinterpret_cast<const void*>(lib.Ping),
        reinterpret_cast<const void*>(lib.Ping2),
    };
    return std::all_of(std::begin(ops), std::end(ops), [](const void* p) { return p != nullptr; });
}

TEST(BusLibrary, LoadsEachLibraryByNameWithItsPrefix)
{
    TBusLibrary lib;
    // The second round loads over the first without freeing it, so it also checks that a load
    // replaces the library already held.
    for (auto [name, prefix] : {std::pair{"norvan", "NRV_"}, std::pair{"telvar", "TLV_"}}) {
        ASSERT_TRUE(lib.LoadBusLibrary(name, prefix)) << lib.LoadError();
        EXPECT_TRUE(lib.BusLibraryLoaded());
        EXPECT_TRUE(allRequiredBound(lib));
        EXPECT_NE(lib.Reset, nullptr);
    }
    lib.FreeBusLibrary();
    EXPECT_FALSE(lib.BusLibraryLoaded());
    EXPECT_EQ(lib.Ping, nullptr);
    // With nothing loaded, the 32-bit helpers must answer 0 instead of calling through a null
    // pointer.
    uint32_t value = 0;
    EXPECT_EQ(lib.ReadLongData(1, 1, 0, &value, nullptr), 0);
    EXPECT_EQ(lib.WriteLongData(1, 1, 0, 5, nullptr), 0);
}

TEST(BusLibrary, AMissingOperationFailsTheLoadButKeepsTheFileLoaded)
{
    TBusLibrary lib;
    // Right file, wrong prefix: nothing found.
    EXPECT_FALSE(lib.LoadBusLibrary("norvan", "TLV_"));
    EXPECT_TRUE(lib.BusLibraryLoaded());
    // The error names the operation with its prefix, exactly as it was looked up.
    EXPECT_NE(lib.LoadError().find("TLV_OpenPort"), std::string::npos);
    lib.FreeBusLibrary();
    EXPECT_FALSE(lib.BusLibraryLoaded());

    // Here the file itself is not found, so unlike the case above nothing stays loaded.
    EXPECT_FALSE(lib.LoadBusLibrary("no-such-bus-library", "NRV_"));
    EXPECT_FALSE(lib.BusLibraryLoaded());
    EXPECT_FALSE(lib.LoadError().empty());

    // Reset is optional.
    ASSERT_TRUE(lib.LoadBusLibrary("busnoreset", "NRX_")) << lib.LoadError();
    EXPECT_TRUE(allRequiredBound(lib));
    EXPECT_EQ(lib.Reset, nullptr);
}

// The defaulted comparison lets whole result lists be checked at once, order included.
struct Found {
    uint8_t id;
    std::string name;
    uint32_t speed;
    bool operator==(const Found&) const = default;
};

// The configurator's scan in small: at each speed find the devices (ID by ID, or one
// broadcast), identify each by its first 9 bytes, then read its whole table.
std::vector<Found> scan(const TBusLibrary& lib, uint64_t h, int protocol, std::initializer_list<uint32_t> speeds,
                        bool broadcast)
{
    std::vector<Found> found;
    uint16_t err = 0;
    // Results come out in the order of the speeds given, and within one speed in the order the IDs
    // were found. The port is left at the last speed, which the caller can rely on.
    for (uint32_t speed : speeds) {
        EXPECT_TRUE(lib.SetBaudrate(h, speed));
        std::vector<uint8_t> ids;
        if (broadcast) {
            // Goes in as the room available, 253 answers, and comes back as the number received.
            // Each answer takes 3 bytes with the ID first, hence the step of 3 below.
            int32_t count = 253;
            uint8_t answers[253 * 3];
            if (lib.Ping2(h, &count, answers, &err))
                for (int32_t i = 0; i < count; ++i)
                    ids.push_back(answers[3 * i]);
        } else {
            for (int id = 0; id <= 253; ++id)
                if (lib.Ping(h, static_cast<uint8_t>(id), &err))
                    ids.push_back(static_cast<uint8_t>(id));
        }
        for (uint8_t id : ids) {
            uint8_t header[9] = {};
            EXPECT_TRUE(lib.ReadBlockData(h, id, 0, header, 9, &err)) << int{id};
            THeaderIdentity who;
            const int row = CheckDeviceByHeader(header, 9, protocol, who);
            // A negative row means the header matched no known model. The EXPECT records it, and
            // the continue keeps it from being used as a table index.
            EXPECT_GE(row, 0);
            if (row < 0)
                continue;
            found.push_back({who.id, who.name, who.baudrate});
            const TDXDeviceInfo& info = DXDeviceInfoTable()[static_cast<size_t>(row)];
            // A model without a described memory map has no table length to read.
            if (info.MemMapInfoLength > 0) {
                std::vector<uint8_t> table(static_cast<size_t>(info.MemMapInfoLength));
                EXPECT_TRUE(lib.ReadBlockData(h, id, 0, table.data(), info.MemMapInfoLength, &err)) << info.name;
                // The table must hold the ID that was asked, which shows that the answer came from
                // that device.
                EXPECT_EQ(table[info.address_id], id);
            }
        }
    }
    return found;
}

TEST(BusLibrary, AScanFindsIdentifiesAndReadsEveryDeviceOfAMixedBus)
{
    PtyBus bus;
    ASSERT_TRUE(bus.open());
    // The bus mixes both protocols and several speeds. The AX-12 with ID 7 is added before ID 5 to
    // show that the scan sets the order, and ID 9 is silent and must not be found.
    for (const char* option : {"AX-12:1:7:1000000", "AX-12:1:5:1000000", "MX-28:1:2:57143", "XM430-W350:2:1:57600",
                               "XL430-W250-T:2:3:1000000", "XM430-W350:2:9:1000000:silent"}) {
        auto device = virelo::bus::sim::makeDevice(*virelo::bus::sim::parseDeviceOption(option));
        ASSERT_TRUE(device) << option;
        bus.withSim([&](auto& sim) { sim.add(std::move(*device)); });
    }
    bus.start();

    TBusLibrary lib;
    ASSERT_TRUE(lib.LoadBusLibrary("norvan", "NRV_"));
    uint64_t h = lib.OpenPort(bus.devicePath().c_str(), 1000000);
    ASSERT_NE(h, 0u);
    // Kept small because the scan pings 254 IDs at two speeds, 508 pings of which only three are
    // answered; the rest run into the timeout.
    lib.SetTimeOutOffset(h, 6);
    EXPECT_EQ(scan(lib, h, 1, {1000000, 57143}, false),
              (std::vector<Found>{{5, "AX-12", 1000000}, {7, "AX-12", 1000000}, {2, "MX-28", 57143}}));
    // Closed through the library that opened it; the load below drops these pointers.
    lib.ClosePort(h);

    ASSERT_TRUE(lib.LoadBusLibrary("telvar", "TLV_"));
    h = lib.OpenPort(bus.devicePath().c_str(), 57600);
    ASSERT_NE(h, 0u);
    // The broadcast ping pays the offset once per speed, not per ID: room for a loaded machine.
    lib.SetTimeOutOffset(h, 250);
    // 115200 has no device and must add nothing. With 57600 last, the port stays at the speed of
    // ID 1, which the reads and writes below depend on.
    EXPECT_EQ(scan(lib, h, 2, {1000000, 115200, 57600}, true),
              (std::vector<Found>{{3, "XL430-W250-T", 1000000}, {1, "XM430-W350", 57600}}));

    // The jog window's 32-bit goal goes on the wire, and so into the table, lowest byte first:
    // -1000000 is 0xFFF0BDC0.
    const auto goalBytes = [&bus] {
        // Copies the four bytes at 116 to 119 while inside withSim, so the result does not refer
        // to the simulator's table afterwards.
        return bus.withSim([](auto& sim) {
            const auto table = sim.find(virelo::bus::Protocol::V2, 1)->table();
            return std::vector<uint8_t>(table.begin() + 116, table.begin() + 120);
        });
    };
    uint16_t err = 0;
    ASSERT_TRUE(lib.WriteLongData(h, 1, 116, static_cast<uint32_t>(-1000000), &err));
    EXPECT_EQ(goalBytes(), (std::vector<uint8_t>{0xC0, 0xBD, 0xF0, 0xFF}));
    // And bytes the device holds come back in that order.
    bus.withSim([](auto& sim) {
        // Four different bytes, so any swap in the order would change the value read back.
        const uint8_t bytes[] = {0x78, 0x56, 0x34, 0x12};
        sim.find(virelo::bus::Protocol::V2, 1)->poke(116, bytes);
    });
    uint32_t goal = 0;
    ASSERT_TRUE(lib.ReadLongData(h, 1, 116, &goal, &err));
    EXPECT_EQ(goal, 0x12345678u);
    lib.ClosePort(h);
}

} // namespace
} // namespace tarvik
