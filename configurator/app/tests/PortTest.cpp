// The serial port: list, open and close, line speed, hand-over with the terminal, devices
// coming and going.
#include "ChannelPeer.h"

#include "channel/SendData.h"
#include "serial/PortMap.h"

#include <QFileInfo>

#include <csignal>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tarvik::testing {
namespace {

// Checks how the form lists, opens and closes serial ports, how it changes the line speed, and how
// it gives a port to the terminal program and takes it back. For the hand-over both sides send a
// number with a port name: 0 asks for the port and 1 says that it is free again. Lost devices are
// played by stopping the simulator and delivering the system's notice by hand. The last test
// builds its form on a made-up sysfs tree, so the latency handling runs without a real adapter.
TEST_F(Session, OnlyPortsBothSourcesKnowAreOffered)
{
    ServoSim& s = sim({"AX-12:1:1:57143"});
    // a ports-folder entry for something that is not a tty, and one pointing nowhere
    QFile::link(root.path() + "/config", root.path() + "/ports/COM250");
    QFile::link(root.path() + "/nothing", root.path() + "/ports/COM251");
    TForm1& f = create();
    QStringList names;
    for (const TPortEntry& e : f.PortEntries())
        names << e.name;
    EXPECT_TRUE(names.contains(s.com)) << names.join(',').toStdString();
    EXPECT_FALSE(names.contains("COM251"));
    for (size_t i = 1; i < f.PortEntries().size(); ++i)
        EXPECT_LT(f.PortEntries()[i - 1].number, f.PortEntries()[i].number);
    // whatever COM250 is, opening it must not claim a bus
    for (size_t i = 0; i < f.PortEntries().size(); ++i)
        if (f.PortEntries()[i].name == "COM250") {
            f.SelectPort(static_cast<int>(i));
            f.PortOpen();
            EXPECT_FALSE(f.comactive());
        }
}

TEST_F(Session, OpenAndCloseSetTheControls)
{
    ServoSim& s = sim({"AX-12:1:1:57143"});
    TForm1& f = create();
    open(s, 57143);
    EXPECT_EQ(f.PortButtonCaption(), "Port &Close");
    EXPECT_TRUE(f.PortButtonDown());
    EXPECT_TRUE(f.LeftPanel().enabled);
    EXPECT_FALSE(f.PortBoxEnabled());
    EXPECT_EQ(f.CommLedColour(), colours::Lime);
    EXPECT_EQ(f.OldPortNum(), s.number);
    EXPECT_FALSE(f.DoEdit);
    f.PortToggleClicked();
    EXPECT_FALSE(f.comactive());
    EXPECT_EQ(f.PortButtonCaption(), "Port &Open");
    EXPECT_FALSE(f.LeftPanel().enabled);
    EXPECT_TRUE(f.PortBoxEnabled());
    EXPECT_EQ(f.CommLedColour(), colours::Green);
    EXPECT_EQ(f.StatusText(), "[]");
}

TEST_F(Session, CannotOpenComPort)
{
    ServoSim& s = sim({"AX-12:1:1:57143"});
    TForm1& f = create();
    f.RefreshPortList();
    for (size_t i = 0; i < f.PortEntries().size(); ++i)
        if (f.PortEntries()[i].name == s.com)
            f.SelectPort(static_cast<int>(i));
    s.stop(); // the entry is still in the box, the device is gone
    f.PortOpen();
    EXPECT_FALSE(f.comactive());
    ASSERT_FALSE(platform.boxes.empty());
    EXPECT_EQ(platform.boxes.back().text, "Cannot open COM port.");
    EXPECT_EQ(platform.boxes.back().title, "WARNING");
    EXPECT_EQ(platform.sounds.back(), TSound::Warning);
    EXPECT_EQ(f.PortButtonCaption(), "Port &Open");

    f.SetSpeedText("fast");
    platform.boxes.clear();
    f.PortOpen();
    ASSERT_EQ(platform.boxes.size(), 1u);
    EXPECT_EQ(platform.boxes[0].title, "ERROR") << "a speed text that is no number abandons the opening";
}

// Root opens every device, so the refusal is met by a child that became nobody. The form is
// made and its port chosen here, as root; the child only presses Open and hands back the box.
TEST_F(Session, APortTheUserMayNotOpenSaysWhichGroupToJoin)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to try the port as another user";
    constexpr uid_t kNobody = 65534;
    int master = -1, slave = -1;
    char device[256] = {};
    ASSERT_EQ(::openpty(&master, &slave, device, nullptr, nullptr), 0);
    ASSERT_EQ(::chown(device, 0, 0), 0);
    ASSERT_EQ(::chmod(device, 0600), 0);
    const std::optional<int> number = virelo::freeComNumber();
    ASSERT_TRUE(number);
    ASSERT_TRUE(virelo::registerComPort(*number, device));
    // nobody must get through to the ports-folder link to find the device behind it
    for (const QString& folder : {root.path(), root.path() + "/ports"})
        ASSERT_TRUE(QFile::setPermissions(folder, QFile::permissions(folder) | QFileDevice::ExeOther | QFileDevice::ReadOther));
    TForm1& f = create();
    f.RefreshPortList();
    ASSERT_TRUE(f.SelectPortNamed(QString::fromStdString(virelo::comName(*number))));

    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(pipeFds[0]);
        QByteArray report = "cannot become nobody";
        if (::setgroups(0, nullptr) == 0 && ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0) {
            f.PortOpen();
            report = f.comactive()       ? QByteArray("opened")
                : platform.boxes.empty() ? QByteArray("no box")
                                         : platform.boxes.back().text.toUtf8();
        }
        [[maybe_unused]] ssize_t n = ::write(pipeFds[1], report.constData(), static_cast<size_t>(report.size()));
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    QByteArray report;
    char buffer[512];
    // a child stuck on a lock some other thread held at the fork is ended, not waited for
    pollfd readable{pipeFds[0], POLLIN, 0};
    while (::poll(&readable, 1, virelo::kWaitLimitMs) > 0) {
        const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        report.append(buffer, n);
    }
    ::close(pipeFds[0]);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ::close(master);
    ::close(slave);

    const QString text = QString::fromUtf8(report);
    EXPECT_TRUE(text.startsWith("Cannot open COM port.\n\n")) << text.toStdString();
    EXPECT_TRUE(text.contains(device)) << text.toStdString();
    EXPECT_TRUE(text.contains("sudo usermod -aG dialout")) << text.toStdString();
}

TEST_F(Session, LineSpeedLimits)
{
    ServoSim& s = sim({"AX-12:1:1:57143"});
    writeSettings("[SYS]\nOVER3M=1\n");
    TForm1& f = create();
    open(s, 57143);
    struct Case {
        const char* typed;
        bool accepted;
    } cases[] = {{"199", false}, {"200", true}, {"4000000", false}, {"3000000", true}, {"57143", true}};
    for (const Case& c : cases) {
        platform.boxes.clear();
        const uint32_t before = f.COMUserBaudrate();
        f.SetSpeedText(c.typed);
        f.SpeedBoxExit();
        if (c.accepted) {
            EXPECT_EQ(f.COMUserBaudrate(), QString(c.typed).toUInt()) << c.typed;
            EXPECT_TRUE(platform.boxes.empty()) << c.typed;
        } else {
            EXPECT_EQ(f.COMUserBaudrate(), before) << c.typed;
            ASSERT_EQ(platform.boxes.size(), 1u) << c.typed;
            EXPECT_EQ(platform.boxes[0].text, QString("Cannot change baudrate to %1[bps].").arg(c.typed));
        }
        EXPECT_EQ(f.SpeedText(), QString::number(f.COMUserBaudrate()));
    }
    // a text that is no number counts as the current speed
    f.SetSpeedText("abc");
    platform.boxes.clear();
    f.SpeedBoxExit();
    EXPECT_TRUE(platform.boxes.empty());
    EXPECT_EQ(f.SpeedText(), "57143");
}

TEST_F(Session, TheSimulatorStoppingClosesTheOpenPort)
{
    ServoSim& s = sim({"AX-12:1:1:57143"});
    TForm1& f = create();
    open(s, 57143);
    s.stop(); // its port entry goes with it
    f.DeviceChangeNotification();
    ASSERT_TRUE(waitUntil([&] { return !f.PortButtonDown(); }, 10000));
    EXPECT_EQ(f.StatusText(), QString("[Device] COM%1 Close").arg(s.number));
    EXPECT_FALSE(f.comactive());
}

TEST_F(Session, HandOverWithTheTerminal)
{
    ServoSim& s = sim({"AX-12:1:1:57143"});
    ChannelWatcher watcher; // sees what Tarvik sends
    ASSERT_TRUE(watcher.running());
    TForm1& f = create();
    open(s, 57143);
    EXPECT_TRUE(watcher.heard(0, s.com)) << "open request before opening";

    Terminal terminal;
    terminal.send(0, "COM254");
    QCoreApplication::processEvents();
    EXPECT_TRUE(f.comactive()) << "another port: nothing happens";

    terminal.send(0, s.com);
    ASSERT_TRUE(waitUntil([&] { return !f.comactive(); }, 20000));
    EXPECT_EQ(f.StatusText(), "[Remote]" + s.com + " Close");
    EXPECT_TRUE(watcher.heard(1, s.com)) << "release notice after closing";

    // the terminal letting go of another port of its own does not cancel the take-back
    terminal.send(1, "COM254");
    QCoreApplication::processEvents();
    terminal.send(1, s.com);
    ASSERT_TRUE(waitUntil([&] { return f.comactive(); }, 20000));
    EXPECT_EQ(f.StatusText(), "[Remote]" + s.com + " Open");

    // a hand close is not undone by a later release
    f.PortToggleClicked();
    terminal.send(1, s.com);
    waitUntil([] { return false; }, 300);
    EXPECT_FALSE(f.comactive());
}

// The terminal may name the port by its device node or a link to it: the device decides.
TEST_F(Session, HandOverMatchesOtherNamesOfTheSameDevice)
{
    ServoSim& s = sim({"AX-12:1:1:57143"});
    // A second simulator gives a real device node that is not the open one, which proves that the
    // form compares devices and does not react to just any valid path.
    ServoSim& other = sim({"AX-12:1:1:57143"});
    const QString node = QFileInfo(QString::fromStdString(virelo::comDevicePath(s.number))).canonicalFilePath();
    // canonicalFilePath follows the links to the real node and gives an empty text if there is
    // none, which would make the rest of the test meaningless.
    ASSERT_TRUE(node.startsWith("/dev/")) << node.toStdString();
    const QString byId = root.path() + "/usb-Servo_Adapter-if00-port0";
    // This name carries no COM number, so only following the link can show which device it means.
    ASSERT_TRUE(QFile::link(node, byId));
    const QString otherNode = QFileInfo(QString::fromStdString(virelo::comDevicePath(other.number))).canonicalFilePath();
    TForm1& f = create();
    open(s, 57143);

    Terminal terminal;
    terminal.send(0, otherNode);
    QCoreApplication::processEvents();
    EXPECT_TRUE(f.comactive()) << "another device: nothing happens";

    terminal.send(0, node);
    ASSERT_TRUE(waitUntil([&] { return !f.comactive(); }, 20000));
    EXPECT_EQ(f.StatusText(), "[Remote]" + s.com + " Close");

    // The port was asked for by its node and is released by the link. Comparing the two texts
    // would leave it closed.
    terminal.send(1, byId);
    ASSERT_TRUE(waitUntil([&] { return f.comactive(); }, 20000));
    // The status shows the COM name, not the path that was received.
    EXPECT_EQ(f.StatusText(), "[Remote]" + s.com + " Open");
}

} // namespace
} // namespace tarvik::testing

namespace tarvik::testing {
namespace {

TEST_F(Session, LargeFtdiLatencyIsReportedSetAndRaisesTheOffset)
{
    const QString sys = root.path() + "/sys";
    ftdiPort(sys, "ttyUSB30", 16); // COM63 by the fixed port map
    useFixtureSysfs(sys);
    form = std::make_unique<TForm1>(TForm1::Parts{platform, ports, *fixtureFtdi, ftdiBackend, settingsFile});
    ASSERT_TRUE(form->FormCreate());
    TForm1& f = *form;
    f.ShowPorts({{"COM63", "FTDI", 63}});
    f.SelectPort(0);
    f.SetTimeOutOffsetMenu(10);
    f.PortOpen(); // no such device here: the opening itself fails afterwards
    ASSERT_GE(platform.boxes.size(), 2u);
    EXPECT_EQ(platform.boxes[0].text, "Latency timer value is large. (16ms)\nResponse is improved by setting a small value.");
    EXPECT_EQ(platform.boxes[0].title, "INFORMATION");
    EXPECT_EQ(f.TimeOutOffset(), 66);
    EXPECT_EQ(platform.boxes.back().text, "Cannot open COM port.");
    QFile latency(sys + "/devices/usb1/1-4/1-4:1.0/ttyUSB30/latency_timer");
    ASSERT_TRUE(latency.open(QIODevice::ReadOnly));
    EXPECT_EQ(latency.readAll().trimmed(), "1");

    // 1 ms now: nothing shown the next time
    platform.boxes.clear();
    f.PortOpen();
    ASSERT_EQ(platform.boxes.size(), 1u);
    EXPECT_EQ(platform.boxes[0].text, "Cannot open COM port.");
    form.reset();
}

} // namespace
} // namespace tarvik::testing
