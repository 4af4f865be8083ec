/*
 * Checks how COM names turn into numbers and device paths, how ports-folder entries change that
 * mapping, and when two names count as one port. The name parsing test needs no setup; the others
 * run on a fixture that points VIRELO_PORTS_DIR at a fresh temporary folder, so they neither read
 * nor change the user's own entries. Pseudo-terminals stand in for serial devices, which lets the
 * tests register, list and match real character devices on a machine without serial hardware.
 */
#include "serial/PortMap.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace virelo;

TEST(PortMap, ComNamesParseOnlyInTheValidRange)
{
    // The prefix matches in any letter case. COM0 and COM256 sit just outside 1..255, and COM0012
    // is refused although its digits would give 12.
    struct Case {
        const char* name;
        std::optional<int> number;
    } cases[] = {
        {"COM1", 1},
        {"com7", 7},
        {"CoM255", 255},
        {"COM256", std::nullopt},
        {"COM0", std::nullopt},
        {"COM", std::nullopt},
        {"COM1a", std::nullopt},
        {"COM-1", std::nullopt},
        {"/dev/ttyUSB0", std::nullopt},
        {"COM0012", std::nullopt},
        {"XCOM1", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(comNumber(c.name), c.number) << c.name;
}

class PortMapFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the generated name over the X characters, so the template has to be a
        // writable array.
        char tmpl[] = "/tmp/virelo-ports-XXXXXX";
        dir_ = mkdtemp(tmpl);
        setenv("VIRELO_PORTS_DIR", dir_.c_str(), 1);
    }
    void TearDown() override
    {
        // Drop the variable before the folder goes, so that no later test in this process is
        // pointed at a deleted path.
        unsetenv("VIRELO_PORTS_DIR");
        fs::remove_all(dir_);
    }
    fs::path dir_;
};

TEST_F(PortMapFolder, FixedConventionAppliesWithoutAnEntry)
{
    // Each block counts from its own first number: COM32 gives 32 - 1 = ttyS31, and COM96 gives 96
    // - 65 = ttyACM31.
    EXPECT_EQ(comDevicePath(1), "/dev/ttyS0");
    EXPECT_EQ(comDevicePath(32), "/dev/ttyS31");
    EXPECT_EQ(comDevicePath(33), "/dev/ttyUSB0");
    EXPECT_EQ(comDevicePath(65), "/dev/ttyACM0");
    EXPECT_EQ(comDevicePath(96), "/dev/ttyACM31");
    EXPECT_EQ(resolvePortName("/dev/ttyUSB3"), "/dev/ttyUSB3");
    EXPECT_EQ(resolvePortName("com34"), "/dev/ttyUSB1");
}

TEST_F(PortMapFolder, RegisteredPtyBecomesAnExistingComPortAndLeavesAgain)
{
    int master, slave;
    char name[256];
    ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    // 200 lies above the fixed convention, which ends at COM96, so only a ports-folder entry can
    // put a device there.
    auto free = freeComNumber(200);
    ASSERT_TRUE(free);
    ASSERT_TRUE(registerComPort(*free, name));
    // The resolved path is the link in the ports folder, not the pty behind it.
    EXPECT_EQ(resolvePortName(comName(*free)), (dir_ / comName(*free)).string());
    auto ports = existingComPorts();
    EXPECT_NE(std::find(ports.begin(), ports.end(), *free), ports.end());
    EXPECT_EQ(comNumberOfDevice(name), free);
    // The number is taken now, so a search starting at that same number has to move on.
    EXPECT_NE(freeComNumber(*free), free);

    EXPECT_TRUE(unregisterComPort(*free));
    ports = existingComPorts();
    // The pty is still open here, so the number leaves the list because its entry is gone, not
    // because the device is.
    EXPECT_EQ(std::find(ports.begin(), ports.end(), *free), ports.end());
    ::close(master);
    ::close(slave);
}

TEST_F(PortMapFolder, HandOverNamesMatchWhenTheyReachTheSameDevice)
{
    int master, slave, master2, slave2;
    char name[256], name2[256];
    ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    ASSERT_EQ(openpty(&master2, &slave2, name2, nullptr, nullptr), 0);
    const fs::path alias = dir_ / "alias";
    fs::create_symlink(name, alias);
    ASSERT_TRUE(registerComPort(150, name));
    // COM151 reaches the first pty through a second link, so a match with COM150 requires
    // following the whole chain.
    ASSERT_TRUE(registerComPort(151, alias.string()));
    ASSERT_TRUE(registerComPort(152, name2));

    const std::string byId = alias.string(); // a link such as /dev/serial/by-id/...
    struct Case {
        std::string a;
        std::string b;
        bool same;
    } cases[] = {
        {"COM150", "COM150", true},
        {"COM150", "COM151", true}, // two entries, one pty
        {"COM151", "COM150", true},
        {"COM150", "COM152", false}, // another pty
        {"com150", "COM151", false}, // not a port name as the programs write it
        {"COM150", "com150", false},
        {"COM15", "COM150", false},
        {"COM0150", "COM150", false},
        {"COM3", "COM3", true},      // the same name, whatever is behind it
        {"COM153", "COM154", false}, // nothing behind either
        {"COM150", name, true},      // a COM name and the device node behind it
        {name, "COM151", true},
        {byId, name, true}, // a link and the node it points at
        {byId, "COM150", true},
        {byId, "COM152", false},
        {name2, name, false},
        {"alias", byId, false}, // a relative name is no device path
        {"com150", name, false},
        {"/nonexistent/tty", "/nonexistent/tty0", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isSamePort(c.a, c.b), c.same) << c.a << " " << c.b;
    EXPECT_TRUE(sameDevice(name, alias.string()));
    EXPECT_FALSE(sameDevice(name, name2));
    EXPECT_FALSE(sameDevice(name, (dir_ / "missing").string()));

    // The fixed name of a device and a ports-folder entry for it meet as well.
    for (const int n : existingComPorts()) {
        // Numbers above 96 come from the entries registered above; this check needs a device that
        // has a fixed name. On a machine with none, the loop ends without checking anything.
        if (n > 96)
            continue;
        ASSERT_TRUE(registerComPort(160, comDevicePath(n)));
        EXPECT_TRUE(isSamePort(comName(n), "COM160"));
        break;
    }
    for (int fd : {master, slave, master2, slave2})
        ::close(fd);
}
