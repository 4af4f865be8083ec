// The scan in the real window: the adapter pulled mid-scan or while the scan's warning is up,
// and the bus commands the scan holds back.
#include "ui/CloseOnSignals.h"
#include "WindowFixture.h"

#include <QFile>
#include <QTreeWidget>

namespace tarvik::testing {
namespace {

// Each answer function tells the scan's opening question from other boxes by this exact text, and
// the checks on `seen` compare against it, so it has to match the program's wording letter for
// letter.
const QString kScanQuestion = QStringLiteral("Do you scan it from the max baudrate?");

class ScanWindow : public WindowSession {};

TEST_F(ScanWindow, PullingTheAdapterMidScanClosesThePortWithoutAWarning)
{
    // found at the end of the first speed's IDs, so the next speed change comes at once
    ServoSim& s = sim({"AX-12:1:250:57143"});
    TForm1& f = create();
    TMainWindow& w = showWindow(f);
    open(s, 57143, 20);
    QApplication::processEvents();
    // The user has to be watching before Scan Start is clicked: a box that runs its own event loop
    // inside the click can only be answered from the timer.
    BoxUser user;
    // the question is answered at once; any other box stays up while the port is open, as a
    // user who has not read it yet
    user.answer = [&](QMessageBox& box) {
        if (box.text() == kScanQuestion)
            return QMessageBox::No;
        // NoButton makes BoxUser ask again 5 ms later, so an unexpected warning stays up until the
        // port has closed and is then dismissed. Its text remains in `seen`, where the check below
        // finds it.
        return f.PortButtonDown() ? QMessageBox::NoButton : QMessageBox::Ok;
    };
    QTest::mouseClick(button("Scan Start"), Qt::LeftButton);
    // The first row in the list shows that the scan has reached ID 250; the thread check after it
    // makes sure that the adapter is pulled while the scan still runs.
    ASSERT_TRUE(waitUntil([&] { return w.DeviceList()->topLevelItemCount() > 0; }))
        << user.seen.join('|').toStdString() << " progress " << f.Progress() << " speed " << f.COMUserBaudrate() << " thread " << (f.MMThreadScan != nullptr);
    ASSERT_NE(f.MMThreadScan, nullptr);

    FreezeGuard guard("the window froze after the adapter was pulled mid-scan", simPids());
    ASSERT_EQ(s.control("unplug"), "ok");
    // All three must hold together: the port button is up, the scan's thread is gone and no box is
    // left waiting for an answer.
    ASSERT_TRUE(waitUntil([&] { return !f.PortButtonDown() && f.MMThreadScan == nullptr && !user.up(); }));
    QApplication::processEvents();
    EXPECT_EQ(user.seen.join(" | ").toStdString(), kScanQuestion.toStdString()) << "a pulled adapter is no refused speed";
    EXPECT_EQ(f.StatusText(), QString("[Device] COM%1 Close").arg(s.number));
    EXPECT_FALSE(f.LeftPanel().scanDown);
    ASSERT_NE(button("Port &Open"), nullptr);
    EXPECT_FALSE(button("Port &Open")->isChecked());
    EXPECT_NE(button("Scan Start"), nullptr);
}

// How the user ends the warning box that was up while the adapter went.
enum class BoxEnd { OkButton,
                    Sigterm };

// One test body serves both endings; GetParam() decides how the box is answered and which state is
// expected afterwards.
class ScanWarningWhilePulled : public ScanWindow, public ::testing::WithParamInterface<BoxEnd> {};

TEST_P(ScanWarningWhilePulled, ThePortClosesUnderTheBoxAndNothingWaitsForIt)
{
    // With OVER3M the list offers 4000000, above protocol 1.0's limit: the scan starts there
    // and its next speed is refused.
    writeSettings("[SYS]\nOVER3M=1\nPROTOCOL VERSION=1\n");
    ServoSim& s = sim({"AX-12:1:1:57143"});
    TForm1& f = create();
    TMainWindow& w = showWindow(f);
    // This has to exist before the box comes up, since the default action of SIGTERM would end the
    // test process at the raise below. It refers to the window, which outlives it because the
    // fixture drops the window only in TearDown.
    TCloseOnSignals closeOnSignals(w);
    open(s, 4000000, 1);
    QApplication::processEvents();
    BoxUser user;
    // BoxUser calls the answer again every few milliseconds while the box is up, so these flags
    // limit the unplugging and the signal to one time each.
    bool pulled = false, closedUnderTheBox = false;
    user.answer = [&](QMessageBox& box) {
        if (box.text() == kScanQuestion)
            return QMessageBox::No;
        if (!pulled) {
            pulled = true;
            EXPECT_EQ(s.control("unplug"), "ok");
        }
        if (f.PortButtonDown())
            return QMessageBox::NoButton; // still reading it
        if (!closedUnderTheBox) {
            // Set ahead of the raise, so that a later tick cannot send a second SIGTERM.
            closedUnderTheBox = true;
            if (GetParam() == BoxEnd::Sigterm)
                ::raise(SIGTERM);
        }
        // In the Sigterm run the box never gets an answer. It can only go because the window
        // closes, which is what `!user.up()` below waits for.
        return GetParam() == BoxEnd::OkButton ? QMessageBox::Ok : QMessageBox::NoButton;
    };
    FreezeGuard guard("the window froze with the scan's warning up and the adapter pulled", simPids());
    QTest::mouseClick(button("Scan Start"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return closedUnderTheBox && !user.up(); }))
        << user.seen.join('|').toStdString() << " speed " << f.COMUserBaudrate() << " progress " << f.Progress();
    QApplication::processEvents();
    // The scan starts at 4000000 and 3500000 is the next speed it tries. The exact comparison also
    // rules out a third box about the port that closed.
    EXPECT_EQ(user.seen.join(" | ").toStdString(), kScanQuestion.toStdString() + " | Cannot change baudrate to 3500000[bps].");
    EXPECT_EQ(f.MMThreadScan, nullptr);
    EXPECT_FALSE(f.comactive());

    if (GetParam() == BoxEnd::OkButton) {
        EXPECT_EQ(f.StatusText(), QString("[Device] COM%1 Close").arg(s.number));
        EXPECT_FALSE(f.LeftPanel().scanDown);
        EXPECT_NE(button("Port &Open"), nullptr);
        EXPECT_NE(button("Scan Start"), nullptr);
    } else {
        EXPECT_TRUE(f.Closed()) << "SIGTERM closes the window";
        EXPECT_FALSE(w.isVisible());
        // The test wrote OVER3M and PROTOCOL VERSION itself, but neither BAUD nor [FORM]; finding
        // those two shows that the program stored its settings although a box was up when the
        // signal came.
        QFile ini(settingsFile);
        ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(ini.readAll());
        for (const char* key : {"BAUD=4000000", "OVER3M=1", "PROTOCOL VERSION=1", "[FORM]"})
            EXPECT_TRUE(text.contains(key)) << key << " in\n"
                                            << text.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Ends, ScanWarningWhilePulled, ::testing::Values(BoxEnd::OkButton, BoxEnd::Sigterm),
                         [](const ::testing::TestParamInfo<BoxEnd>& end) { return end.param == BoxEnd::OkButton ? "OkButton" : "Sigterm"; });

TEST_F(ScanWindow, EveryBusCommandWaitsForTheScanToEnd)
{
    writeSettings("[SYS]\nSysWrite=1\n");
    ServoSim& s = sim({"AX-12:1:1:57143"});
    TForm1& f = create();
    showWindow(f);
    open(s, 57143, 20);
    QApplication::processEvents();
    const QStringList commands = {"&Read All", "Reset", "SysWrite", "&Auto Update"};
    // The commands must be usable beforehand, or finding them disabled later would say nothing
    // about the scan.
    for (const QString& c : commands)
        ASSERT_TRUE(button(c) && button(c)->isVisible() && button(c)->isEnabled()) << c.toStdString();

    BoxUser user;
    // Any box other than the question gets OK, so a command that did run cannot block the test but
    // still leaves its text in `seen`.
    user.answer = [](QMessageBox& box) { return box.text() == kScanQuestion ? QMessageBox::No : QMessageBox::Ok; };
    QTest::mouseClick(button("Scan Start"), Qt::LeftButton);
    // The device has ID 1 and is found early, which leaves the scan running for the checks that
    // follow.
    ASSERT_TRUE(waitUntil([&] { return !f.DeviceList().empty(); }));
    QApplication::processEvents();
    ASSERT_NE(f.MMThreadScan, nullptr);
    for (const QString& c : commands) {
        EXPECT_FALSE(button(c)->isEnabled()) << c.toStdString() << " while the scan runs";
        QTest::mouseClick(button(c), Qt::LeftButton);
    }
    QApplication::processEvents();
    EXPECT_EQ(user.seen.join(" | ").toStdString(), kScanQuestion.toStdString()) << "a command ran beside the scan";
    EXPECT_NE(f.MMThreadScan, nullptr);
    EXPECT_EQ(f.DeviceList().size(), 1u);

    // There is no waitUntil here: the thread has to be gone and the commands back after a single
    // round of events.
    QTest::mouseClick(button("Scan Stop"), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(f.MMThreadScan, nullptr);
    for (const QString& c : commands)
        EXPECT_TRUE(button(c)->isEnabled()) << c.toStdString() << " after the scan";
}

} // namespace
} // namespace tarvik::testing
