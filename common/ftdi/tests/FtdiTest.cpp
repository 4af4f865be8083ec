/*
 * Tests FTDI control against a fixture sysfs tree, a fake driver and pty pairs, so that no adapter
 * is needed. The Ftdi fixture sets up four ports and three listed devices; the tests compare
 * results and, through fake_.calls, the exact order of open, pin and close calls, where an empty
 * log shows that no board was opened. The port-in-use tests work on real ttys and locks, and some
 * of their checks run only as root. The last two tests load the real libftdi1 binding, one of them
 * under a library name that is not installed.
 */
#include "ftdi/AdapterChecks.h"
#include "ftdi/Ftdi.h"
#include "ftdi/PortInUse.h"
#include "FtdiFixture.h"

#include <fcntl.h>
#include <fstream>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>

using namespace virelo;

namespace {

// COM33 = ttyUSB0, COM34 = ttyUSB1, COM35 = ttyUSB2 and COM65 = ttyACM0 by the port map.
class Ftdi : public FtdiFixture {
protected:
    void SetUp() override
    {
        // Must come first: it points VIRELO_PORTS_DIR at the temporary folder in which addPort
        // registers the COM numbers.
        FtdiFixture::SetUp();
        plain_ = addPort("ttyUSB0", "ftdi_sio", 1, 5, 16);
        addPort("ttyUSB1", "ftdi_sio", 1, 6, 1);
        addPort("ttyUSB2", "ftdi_sio", 2, 3, 16);
        addPort("ttyACM0", "cdc_acm", 1, 7);
        // The list order differs from the port order, so a right index can only come from matching
        // bus and address: ttyUSB0 on 1/5 is index 1, ttyUSB2 on 2/3 is index 0. The device of
        // ttyACM0, 1/7, is not listed.
        fake_.devices = {{2, 3, "Z310"}, {1, 5, "FT232R USB UART"}, {1, 6, "Z420"}};
    }

    // The sysfs folder of ttyUSB0 (COM33), whose latency_timer the tests read and replace.
    QString plain_;
    // Logs opens, bit-mode calls, pin reads and closes, but not Available or ListDevices.
    FakeFtdi fake_;
};

} // namespace

TEST_F(Ftdi, LatencyLookupFindsOnlyFtdiPorts)
{
    const TFtdi ftdi(fake_, sysfs());
    const struct {
        const char* port;
        bool found;
        int latency;
    } cases[] = {
        {"COM33", true, 16},
        {" com34 ", true, 1},       // trimmed, any letter case
        {"/dev/ttyUSB2", true, 16}, // a device path works too
        {"COM65", false, 0},        // not an FTDI driver
        {"COM36", false, 0},        // no such port
        {"COM1", false, 0},
        {"", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.port);
        const TLatencyLookup r = ftdi.LatencyLookup(c.port);
        EXPECT_EQ(r.found, c.found);
        EXPECT_EQ(r.latency, c.latency);
    }
    // The key is a path with its links resolved, so the fixture's path is resolved too before
    // comparing.
    EXPECT_EQ(ftdi.LatencyLookup("COM33").deviceKey, QDir(plain_).canonicalPath().toStdString());
    EXPECT_TRUE(fake_.calls.empty());
}

TEST_F(Ftdi, SettingTheLatencyWritesOneIntoTheFtdiPortOnly)
{
    const TFtdi ftdi(fake_, sysfs());
    EXPECT_TRUE(ftdi.SetLatency1ms(33));
    EXPECT_EQ(read(plain_ + "/latency_timer"), "1");
    EXPECT_FALSE(ftdi.SetLatency1ms(65));
    EXPECT_FALSE(ftdi.SetLatency1ms(36));
    // A timer file that cannot be written (here: a folder in its place) fails quietly.
    QFile::remove(plain_ + "/latency_timer");
    ASSERT_TRUE(QDir().mkpath(plain_ + "/latency_timer"));
    EXPECT_FALSE(ftdi.SetLatency1ms(33));
}

TEST_F(Ftdi, WhereTheTimerFileIsRefusedThePortAsksTheDriverForLowLatency)
{
    // The refused write: a folder where the timer file is. The driver stand-in then puts the
    // file back as the real driver would show it.
    const QString timer = plain_ + "/latency_timer";
    const struct {
        const char* name;
        bool driverTakes;
        const char* timerAfter; // nullptr: unreadable
        bool result;
    } cases[] = {
        {"the driver sets 1 ms", true, "1", true},
        {"the driver refuses", false, "16", false},
        {"the flag took but the timer stayed", true, "16", false},
        {"the flag took, the timer cannot be read", true, nullptr, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The case before may have left a file or a folder here, so both kinds are removed before
        // the folder is made anew.
        QFile::remove(timer);
        QDir(timer).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(timer));
        std::vector<std::string> asked;
        // Runs between the refused write and the read-back, so what it leaves in the timer file is
        // what SetLatency1ms reads afterwards. In the third case the request succeeds but the file
        // says 16, and the result is false.
        const TFtdi ftdi(fake_, sysfs(), [&](const std::string& device) {
            asked.push_back(device);
            if (c.timerAfter) {
                QDir(timer).removeRecursively();
                write(timer, c.timerAfter);
            }
            return c.driverTakes;
        });
        EXPECT_EQ(ftdi.SetLatency1ms(33), c.result);
        // One request only, made with the COM number's device path and not the bare tty name.
        EXPECT_EQ(asked, std::vector<std::string>{comDevicePath(33)});
        asked.clear();
        EXPECT_FALSE(ftdi.SetLatency1ms(65));
        EXPECT_TRUE(asked.empty()) << "only an FTDI port is asked";
    }
}

TEST(LowLatency, APortWithoutTheSettingOrWithoutADeviceRefusesIt)
{
    Pty pty;
    ASSERT_FALSE(pty.path.empty());
    EXPECT_FALSE(RequestLowLatency(pty.path)); // ptys have no serial settings
    QTemporaryDir dir;
    const std::string plainFile = (dir.path() + "/ttyUSB0").toStdString();
    std::ofstream(plainFile) << "x";
    // A plain file can be opened, so it is refused at the settings call; the missing path below
    // already fails at the open.
    EXPECT_FALSE(RequestLowLatency(plainFile));
    EXPECT_FALSE(RequestLowLatency(dir.path().toStdString() + "/missing"));
}

TEST_F(Ftdi, FindingADeviceByComNumberTakesTheAdapterOfThatPortWithoutOpeningAny)
{
    const TFtdi ftdi(fake_, sysfs());
    EXPECT_EQ(ftdi.FindDeviceByCom(33), 1);
    EXPECT_EQ(ftdi.FindDeviceByCom(34), 2);
    EXPECT_EQ(ftdi.FindDeviceByCom(35), 0);
    EXPECT_EQ(ftdi.FindDeviceByCom(65), -1); // its USB device is no FTDI one
    EXPECT_EQ(ftdi.FindDeviceByCom(36), -1);
    EXPECT_TRUE(fake_.calls.empty());
}

TEST_F(Ftdi, BoardsAreFoundByTheirExactDescription)
{
    const TFtdi ftdi(fake_, sysfs());
    EXPECT_EQ(ftdi.FindBoardByCom(35, dxcIF_Z310), 0);
    EXPECT_EQ(ftdi.FindBoardByCom(34, dxcIF_Z420), 2);
    EXPECT_EQ(ftdi.FindBoardByCom(34, dxcIF_Z310), -1); // a Z420 is not a Z310
    // The bus and address do match here; only the name decides.
    EXPECT_EQ(ftdi.FindBoardByCom(33, dxcIF_Z310), -1);
    // COM35 does carry a board, but dxIF_ETC has no pins to look for.
    EXPECT_EQ(ftdi.FindBoardByCom(35, dxIF_ETC), -1);
}

TEST_F(Ftdi, BoardsWithProductIdsOfTheirOwnAreFoundByTheIdsOfTheirUsbDevice)
{
    addPort("ttyUSB3", "ftdi_sio", 2, 8); // COM36
    addPort("ttyUSB4", "ftdi_sio", 2, 9); // COM37
    setUsbIds(2, 8, 0x0403, 0x7fc8);      // FTDI's vendor ID, the maker's product ID
    setUsbIds(2, 9, 0x1a86, 0x0420);      // another vendor altogether
    fake_.devices.push_back({2, 8, "Z310", 0x0403, 0x7fc8, {}, false});
    fake_.devices.push_back({2, 9, "Z420", 0x1a86, 0x0420, {}, false});
    // A listing by FTDI's own IDs would hold neither new board: 0x7fc8 is not among the fake's
    // FTDI products and 0x1a86 is another vendor. They are found only if the IDs are read from
    // sysfs and passed on.
    const TFtdi ftdi(fake_, sysfs());
    // The index is the place in the list of devices with those IDs.
    EXPECT_EQ(ftdi.FindBoardByCom(36, dxcIF_Z310), 0);
    EXPECT_EQ(ftdi.FindBoardByCom(37, dxcIF_Z420), 0);
    EXPECT_EQ(ftdi.FindBoardByCom(37, dxcIF_Z310), -1);
    // Bit 3 is the Z310's state bit, so 0x08 reads as on.
    fake_.pins = 0x08;
    EXPECT_EQ(ftdi.ReadTerminator(36, dxcIF_Z310), true);
    // The boards of FTDI's own IDs are still found among their kind.
    EXPECT_EQ(ftdi.FindBoardByCom(35, dxcIF_Z310), 0);
    EXPECT_EQ(ftdi.FindDeviceByCom(33), 1);
}

TEST_F(Ftdi, ABoardThisUserMayNotOpenIsReportedOnceWithTheUdevRule)
{
    // Device 0 is the board on COM35. It now looks as it does to a user who may not open its USB
    // node: no name, and the access mark set.
    fake_.devices[0].description.clear();
    fake_.devices[0].noAccess = true;
    fake_.devices[0].usbNode = "/dev/bus/usb/002/003";
    const TFtdi ftdi(fake_, sysfs());
    testing::internal::CaptureStderr();
    EXPECT_EQ(ftdi.FindBoardByCom(35, dxcIF_Z310), -1);
    // EXPECT_FALSE on an optional asks whether it holds a value, so this means "not read". A
    // terminator read as off is checked with EXPECT_EQ(..., false).
    EXPECT_FALSE(ftdi.ReadTerminator(35, dxcIF_Z420));
    TTerminatorItem item;
    TIFType type = dxIF_ETC;
    UpdateTerminatorItem(item, type, false, 35, ftdi);
    EXPECT_EQ(ftdi.FindBoardByCom(34, dxcIF_Z420), 2) << "other boards are not affected";
    // Several lookups above met the same device, yet the expected text is a single line: the
    // backend reports it once.
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said,
              "virelo: no access to the FTDI adapter /dev/bus/usb/002/003, so its board name cannot be read; "
              "the udev rule packaging/udev/70-virelo-ftdi.rules grants it\n");
    EXPECT_FALSE(item.visible);
}

TEST_F(Ftdi, TerminatorUsesTheBoardsPinAndMasks)
{
    const TFtdi ftdi(fake_, sysfs());
    const struct {
        int com;
        TIFType board;
        const char* on;
        const char* off;
        uint8_t pinsOn;
    } cases[] = {
        {35, dxcIF_Z310, "bitmode 88 20", "bitmode 80 20", 0x08},
        {34, dxcIF_Z420, "bitmode 22 20", "bitmode 20 20", 0x02},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.on);
        // The USB addresses of the two boards, 2/3 and 1/6, as the fake writes them into its log.
        const std::string address = std::to_string(c.board == dxcIF_Z310 ? 3 : 6);
        fake_.calls.clear();
        EXPECT_TRUE(ftdi.SwitchTerminator(true, c.com, c.board));
        EXPECT_TRUE(ftdi.SwitchTerminator(false, c.com, c.board));
        // Each switch opens the board, sets the mode once and closes it again; no handle is kept
        // from one call to the next.
        EXPECT_EQ(fake_.calls, (std::vector<std::string>{"open " + address, c.on, "close " + address, "open " + address, c.off, "close " + address}));

        fake_.pins = c.pinsOn;
        EXPECT_EQ(ftdi.ReadTerminator(c.com, c.board), true);
        // All pins but the terminator's are high: ~0x08 is 0xF7. The answer must come from the one
        // bit, not from the byte being nonzero.
        fake_.pins = static_cast<uint8_t>(~c.pinsOn);
        EXPECT_EQ(ftdi.ReadTerminator(c.com, c.board), false);
    }
}

TEST_F(Ftdi, EveryOperationFailsQuietly)
{
    const TFtdi ftdi(fake_, sysfs());
    // No device on that port, or another board.
    EXPECT_FALSE(ftdi.ReadTerminator(33, dxcIF_Z310));
    // COM34 carries a Z420, so the lookup by name fails and the log stays empty.
    EXPECT_FALSE(ftdi.SwitchTerminator(true, 34, dxcIF_Z310));
    EXPECT_TRUE(fake_.calls.empty());

    // The device cannot be opened (no permission).
    fake_.unopenable = {3};
    EXPECT_FALSE(ftdi.ReadTerminator(35, dxcIF_Z310));
    EXPECT_FALSE(ftdi.SwitchTerminator(true, 35, dxcIF_Z310));
    fake_.unopenable.clear();

    // The driver refuses: the device is closed again.
    fake_.driverFails = true;
    // The refused opens above were logged too and would spoil the exact comparison below.
    fake_.calls.clear();
    EXPECT_FALSE(ftdi.SwitchTerminator(true, 35, dxcIF_Z310));
    EXPECT_FALSE(ftdi.ReadTerminator(35, dxcIF_Z310));
    EXPECT_EQ(fake_.calls, (std::vector<std::string>{"open 3", "bitmode 88 20", "close 3", "open 3", "read pins", "close 3"}));
    fake_.driverFails = false;

    fake_.listFails = true;
    // A failed listing counts as no device, the same as an empty one.
    EXPECT_EQ(ftdi.FindDeviceByCom(33), -1);
    fake_.listFails = false;

    // No library: nothing is even listed.
    fake_.available = false;
    fake_.calls.clear();
    EXPECT_EQ(ftdi.FindDeviceByCom(33), -1);
    EXPECT_FALSE(ftdi.ReadTerminator(35, dxcIF_Z310));
    EXPECT_FALSE(ftdi.SwitchTerminator(true, 35, dxcIF_Z310));
    EXPECT_TRUE(fake_.calls.empty());
}

TEST_F(Ftdi, ALibraryErrorIsAFailureThatSaysWhy)
{
    const TFtdi ftdi(fake_, sysfs());
    fake_.listThrows = true;
    testing::internal::CaptureStderr();
    EXPECT_EQ(ftdi.FindDeviceByCom(33), -1);
    EXPECT_EQ(ftdi.FindBoardByCom(35, dxcIF_Z310), -1);
    EXPECT_FALSE(ftdi.SwitchTerminator(true, 35, dxcIF_Z310));
    TTerminatorItem item;
    // Starts as a board type, so that dxIF_ETC below shows the refresh replaced it.
    TIFType type = dxcIF_Z310;
    UpdateTerminatorItem(item, type, false, 35, ftdi);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(type, dxIF_ETC);
    EXPECT_FALSE(item.visible);
    // The text names the operation that was called, followed by the exception's own message.
    EXPECT_NE(said.find("virelo: FTDI device lookup failed: driver binding broke\n"), std::string::npos) << said;
    EXPECT_NE(said.find("virelo: FTDI terminator switch failed: driver binding broke\n"), std::string::npos) << said;
    EXPECT_TRUE(fake_.calls.empty()) << "nothing was opened";

    // The next call after the fault works again.
    fake_.listThrows = false;
    EXPECT_EQ(ftdi.FindBoardByCom(35, dxcIF_Z310), 0);
}

TEST_F(Ftdi, LatencyCheckOnOpenWarnsSetsOneAndRaisesTheOffset)
{
    const TFtdi ftdi(fake_, sysfs());
    const struct {
        const char* port;
        int com;
        int offset;
        int expectedOffset;
        bool message;
    } cases[] = {
        {"COM33", 33, 10, 66, true},
        {"COM35", 35, 20, 20, true},
        {"COM34", 34, 0, 0, false},   // 1 ms already: nothing shown, nothing changed
        {"COM65", 65, 10, 10, false}, // not an FTDI port
    };
    // At 16 ms an offset of 10 is below the latency and becomes 16 + 50 = 66. An offset of 20 is
    // not below it and stays, though the message is still shown.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.port);
        std::vector<QString> shown;
        const int offset = CheckLatencyOnOpen(ftdi, c.port, c.com, c.offset, [&](const QString& m) { shown.push_back(m); });
        EXPECT_EQ(offset, c.expectedOffset);
        EXPECT_EQ(shown.size(), c.message ? 1u : 0u);
    }
    // The first row went through SetLatency1ms, which wrote to the real fixture file.
    EXPECT_EQ(read(plain_ + "/latency_timer"), "1");
    EXPECT_EQ(LatencyMessage(16), "Latency timer value is large. (16ms)\nResponse is improved by setting a small value.");
    EXPECT_EQ(RaisedTimeoutOffset(10, 16), 66);
    // The edge: an offset equal to the latency is not below it and stays.
    EXPECT_EQ(RaisedTimeoutOffset(16, 16), 16);
}

TEST_F(Ftdi, TerminatorItemShowsOnlyForTheTwoBoards)
{
    const TFtdi ftdi(fake_, sysfs());
    const struct {
        int com;
        uint8_t pins;
        TIFType type;
        bool visible;
        bool checked;
        const char* caption;
    } cases[] = {
        {35, 0x08, dxcIF_Z310, true, true, "Enable RS485 Terminator (Z310)"},
        {34, 0x00, dxcIF_Z420, true, false, "Enable RS485 Terminator (Z420)"},
        {33, 0xFF, dxIF_ETC, false, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        TTerminatorItem item;
        // Starts as a Z420, so the row for COM33 must bring it back to dxIF_ETC.
        TIFType type = dxcIF_Z420;
        // COM33 has every pin high and still must not show as checked, because its device name
        // matches neither board.
        fake_.pins = c.pins;
        UpdateTerminatorItem(item, type, false, c.com, ftdi);
        EXPECT_TRUE(item.enabled);
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(item.visible, c.visible);
        EXPECT_EQ(item.checked, c.checked);
        EXPECT_EQ(item.caption, c.caption);
    }

    // With the port open the item is only disabled; the board is not touched.
    TTerminatorItem item{.enabled = true, .visible = true, .checked = true, .caption = "x"};
    TIFType type = dxcIF_Z310;
    fake_.calls.clear();
    // The true stands for an open port: the item keeps its mark and the board type keeps its
    // value.
    UpdateTerminatorItem(item, type, true, 35, ftdi);
    EXPECT_FALSE(item.enabled);
    EXPECT_TRUE(item.visible);
    EXPECT_EQ(type, dxcIF_Z310);
    EXPECT_TRUE(fake_.calls.empty());
}

TEST_F(Ftdi, ClickingTheTerminatorItemTogglesAndSwitchesOnlyWhileThePortIsClosed)
{
    const TFtdi ftdi(fake_, sysfs());
    TTerminatorItem item{.enabled = true, .visible = true, .checked = false, .caption = {}};
    // The beep must come before the check mark moves, as the next line verifies.
    EXPECT_EQ(ClickTerminatorItem(item, dxcIF_Z310, true, 35, ftdi), TTerminatorClick::Beep);
    EXPECT_FALSE(item.checked);
    EXPECT_TRUE(fake_.calls.empty());

    EXPECT_EQ(ClickTerminatorItem(item, dxcIF_Z310, false, 35, ftdi), TTerminatorClick::Switched);
    EXPECT_TRUE(item.checked);
    // calls[0] is the open. The item went from unchecked to checked, so the Z310's on mask is
    // sent.
    EXPECT_EQ(fake_.calls[1], "bitmode 88 20");
    fake_.unopenable = {3};
    // The item is checked now, so this click asks for off, but address 3 can no longer be opened.
    EXPECT_EQ(ClickTerminatorItem(item, dxcIF_Z310, false, 35, ftdi), TTerminatorClick::Failed);
}

// Whether `path` counts as in use when asked by a user who cannot see this process's files.
bool inUseForAnotherUser(const std::string& path)
{
    // The check runs in a child because root cannot be regained after setuid; the test itself
    // keeps its rights and its open port.
    const pid_t child = ::fork();
    if (child == 0) {
        // Without our descriptors: the holder must be another process.
        for (int fd = 3; fd < 1024; ++fd)
            ::close(fd);
        // The group goes first: once the user ID is given up, the process may no longer change its
        // group.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(3);
        ::_exit(TtyInUse(path) ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // The child's exit code is 0 for in use, 1 for free and 3 when it could not change its user.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 3) << "could not become nobody";
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(PortInUse, AnOpenTtyIsInUseByAnyHolderAClosedOneIsNot)
{
    Pty pty;
    ASSERT_FALSE(pty.path.empty());
    // Found by the search through /proc, which sees this process's own descriptor.
    EXPECT_TRUE(TtyInUse(pty.path)) << "this process holds the slave side";
    pty.closeSlave();
    EXPECT_FALSE(TtyInUse(pty.path));

    // A holder that opened the port exclusively, as our ports do, seen from a user for whom
    // that process's files are hidden: the busy open tells.
    const int held = ::open(pty.path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    // From here on, another open of the tty is refused as busy, except for root.
    ASSERT_EQ(::ioctl(held, TIOCEXCL), 0);
    // Root passes the exclusive mark and so must ask through the child. A normal user cannot
    // change its identity and finds its own descriptor in /proc instead.
    if (::geteuid() == 0) {
        // Without this the child's open would fail for lack of permission, not as busy, and the
        // port would count as free.
        ASSERT_EQ(::chmod(pty.path.c_str(), 0666), 0);
        EXPECT_TRUE(inUseForAnotherUser(pty.path));
        // A pty keeps the exclusive mark while its master lives; a real port drops it at close.
        ::ioctl(held, TIOCNXCL);
        ::close(held);
        // Both the mark and the descriptor are gone, so the child's open and lock succeed.
        EXPECT_FALSE(inUseForAnotherUser(pty.path));
    } else {
        EXPECT_TRUE(TtyInUse(pty.path));
        ::close(held);
    }

    // A holder's lock on the device tells as well, to a user who can see no holder.
    if (::geteuid() == 0) {
        const int locked = ::open(pty.path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        ASSERT_GE(locked, 0);
        // There is no exclusive mark this time, so the child's open succeeds. Its request for a
        // shared lock then fails against this exclusive one, and that alone gives the holder away.
        ASSERT_EQ(::flock(locked, LOCK_EX | LOCK_NB), 0);
        EXPECT_TRUE(inUseForAnotherUser(pty.path));
        ::close(locked);
        EXPECT_FALSE(inUseForAnotherUser(pty.path));
    }

    QTemporaryDir dir;
    const std::string plainFile = (dir.path() + "/ttyUSB0").toStdString();
    std::ofstream(plainFile) << "x";
    // Not a character device, so the answer is false before any process is searched.
    EXPECT_FALSE(TtyInUse(plainFile));
    EXPECT_FALSE(TtyInUse(dir.path().toStdString() + "/missing"));
    EXPECT_FALSE(TtyInUse(""));
}

TEST_F(Ftdi, ABoardWhosePortAnotherProgramHoldsIsNeitherOpenedNorSwitched)
{
    Pty pty;
    ASSERT_FALSE(pty.path.empty());
    addPort(pty.ttyName(), "ftdi_sio", 3, 9);
    fake_.devices.push_back({3, 9, "Z420"});
    // A pty's name has neither of the prefixes for which addPort registers a COM number, so it is
    // done here. COM150 leads to the real tty, whose open slave side makes the port count as held.
    ASSERT_TRUE(registerComPort(150, pty.path));
    const TFtdi ftdi(fake_, sysfs());
    // Shows that the board itself can be found, appended after the three of SetUp, so the failures
    // below are due to the holder.
    ASSERT_EQ(ftdi.FindBoardByCom(150, dxcIF_Z420), 3);

    // Bit 1 says on while the item below is unchecked: had the refresh read the board, the check
    // mark would give it away.
    fake_.pins = 0x02;
    EXPECT_TRUE(ftdi.PortInUse(150));
    EXPECT_FALSE(ftdi.ReadTerminator(150, dxcIF_Z420));
    EXPECT_FALSE(ftdi.SwitchTerminator(true, 150, dxcIF_Z420));
    // The menu keeps what it showed, and a click only beeps.
    TTerminatorItem item{.enabled = true, .visible = true, .checked = false, .caption = "Enable RS485 Terminator (Z420)"};
    TIFType type = dxcIF_Z420;
    UpdateTerminatorItem(item, type, false, 150, ftdi);
    EXPECT_EQ(type, dxcIF_Z420);
    EXPECT_TRUE(item.visible);
    EXPECT_FALSE(item.checked);
    EXPECT_EQ(ClickTerminatorItem(item, type, false, 150, ftdi), TTerminatorClick::Beep);
    EXPECT_FALSE(item.checked);
    EXPECT_TRUE(fake_.calls.empty()) << "the board was opened under its holder";

    // Once the holder lets go, the board is read as usual.
    pty.closeSlave();
    EXPECT_FALSE(ftdi.PortInUse(150));
    UpdateTerminatorItem(item, type, false, 150, ftdi);
    EXPECT_TRUE(item.checked);
    // The log was empty until the holder let go, so this single read is all that ever reached the
    // board.
    EXPECT_EQ(fake_.calls, (std::vector<std::string>{"open 9", "read pins", "close 9"}));
}

// The real library, the real /sys, and a port no FTDI device serves (a registered pty): holds
// whether or not adapters are plugged in here.
TEST_F(FtdiFixture, RealLibftdiFindsNoFtdiDeviceBehindAPortThatHasNone)
{
    // FtdiFixture still redirects the ports folder, so COM200 is registered in the temporary one;
    // the sysfs root is left at the real /sys.
    auto backend = MakeLibFtdiBackend();
    const TFtdi ftdi(*backend);
    if (backend->Available()) {
        const auto devices = backend->ListDevices(0, 0);
        // A listing error gives an empty list here and does not fail the test.
        for (const TFtdiDevice& d : devices.value_or(std::vector<TFtdiDevice>{})) {
            EXPECT_GT(d.bus, 0);
            EXPECT_GT(d.address, 0);
        }
    }
    Pty pty;
    ASSERT_FALSE(pty.path.empty());
    ASSERT_TRUE(registerComPort(200, pty.path));
    // With the slave side closed the port is free, so being in use cannot be the reason for the
    // failures below.
    pty.closeSlave();
    EXPECT_EQ(ftdi.FindDeviceByCom(200), -1);
    EXPECT_EQ(ftdi.FindBoardByCom(200, dxcIF_Z310), -1);
    EXPECT_FALSE(ftdi.ReadTerminator(200, dxcIF_Z310));
    EXPECT_FALSE(ftdi.SwitchTerminator(true, 200, dxcIF_Z420));
    EXPECT_FALSE(ftdi.LatencyLookup("COM200").found);
    EXPECT_FALSE(ftdi.SetLatency1ms(200));
    TTerminatorItem item;
    TIFType type = dxcIF_Z310;
    UpdateTerminatorItem(item, type, false, 200, ftdi);
    EXPECT_EQ(type, dxIF_ETC);
    EXPECT_FALSE(item.visible);
}

TEST(FtdiLibrary, MissingLibraryMakesTheBackendUnavailable)
{
    auto backend = MakeLibFtdiBackend("libftdi1-not-installed.so.9");
    EXPECT_FALSE(backend->Available());
    // The result must be nullopt; an optional holding an empty list would count as true and fail
    // here.
    EXPECT_FALSE(backend->ListDevices(0, 0));
    EXPECT_EQ(backend->Open({1, 2, "Z310"}), nullptr);
    const TFtdi ftdi(*backend);
    // The lookup ends at Available(), before sysfs is consulted, so it does not matter what COM1
    // is on this machine.
    EXPECT_FALSE(ftdi.ReadTerminator(1, dxcIF_Z310));
}
