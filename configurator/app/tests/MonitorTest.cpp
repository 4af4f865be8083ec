// Live monitoring, "Save To File", and the failure cases the simulator's controls reach.
#include "Fixture.h"

#include <QRegularExpression>

namespace tarvik::testing {
namespace {

// Adds nothing to Session; it gives these tests a suite name of their own.
class Monitor : public Session {};

TEST_F(Monitor, ShowsCycleTimeFollowsTheDeviceAndEndsAfterTwentyOneFailures)
{
    ServoSim& s = sim({"AX-12:1:1:1000000"});
    ASSERT_EQ(s.control("get 1:1 3"), "ok 1");
    TForm1& f = create();
    open(s, 1000000);
    f.TargetIdChanged(1);
    f.SetAutoUpdateDelayMenu(0); // runs with 1 ms
    EXPECT_EQ(f.AutoUpdateDelay(), 1);
    f.AutoUpdateToggleClicked(true);
    EXPECT_TRUE(f.Monitoring()) << "its Read All first";
    ASSERT_TRUE(waitUntil([&] { return f.AssignedMMThreadAutUpdate(); }));
    // The cycle time appears once a cycle has run, so from here on the thread is known to be
    // reading.
    ASSERT_TRUE(waitUntil([&] { return f.StatusPanel()[1].endsWith("ms"); }));
    EXPECT_TRUE(f.LeftPanel().autoUpdateDown);

    // a value the device changes shows up
    ASSERT_EQ(s.control("set 1:1 25 1"), "ok");
    EXPECT_TRUE(waitUntil([&] { return f.Grid().Cell(2, rowOf(25)).startsWith("1 "); }));

    // the device falls silent: 21 failed cycles end monitoring, the indicators show the failure
    ASSERT_EQ(s.control("silence 1:1"), "ok");
    ASSERT_TRUE(waitUntil([&] { return !f.LeftPanel().autoUpdateDown; }));
    EXPECT_FALSE(f.AssignedMMThreadAutUpdate());
    EXPECT_EQ(f.CommLedColour(), colours::Red);
    EXPECT_EQ(f.StatusPanel()[1], "");
    EXPECT_TRUE(platform.boxes.empty()) << "monitoring never shows a message box";
    // Stopping what has already ended by itself must still leave no thread object behind.
    f.ActionAutoUpdateStopExecute();
    EXPECT_EQ(f.MMThreadAutoUpdate, nullptr);
}

TEST_F(Monitor, ATargetIdTypedWhileMonitoringSticks)
{
    // A cycle still queued when the user types a new ID carries the old device's ID byte.
    ServoSim& s = sim({"AX-12:1:1:1000000", "AX-12:1:100:1000000"});
    TForm1& f = create();
    open(s, 1000000);
    // The fault this guards against depends on timing, so one round could miss it. Ten rounds at
    // the shortest delay make a cycle queued at the moment of the change far more likely.
    for (int round = 0; round < 10; ++round) {
        f.TargetIdChanged(1);
        f.SetAutoUpdateDelayMenu(0);
        f.AutoUpdateToggleClicked(true);
        ASSERT_TRUE(waitUntil([&] { return f.StatusPanel()[1].endsWith("ms"); }));
        f.TargetIdChanged(100);
        // No wait comes before this check: the thread must be gone by the time TargetIdChanged
        // returns.
        EXPECT_EQ(f.MMThreadAutoUpdate, nullptr);
        // Byte 3 of a late cycle holds the old ID, and taking it over would turn 100 back into 1.
        EXPECT_EQ(f.TargetID(), 100) << "round " << round;
        EXPECT_EQ(f.StatusPanel()[1], "") << "stopping clears the cycle time";
    }
}

// Stopping waits for the thread, the thread waits for the bus lock, and the open editor holds that
// lock. Each way of stopping therefore has to close the editor first, or the two would wait for
// each other for good.
TEST_F(Monitor, AnOpenEditorPausesItAndStoppingNeverDeadlocks)
{
    ServoSim& s = sim({"AX-12:1:1:1000000"});
    TForm1& f = create();
    open(s, 1000000);
    ASSERT_TRUE(startMonitoring(1));
    const int goal = rowOf(30);
    ASSERT_TRUE(f.CanEditCell(2, goal));
    int closed = 0;
    QObject::connect(&f, &TForm1::EditorEndRequested, [&] { ++closed; });
    ASSERT_TRUE(f.BeginEdit(goal));
    waitUntil([] { return false; }, 100); // the thread now waits for the bus lock
    f.AutoUpdateToggleClicked(false);     // must end the editor first, then stop
    EXPECT_EQ(f.MMThreadAutoUpdate, nullptr);
    // Exactly one request to end the editor; a second could reach a view that has already closed
    // it.
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(f.EditorOpen());

    // the same through port close and through a target-ID change
    f.AutoUpdateToggleClicked(true);
    ASSERT_TRUE(waitUntil([&] { return f.AssignedMMThreadAutUpdate(); }));
    ASSERT_TRUE(f.CanEditCell(2, goal));
    ASSERT_TRUE(f.BeginEdit(goal));
    f.TargetIdChanged(2);
    EXPECT_EQ(f.MMThreadAutoUpdate, nullptr);
    // Nothing answers at ID 2, so the test returns to the real device and reads it again before
    // the last round.
    f.TargetIdChanged(1);
    f.ActionReadAllExecute();
    f.AutoUpdateToggleClicked(true);
    ASSERT_TRUE(waitUntil([&] { return f.AssignedMMThreadAutUpdate(); }));
    ASSERT_TRUE(f.CanEditCell(2, goal));
    ASSERT_TRUE(f.BeginEdit(goal));
    f.PortToggleClicked();
    EXPECT_EQ(f.MMThreadAutoUpdate, nullptr);
    EXPECT_FALSE(f.comactive());
}

TEST_F(Monitor, ARefusedWriteIsReadBack)
{
    ServoSim& s = sim({"AX-12:1:1:1000000"});
    TForm1& f = create();
    open(s, 1000000);
    f.TargetIdChanged(1);
    f.ActionReadAllExecute();
    ASSERT_EQ(s.control("refuse 1:1"), "ok");
    platform.sounds.clear();
    const int goal = rowOf(30);
    ASSERT_TRUE(f.CanEditCell(2, goal));
    ASSERT_TRUE(f.BeginEdit(goal));
    // the device's value changes behind the grid's back: what is read back shows it
    ASSERT_EQ(s.control("set 1:1 30 100"), "ok");
    // The value is two bytes with the low one first, so 100 at address 30 and 0 at 31 make 100.
    ASSERT_EQ(s.control("set 1:1 31 0"), "ok");
    // The grid must not show 100 yet, or the wait below would succeed without a read-back.
    ASSERT_NE(f.Grid().Cell(2, goal).section(' ', 0, 0), "100");
    f.EndEdit(QString("700"));
    EXPECT_EQ(platform.count(TSound::Error), 1);
    // Alarm index 3 stands for bit 3 of the error byte, 1 << 3 = 0x08.
    EXPECT_EQ(f.Alarm()[3].colour, colours::Red) << "the range bit of the refusal";
    ASSERT_TRUE(waitUntil([&] { return f.Grid().Cell(2, goal).section(' ', 0, 0) == "100"; }))
        << "the device's value again: " << f.Grid().Cell(2, goal).toStdString();
    EXPECT_EQ(f.Alarm()[3].colour, colours::Red) << "the refusal is still held";
    EXPECT_EQ(f.StatusMessage(), "Write to 30 refused");
    // The answers have the form "ok 100", so the second word is the number. The shift binds before
    // the OR: 100 | 0 << 8 = 100, which shows that the 700 was not stored.
    EXPECT_EQ(s.control("get 1:1 30").section(' ', 1).toInt() | s.control("get 1:1 31").section(' ', 1).toInt() << 8, 100);
}

TEST_F(Monitor, SaveToFileWritesTheGridAsCsv)
{
    ServoSim& s = sim({"AX-12:1:1:1000000"});
    TForm1& f = create();
    f.SaveToFile();
    EXPECT_EQ(platform.sounds.back(), TSound::Beep) << "port closed: only a beep";
    open(s, 1000000);
    f.TargetIdChanged(1);
    QDir folder(root.path() + "/desktop/tarviklog");
    // Lists the folder anew on every call, so the waits below see a file as soon as it appears.
    const auto csvFiles = [&] { return folder.entryList({"*.csv"}, QDir::Files, QDir::Name); };
    f.SaveToFile();
    ASSERT_TRUE(waitUntil([&] { return csvFiles().size() == 1; })) << "written once its Read All is done";
    f.SaveToFile();
    ASSERT_TRUE(waitUntil([&] { return csvFiles().size() == 2; }));
    const QStringList files = csvFiles();
    ASSERT_EQ(files.size(), 2) << "each choice writes a new file";
    // The three digits before the extension keep two saves within the same second from sharing a
    // name.
    EXPECT_TRUE(QRegularExpression("^\\d{8}-\\d{6}\\.\\d{3}\\.csv$").match(files[0]).hasMatch()) << files[0].toStdString();
    QFile csv(folder.filePath(files[0]));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    // Lines end in CRLF, and skipping empty parts drops the piece after the last one.
    const QStringList lines = QString::fromUtf8(csv.readAll()).split("\r\n", Qt::SkipEmptyParts);
    ASSERT_GT(lines.size(), 30);
    EXPECT_EQ(lines[0], "NO,Item,Value");
    // Both bytes of the model number stand in the row of address 0: 0x0C and 0x00 give 0x000C.
    EXPECT_EQ(lines[1].toStdString(), "0,Model Number (L),0x000C");
    EXPECT_EQ(lines[2].toStdString(), "1,Model Number (H),") << "a merged item's following row has an empty value";
    EXPECT_EQ(lines[4], "3,ID,1");
}

// A folder or file that cannot be made is named to the user with the reason; nothing is written.
TEST_F(Monitor, SaveToFileSaysWhichPathFailedAndWhy)
{
    ServoSim& s = sim({"AX-12:1:1:1000000"});
    TForm1& f = create();
    open(s, 1000000);
    const QString desktop = root.path() + "/desktop";
    struct Case {
        const char* what;
        std::function<void()> prepare;
        // Just the start of the message, since the reason after it is worded by the system.
        QString expected;
    } cases[] = {
        {"a file in the folder's way", [&] { QFile in(desktop + "/tarviklog"); ASSERT_TRUE(in.open(QIODevice::WriteOnly)); },
         "Cannot make the folder " + desktop + "/tarviklog: "},
        // no one may make files there, root included
        {"a folder that takes no file", [&] { ASSERT_TRUE(QFile::link("/proc/self", desktop + "/tarviklog")); },
         "Cannot make the file " + desktop + "/tarviklog/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears away the obstacle of the row before, so each failure has a single cause.
        QDir(desktop).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(desktop));
        c.prepare();
        platform.boxes.clear();
        f.SaveToFile();
        ASSERT_TRUE(waitUntil([&] { return !platform.boxes.empty(); }));
        ASSERT_EQ(platform.boxes.size(), 1u);
        const QString text = platform.boxes[0].text;
        EXPECT_TRUE(text.startsWith(c.expected)) << text.toStdString();
        // Something must follow the last ": ". If the text ended there, its size would equal the
        // index plus 2 and the check would fail.
        EXPECT_GT(text.size(), text.lastIndexOf(": ") + 2) << "with a reason: " << text.toStdString();
        EXPECT_EQ(platform.boxes[0].title, "ERROR");
    }
}

TEST_F(Monitor, BroadcastAnswerWithGarbageHeaderIsListedAsUnknown)
{
    // every second answer of the XL-320 has a bad checksum: its ping answer is good, its header read not
    ServoSim& s = sim({"XM430-W350:2:1:57600", "XL-320:2:7:57600:corrupt=2"});
    writeSettings("[SYS]\nPROTOCOL VERSION=2\nADVPING=1\n");
    TForm1& f = create();
    open(s, 57600, 50);
    platform.answers = {TMsgResult::No};
    f.ScanToggleClicked(true);
    ASSERT_TRUE(waitUntil([&] { return f.DeviceList().size() >= 2; }));
    f.ScanToggleClicked(false);
    QStringList rows;
    for (const TDeviceListRow& r : f.DeviceList())
        rows << r.id + " " + r.name + " " + r.speed;
    EXPECT_TRUE(rows.contains("1 XM430-W350 57600")) << rows.join(',').toStdString();
    EXPECT_TRUE(rows.contains("7 ??? 57600")) << rows.join(',').toStdString();
}

TEST_F(Monitor, UnpluggedAdapterClosesThePortAndReplugOffersItAgain)
{
    ServoSim& s = sim({"AX-12:1:1:1000000"});
    TForm1& f = create();
    open(s, 1000000);
    f.TargetIdChanged(1);
    f.SetAutoUpdateDelayMenu(1);
    f.AutoUpdateToggleClicked(true);
    ASSERT_EQ(s.control("unplug"), "ok");
    // The test passes on the notice itself; the form then finds that its port is gone.
    f.DeviceChangeNotification();
    ASSERT_TRUE(waitUntil([&] { return !f.PortButtonDown(); }));
    EXPECT_EQ(f.StatusText(), QString("[Device] COM%1 Close").arg(s.number));
    EXPECT_EQ(f.MMThreadAutoUpdate, nullptr);
    ASSERT_EQ(s.control("replug"), "ok");
    f.DeviceChangeNotification();
    // PortIndex can be -1 while nothing is selected, so it is tested before it is used as an
    // index. The wait ends once the returned port is the selected one, which PortOpen then opens.
    ASSERT_TRUE(waitUntil([&] { return f.PortIndex() >= 0 && f.PortEntries()[static_cast<size_t>(f.PortIndex())].number == s.number; }));
    f.PortOpen();
    EXPECT_TRUE(f.comactive());
}

} // namespace
} // namespace tarvik::testing
