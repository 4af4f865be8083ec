// The quick scan and the measured reply allowance, against servo-sim on the demo's bus.
#include "Fixture.h"
#include "catalogue/QuickScanSpeeds.h"
#include "app/ReplyAllowance.h"


#include <QRegularExpression>

namespace tarvik::testing {
namespace {

// The bus tarvik-demo.sh starts, each protocol's devices with the rows a scan lists for them.
struct DemoBus {
    // The protocol number written to the settings before each pass. A scan lists the devices of
    // this protocol alone, although both protocols' devices share the simulated bus.
    int protocol;
    QStringList devices;
    // The order counts, because the tests compare whole lists: the scan goes from fast to slow.
    // The XL-320 at 1000000 therefore comes before the XM430-W350 at 57600, although devices names
    // them the other way round.
    QStringList rows;
};
// A device is written as model:protocol:ID:speed, and its row as "ID model speed".
const DemoBus kDemo[] = {
    {1, {"AX-12:1:1:1000000", "MX-28:1:3:57143", "AX-S1:1:100:57143"}, {"1 AX-12 1000000", "3 MX-28 57143", "100 AX-S1 57143"}},
    {2, {"XM430-W350:2:1:57600", "XL-320:2:7:1000000", "Morvane:2:200:57600"}, {"7 XL-320 1000000", "1 XM430-W350 57600", "200 Morvane 57600"}},
};
constexpr int kDemoOffsetMs = 3;

TEST(ReplyAllowance, TheOfferCoversTheWorstDelayAndTheLatencyTimerWithTheMargin)
{
    // worstBeyondMs is how far the slowest reply ran past the allowance, negative when it was
    // early; latencyMs is -1 when there is no latency timer to respect. The offer rounds the delay
    // up, raises it to the latency timer, adds the margin and stops at 5000. With 20.3 and 16 that
    // is 21, already above 16, plus the margin.
    struct Case {
        double worstBeyondMs;
        int latencyMs;
        int offer;
    } cases[] = {
        {-1.5, -1, kMeasureMarginMs},    // every reply within the allowance
        {0.1, -1, 1 + kMeasureMarginMs}, // part of a millisecond counts as one
        {2.0, -1, 2 + kMeasureMarginMs},
        {0.4, 16, 16 + kMeasureMarginMs}, // never below the adapter's latency timer
        {20.3, 16, 21 + kMeasureMarginMs},
        {9000, -1, 5000}, // the menu's limit
    };
    for (const Case& c : cases)
        EXPECT_EQ(OfferedTimeOutOffset(c.worstBeyondMs, c.latencyMs), c.offer) << c.worstBeyondMs << " ms, latency " << c.latencyMs;
    // 57143 bps is 57.143 bits per millisecond, so 120 bits take 2.10 ms and the allowance is
    // about 2.61 ms. In the next case 240 bits at 1000000 bps take 0.24 ms, about 0.75 ms in all.
    EXPECT_NEAR(PingAllowanceMs(1, 57143), 12 * 10 / 57.143 + 0.508, 1e-3);
    EXPECT_NEAR(PingAllowanceMs(2, 1000000), 24 * 10 / 1000.0 + 0.508, 1e-3);
}

class QuickScan : public Session {
protected:
    // A quick scan run to its end; the rows it listed.
    QStringList quickScan()
    {
        TForm1& f = *form;
        f.QuickScanClicked(true);
        f.ScanToggleClicked(true);
        // Without this check a scan that never started would pass the wait below at once. It is an
        // EXPECT because a gtest ASSERT cannot be used in a function that returns a value.
        EXPECT_NE(f.MMThreadScan, nullptr);
        EXPECT_TRUE(waitUntil([&] { return f.MMThreadScan == nullptr; }, 300000)) << "the quick scan did not end";
        QStringList out;
        for (const TDeviceListRow& r : f.DeviceList())
            out << r.id + " " + r.name + " " + r.speed;
        return out;
    }
    QStringList demoDevices() const
    {
        QStringList all;
        for (const DemoBus& bus : kDemo)
            all += bus.devices;
        return all;
    }
    // The offer a Measure box made, or -1.
    static int offered(const QString& text)
    {
        // With -1 for a box without an offer, the callers' lower bounds on the result fail instead
        // of accepting a missing number.
        const QRegularExpressionMatch m = QRegularExpression("Offered timeout offset: (\\d+) ms").match(text);
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    }
};

TEST_F(QuickScan, FindsEveryDeviceOfTheDemoBusWithoutAsking)
{
    // The additional AX-12 at 666667 is in neither list of expected rows, so a scan that tried
    // unlisted speeds would fail the comparison.
    ServoSim& s = sim(demoDevices() + QStringList{"AX-12:1:9:666667"}); // not a listed setting
    for (const DemoBus& bus : kDemo) {
        SCOPED_TRACE(bus.protocol);
        writeSettings(QString("[SYS]\nPROTOCOL VERSION=%1\n").arg(bus.protocol));
        TForm1& f = create();
        open(s, 57143, kDemoOffsetMs);
        // Boxes shown while the port was opened must not count as questions from the scan.
        platform.boxes.clear();
        EXPECT_EQ(quickScan(), bus.rows);
        EXPECT_TRUE(platform.texts().isEmpty()) << platform.texts().join('|').toStdString();
        // The line stays at the last speed tried, so equality with the end of the speed table
        // shows that the scan did not stop early.
        EXPECT_EQ(f.COMUserBaudrate(), QuickScanSpeeds(bus.protocol).back()) << "every speed was used";
        EXPECT_EQ(f.LeftPanel().scanCaption, "Scan Start");
        EXPECT_TRUE(f.LeftPanel().readAllEnabled && f.LeftPanel().scanEnabled && f.SpeedBoxEnabled());
        f.FormClose();
        // f refers to the object destroyed here; the next pass has to create its own form after
        // writing its settings.
        form.reset();
    }
    // The file is as the protocol 2 pass left it. The text written before that pass had no
    // QUICKSCAN entry, so the program itself must have added it.
    QFile ini(settingsFile);
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(ini.readAll());
    EXPECT_TRUE(text.contains(QRegularExpression("\\[VIRELO\\]\\r?\\nQUICKSCAN=1"))) << "the choice is kept:\n"
                                                                                     << text.toStdString();
}

TEST_F(QuickScan, TheMeasuredOffsetAndOneLessFindEveryDemoDevice)
{
    ServoSim& s = sim(demoDevices());
    for (const DemoBus& bus : kDemo) {
        SCOPED_TRACE(bus.protocol);
        writeSettings(QString("[SYS]\nPROTOCOL VERSION=%1\n").arg(bus.protocol));
        TForm1& f = create();
        open(s, 57143, kDemoOffsetMs);
        EXPECT_EQ(quickScan(), bus.rows);
        // the first row is the fastest device, where the allowance is smallest
        f.DeviceListSelect(0);
        // Selecting a row starts a Read All in the background, which has to be over before the
        // measurement uses the bus.
        ASSERT_TRUE(waitUntil([&] { return !f.ReadingAll(); }));
        platform.boxes.clear();
        // The answer is queued first, because the box is asked and answered inside the call that
        // follows.
        platform.answers = {TMsgResult::Yes};
        f.ActionMeasureOffsetExecute();
        ASSERT_EQ(platform.boxes.size(), 1u);
        const QString text = platform.boxes[0].text;
        // A row "1 AX-12 1000000" gives section 0 as the ID and section 2 as the speed, so the
        // text must begin "ID 1 at 1000000 bps".
        EXPECT_TRUE(text.startsWith("ID " + bus.rows[0].section(' ', 0, 0) + " at " + bus.rows[0].section(' ', 2, 2)
                                    + " bps answered 20 of 20 pings."))
            << text.toStdString();
        const int measured = offered(text);
        ASSERT_GE(measured, kMeasureMarginMs) << text.toStdString();
        EXPECT_EQ(f.TimeOutOffset(), measured) << "Yes applies the offer";
        std::printf("protocol %d: measured offset %d ms\n%s\n", bus.protocol, measured, text.toUtf8().constData());

        EXPECT_EQ(quickScan(), bus.rows) << "at the measured offset " << measured;
        // The scan must still succeed with a millisecond taken off, which shows that the offer is
        // not on the very edge.
        f.SetTimeOutOffsetMenu(measured - 1);
        EXPECT_EQ(quickScan(), bus.rows) << "at one millisecond less, " << measured - 1;
        f.FormClose();
        form.reset();
    }
}

TEST_F(QuickScan, MeasureAppliesNothingOnNoAndSaysWhenNobodyAnswers)
{
    ServoSim& s = sim({"MX-28:1:3:57143", "AX-12:1:1:1000000"});
    TForm1& f = create();
    // An offset of 40 is easy to tell from a measured one, so the later checks show that neither
    // No nor a failed measurement changed it.
    open(s, 1000000, 40);
    ASSERT_TRUE(startMonitoring(1)); // the AX-12 on screen, the MX-28 measured
    // The list holds only ID 3 while the target is ID 1, so the measurement must take its device
    // and speed from the list.
    f.ShowDeviceList({{"3", "MX-28", "57143"}});
    platform.answers = {TMsgResult::No};
    f.ActionMeasureOffsetExecute();
    ASSERT_EQ(platform.boxes.size(), 1u);
    EXPECT_GE(offered(platform.boxes[0].text), kMeasureMarginMs) << platform.boxes[0].text.toStdString();
    EXPECT_TRUE(platform.boxes[0].text.contains("now 40 ms")) << platform.boxes[0].text.toStdString();
    EXPECT_EQ(f.TimeOutOffset(), 40);
    EXPECT_TRUE(platform.boxes[0].text.startsWith("ID 3 at 57143 bps answered 20 of 20")) << "measured at the device's speed";
    EXPECT_EQ(f.COMUserBaudrate(), 1000000u) << "and back at the line's speed";
    ASSERT_TRUE(waitUntil([&] { return f.AssignedMMThreadAutUpdate(); })) << "the monitoring goes on";
    // The value is changed in the simulator behind the program's back; only a fresh read at the
    // right speed can bring it into the grid.
    ASSERT_EQ(s.control("set 1:1 25 1"), "ok"); // its LED
    EXPECT_TRUE(waitUntil([&] { return f.Grid().Cell(2, rowOf(25)).startsWith("1 "); }))
        << "the AX-12's values follow again";
    f.ActionAutoUpdateStopExecute();

    // an empty list: the target ID at the current speed, which nobody answers
    f.DevicelistColumnClear();
    f.SetSpeedText("57143");
    // Setting the text alone does not change the line speed; leaving the box applies it.
    f.SpeedBoxExit();
    f.TargetIdChanged(9);
    platform.boxes.clear();
    QElapsedTimer took;
    took.start();
    f.ActionMeasureOffsetExecute();
    ASSERT_EQ(platform.boxes.size(), 1u);
    EXPECT_EQ(platform.boxes[0].title, "WARNING");
    EXPECT_TRUE(platform.boxes[0].text.startsWith("ID 9 at 57143 bps did not answer")) << platform.boxes[0].text.toStdString();
    EXPECT_EQ(f.TimeOutOffset(), 40);
    // Listening through all twenty pings would take about four times this limit.
    EXPECT_LT(took.elapsed(), 5 * kMeasureListenMs) << "a silent ID is given up after one ping";
    ASSERT_EQ(s.control("get 1:3 3"), "ok 3") << "the bus still answers";
}

TEST_F(QuickScan, TheOfferIsNeverBelowTheAdaptersLatencyTimer)
{
    ServoSim& s = sim({"AX-12:1:1:1000000"});
    // the simulator's pty as an FTDI port whose latency timer stays at 16 ms (the driver refused 1)
    const QString sys = root.path() + "/sys";
    // The name in ports is a link to the pty. The sysfs entry must carry the pty's own name, so
    // the link is resolved first.
    const QString tty = QFileInfo(QFileInfo(root.path() + "/ports/" + s.com).canonicalFilePath()).fileName();
    ftdiPort(sys, tty, 16);
    useFixtureSysfs(sys);
    TForm1& f = create();
    open(s, 1000000, 3);
    // The timer file is written after the port is opened, so that a lower value stored by the
    // opening is replaced by 16 before the measurement reads it.
    QFile latency(sys + "/devices/usb1/1-4/1-4:1.0/" + tty + "/latency_timer");
    ASSERT_TRUE(latency.open(QIODevice::WriteOnly));
    latency.write("16\n");
    latency.close();
    f.ShowDeviceList({{"1", "AX-12", "1000000"}});
    platform.boxes.clear();
    platform.answers = {TMsgResult::Yes};
    f.ActionMeasureOffsetExecute();
    ASSERT_EQ(platform.boxes.size(), 1u);
    const QString text = platform.boxes[0].text;
    EXPECT_TRUE(text.contains("The adapter's latency timer is 16 ms.")) << text.toStdString();
    EXPECT_GE(offered(text), 16 + kMeasureMarginMs) << text.toStdString();
    EXPECT_EQ(f.TimeOutOffset(), offered(text));
}

} // namespace
} // namespace tarvik::testing
