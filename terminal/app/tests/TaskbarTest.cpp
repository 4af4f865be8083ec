// The taskbar's progress during an upload from the window to the simulated board's boot loader:
// the launcher-entry signals a dock would hear on a private session bus, and a window without a
// bus that transfers all the same.
#include "TestSupport.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusArgument>
#include <QSignalSpy>

#include <filesystem>

#include "app/Form1Transfer.h"
#include "app/SerialComm.h"
#include "transfer/test/XfTestSupport.h"

namespace brisel::test {

// Follows an upload from the window's progress bar to the signals a dock receives over D-Bus. The
// fixture starts a private dbus-daemon and a listener with its own connection, then StartOn points
// the session address at a bus and builds the window. During the transfer the listener stores each
// update in order of arrival, and the test compares that list with the changes a signal spy
// recorded from the bar. The same upload also runs with an address that leads nowhere, where it
// must succeed without any update.
struct TLauncherUpdate {
    QString path;
    QString app;
    double progress;
    bool visible;
};

// Hears every launcher-entry update on a bus, as a dock does.
class TLauncherListener : public QObject {
    Q_OBJECT
public:
    std::vector<TLauncherUpdate> updates;
    // Only the latest update counts, and an empty list is not a cleared one.
    bool Cleared() const { return !updates.empty() && !updates.back().visible; }

public slots:
    void OnUpdate(const QDBusMessage& message)
    {
        const QList<QVariant> args = message.arguments();
        if (args.size() != 2)
            return;
        // A nested map arrives as a QDBusArgument, so it needs qdbus_cast before its values can be
        // read.
        const QVariantMap properties = qdbus_cast<QVariantMap>(args.at(1));
        // A missing progress becomes -1.0, which no check accepts as a position; a missing
        // visibility flag reads as false.
        updates.push_back({message.path(), args.at(0).toString(), properties.value("progress", -1.0).toDouble(),
                           properties.value("progress-visible").toBool()});
    }
};

namespace {

namespace fs = std::filesystem;
using virelo::sim::SimProcess;

// libdbus keeps the first session-bus address a process asks for, so these cases need a process
// of their own, as ctest gives every case; run with other window tests in one process, the
// live-bus case finds the address an earlier window asked for.
class TaskbarTest : public TerminalTest {
protected:
    void SetUp() override
    {
        TerminalTest::SetUp();
        savedAddress = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        hadAddress = qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS");
        busAddress = QStringLiteral("unix:path=") + home.filePath("bus");
        ASSERT_TRUE(daemon.start("dbus-daemon", {"--session", "--nofork", "--nopidfile", ("--address=" + busAddress).toStdString(), "--print-address"})) << "dbus-daemon did not start";
        const std::string address = daemon.lineWithin(10000).value_or(std::string());
        ASSERT_FALSE(address.empty()) << "dbus-daemon did not start";
        listenerBus = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(QString::fromStdString(address).trimmed(), "taskbar-listener"));
        ASSERT_TRUE(listenerBus->isConnected()) << listenerBus->lastError().message().toStdString();
        ASSERT_TRUE(listenerBus->connect(QString(), QString(), kLauncherEntryInterface, "Update", &listener,
                                         SLOT(OnUpdate(QDBusMessage))));
    }
    void TearDown() override
    {
        TerminalTest::TearDown();
        listenerBus.reset();
        QDBusConnection::disconnectFromBus("taskbar-listener");
        if (hadAddress)
            qputenv("DBUS_SESSION_BUS_ADDRESS", savedAddress);
        else
            qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        daemon.stop();
    }
    // The window, connected to the board, with the session bus it finds at `address`.
    TForm1& StartOn(int com, const QString& address)
    {
        qputenv("DBUS_SESSION_BUS_ADDRESS", address.toLocal8Bit());
        screen = std::make_unique<TMJWcrt>();
        form = std::make_unique<TForm1>(*screen, tdesk);
        form->FormShow({QStringLiteral("-CCOM%1").arg(com), "-B115200"});
        form->ActionConnectExecute();
        EXPECT_TRUE(form->Comm1().Connected()) << form->Comm1().LastError().toStdString();
        return *form;
    }
    struct TOpenDesktop : TTestDesktop {
        QString openAnswer;
        QString AskOpenFile(const QString&, const QString&, const QString&) override { return openAnswer; }
    };

    TOpenDesktop tdesk;
    SimProcess daemon;
    QString busAddress;
    QByteArray savedAddress;
    bool hadAddress = false;
    std::unique_ptr<QDBusConnection> listenerBus;
    TLauncherListener listener;
};

struct TBusRow {
    const char* name;
    bool live; // the window finds the session bus; else its address leads nowhere
};

class TaskbarDuringUpload : public TaskbarTest, public ::testing::WithParamInterface<TBusRow> {};

TEST_P(TaskbarDuringUpload, FollowsTheProgressBarAndIsClearedAtTheEnd)
{
    const TBusRow& c = GetParam();
    SimProcess board;
    const int com = StartBoard(board, {"--boot"});
    const fs::path file = home.filePath("up.bin").toStdString();
    WriteFile(file, RandomBytes(300000, 3));
    TForm1& f = StartOn(com, c.live ? busAddress : QStringLiteral("unix:path=") + home.filePath("no-bus"));
    f.Prop.Protocol = tranpZModem;
    // Goes to the simulator's standard input, not over the serial line; the typed keys below take
    // the serial way.
    std::fputs("boot\n", board.in);
    std::fflush(board.in);
    ASSERT_EQ(board.line(), "ok\n");
    Type("*");
    ASSERT_TRUE(WaitUntil([&] { return ScreenText().contains("BOOT>"); })) << ScreenText().toStdString();
    Type("load z\r");
    // Waits for the command to show on the screen before the transfer starts.
    ASSERT_TRUE(WaitUntil([&] { return ScreenText().contains("load z"); }));
    // Both spies must exist before the transfer begins, or the first changes would be lost.
    QSignalSpy bar(&f, &TForm1::ProgressChanged);
    QSignalSpy ended(&f.Front(), &TTransferFront::TransferEnded);
    tdesk.openAnswer = QString::fromStdString(file.string());
    f.ActionFileTransmitExecute();
    ASSERT_TRUE(WaitUntil([&] { return ended.count() == 1; }, 60000)) << c.name;
    EXPECT_EQ(ended.at(0).at(0).toInt(), 0) << c.name;
    ASSERT_GT(bar.count(), 0);
    EXPECT_EQ(bar.last().at(0).toInt(), 100);

    if (!c.live) {
        // The listener's bus saw nothing, and the window went on without one.
        EXPECT_TRUE(listener.updates.empty());
        return;
    }
    // The updates travel through the daemon to a second connection, so the last one can arrive
    // after TransferEnded.
    ASSERT_TRUE(WaitUntil([&] { return listener.Cleared(); })) << listener.updates.size();
    const std::vector<TLauncherUpdate>& u = listener.updates;
    // The dialog's answer shows 0, each progress change follows, the end hides it.
    EXPECT_EQ(u.front().progress, 0.0);
    EXPECT_TRUE(u.front().visible);
    for (const TLauncherUpdate& update : u) {
        EXPECT_EQ(update.app, "application://brisel.desktop");
        EXPECT_TRUE(update.path.startsWith("/com/canonical/unity/launcherentry/")) << update.path.toStdString();
    }
    // Only changes are sent, in the order of the bar, ending at 100 % before the clear.
    std::vector<double> shown;
    // Leaves out the last update, which is the clear and not a position. Writing i + 1 < size
    // avoids the wrap-around that size - 1 has on an empty list.
    for (size_t i = 0; i + 1 < u.size(); ++i) {
        EXPECT_TRUE(u[i].visible) << i;
        shown.push_back(u[i].progress);
    }
    EXPECT_EQ(shown.back(), 1.0);
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
    EXPECT_EQ(std::adjacent_find(shown.begin(), shown.end()), shown.end()) << "a position was sent twice";
    // Turns the bar's percentages into the fractions sent on the bus and drops repeats: 0, 0, 1
    // becomes 0.0, 0.01.
    std::vector<double> barPositions;
    for (const QList<QVariant>& change : bar)
        if (barPositions.empty() || barPositions.back() != change.at(0).toInt() / 100.0)
            barPositions.push_back(change.at(0).toInt() / 100.0);
    EXPECT_EQ(shown, barPositions);
}

// The row's name becomes part of the test's name, so it may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Bus, TaskbarDuringUpload,
                         ::testing::Values(TBusRow{"SessionBus", true}, TBusRow{"NoBus", false}),
                         [](const auto& row) { return std::string(row.param.name); });

} // namespace
} // namespace brisel::test

#include "TaskbarTest.moc"
