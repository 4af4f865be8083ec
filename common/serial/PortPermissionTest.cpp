/*
 * Checks the advice given when a serial device refuses the user, both from PortPermissionProblem
 * directly and through SerialPort::open. Each case sets the mode and group of a pty, then forks a
 * child that gives up root and tries the port. The child sends both texts back through a pipe, and
 * the parent compares them with the expected one. The test has to start as root, because it
 * changes the device's owner and switches user.
 */
#include "serial/PortPermission.h"
#include "serial/SerialPort.h"

#include <gtest/gtest.h>
#include <filesystem>
#include <grp.h>
#include <pty.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr uid_t kNobody = 65534;

// Root passes every permission check, so the port is tried by a child that became nobody.
// Returns the helper's text and the serial port's error, one line each.
std::string TriedAsNobody(const std::string& path)
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return "pipe failed";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeFds[0]);
        // Sent as it stands if any step of giving up root fails, so the case fails on its text
        // instead of trying the port as root.
        std::string report = "cannot become nobody";
        // The order matters: after setuid the process no longer has the right to change its
        // groups. Clearing the supplementary groups keeps a group inherited from root from opening
        // the port.
        if (::setgroups(0, nullptr) == 0 && ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0) {
            virelo::SerialPort port;
            const bool opened = port.open(path);
            report = virelo::PortPermissionProblem(path) + "\n" + (opened ? "opened" : port.lastError());
        }
        // The child leaves through _exit, so it runs none of the test program's exit handlers and
        // does not flush its copied output buffers.
        [[maybe_unused]] ssize_t n = ::write(pipeFds[1], report.data(), report.size());
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    std::string report;
    char buffer[512];
    // read returns 0 only when no write end is open any more, which is why the parent closed its
    // own copy first.
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        report.append(buffer, static_cast<size_t>(n));
    ::close(pipeFds[0]);
    ::waitpid(child, nullptr, 0);
    return report;
}

} // namespace

TEST(PortPermission, ARefusedPortNamesTheDeviceAndTheGroupToJoin)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to try the port as another user";
    int master = -1, slave = -1;
    char name[256] = {};
    ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
    const std::string device = name;
    // The process id keeps test runs going on at the same time out of each other's folder.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("virelo-permission-" + std::to_string(::getpid()));
    // The mode is set explicitly afterwards because the umask could otherwise stop the child from
    // following the link inside.
    std::filesystem::create_directories(folder);
    ::chmod(folder.c_str(), 0755);
    const std::string link = (folder / "COM7").string();
    std::filesystem::create_symlink(device, link);
    const group* tty = ::getgrnam("tty");
    const gid_t ttyGid = tty ? tty->gr_gid : 5;

    const std::string dialoutFix =
        "add your user to the group dialout (sudo usermod -aG dialout $USER), then log out and in again.";
    const struct {
        const char* what;
        std::string path;
        mode_t mode;
        gid_t group;
        std::string expected; // the helper's text; the port's error is the same when refused
    } cases[] = {
        {"another user's port, closed to its group", device, 0600, 0, "Permission denied on " + device + ": " + dialoutFix},
        {"a ports-folder link names the device behind it", link, 0600, 0, "Permission denied on " + device + ": " + dialoutFix},
        {"a group that may read and write is the one to join", device, 0660, ttyGid,
         "Permission denied on " + device + ": add your user to the group tty (sudo usermod -aG tty $USER), then log out and in again."},
        {"a port open to everyone has no problem", device, 0666, 0, ""},
        {"a missing device is not a permission problem", "/dev/virelo-missing-port", 0600, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // This changes the pty in every case; the missing-device case simply tries another path.
        ASSERT_EQ(::chown(device.c_str(), 0, c.group), 0);
        ASSERT_EQ(::chmod(device.c_str(), c.mode), 0);
        const std::string report = TriedAsNobody(c.path);
        // The first line is the helper's text and the rest is the port's error. Without a newline,
        // npos + 1 wraps to 0 and both strings hold the whole report, so a failed switch of user
        // shows up in the comparison below.
        const std::string helper = report.substr(0, report.find('\n'));
        const std::string portError = report.substr(report.find('\n') + 1);
        EXPECT_EQ(helper, c.expected);
        if (!c.expected.empty())
            EXPECT_EQ(portError, c.expected);
        else
            EXPECT_EQ(portError.find("Permission"), std::string::npos) << portError;
    }
    std::filesystem::remove_all(folder);
    ::close(master);
    ::close(slave);
}
