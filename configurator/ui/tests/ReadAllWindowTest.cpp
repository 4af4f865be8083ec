// Read All and a "Detected Devices" row loaded in the real window, on a device that does not
// answer: the window goes on working while the reads wait out their time, also when the adapter
// is pulled under them.
#include "ui/Lamp.h"
#include "WindowFixture.h"

#include <QTreeWidget>

namespace tarvik::testing {
namespace {

class ReadAllWindow : public WindowSession {
protected:
    // The window on a bus whose only device is ID 1, the target set to an ID nobody answers, and
    // a reply allowance that makes each read of it wait more than a second.
    TForm1& startOnAbsentDevice(ServoSim& s)
    {
        TForm1& f = create();
        showWindow(f);
        open(s, 57143, 1500);
        f.TargetIdChanged(9);
        QApplication::processEvents();
        return f;
    }
    // the communication lamp: the first lamp of the panel (it is no QObject of its own type)
    QColor lamp() const
    {
        for (QLabel* label : window->findChildren<QLabel*>())
            if (auto* lamp = dynamic_cast<TLamp*>(label))
                return lamp->Colour();
        return {};
    }
    // Counts the event-loop turns a timer sees while a Read All runs.
    void countTurnsWhileReading(TForm1& f)
    {
        ticker.setInterval(10);
        QObject::connect(&ticker, &QTimer::timeout, [this, &f] {
            if (f.ReadingAll()) {
                ++turnsWhileReading;
                sendingShown = sendingShown || lamp() == colours::Yellow;
            }
        });
        ticker.start();
    }

    QTimer ticker;
    int turnsWhileReading = 0;
    bool sendingShown = false;
};

TEST_F(ReadAllWindow, AnAbsentDeviceKeepsTheWindowWorkingWhileItsReadsWaitTheirTime)
{
    ServoSim& s = sim({"AX-12:1:1:57143"});
    TForm1& f = startOnAbsentDevice(s);
    countTurnsWhileReading(f);
    FreezeGuard guard("the window froze during Read All", simPids());
    QTest::mouseClick(button("&Read All"), Qt::LeftButton);
    EXPECT_TRUE(f.ReadingAll()) << "the click came back before the reads ended";
    ASSERT_TRUE(waitUntil([&] { return !f.ReadingAll(); }, 30000));
    QApplication::processEvents();
    EXPECT_GE(turnsWhileReading, 2) << "the event loop ran while the device was read";
    EXPECT_TRUE(sendingShown) << "the lamp said so meanwhile";
    EXPECT_EQ(lamp(), colours::Red) << "nobody answered";
    EXPECT_TRUE(f.comactive());

    // the next Read All, of a device that is there, fills the grid
    f.TargetIdChanged(1);
    QTest::keyClick(window.get(), Qt::Key_F5);
    ASSERT_TRUE(waitUntil([&] { return !f.ReadingAll(); }, 30000));
    EXPECT_EQ(f.CurrentDevice.DeviceInfo.name, "AX-12");
    EXPECT_EQ(lamp(), colours::Lime);
}

TEST_F(ReadAllWindow, PullingTheAdapterDuringReadAllNeitherFreezesNorCrashes)
{
    ServoSim& s = sim({"AX-12:1:1:57143"});
    TForm1& f = startOnAbsentDevice(s);
    countTurnsWhileReading(f);
    BoxUser user;
    FreezeGuard guard("the window froze when the adapter was pulled during Read All", simPids());
    QTest::mouseClick(button("&Read All"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return sendingShown; }, 10000)) << "the first read is on";
    ASSERT_EQ(s.control("unplug"), "ok");
    ASSERT_TRUE(waitUntil([&] { return !f.ReadingAll() && !f.PortButtonDown(); }, 30000));
    QApplication::processEvents();
    EXPECT_EQ(f.StatusText(), QString("[Device] COM%1 Close").arg(s.number));
    EXPECT_TRUE(user.seen.isEmpty()) << user.seen.join(" | ").toStdString();
    EXPECT_NE(button("Port &Open"), nullptr);

    // plugged back, the port opens and reads again
    ASSERT_EQ(s.control("replug"), "ok");
    ASSERT_TRUE(waitUntil([&] { return f.PortIndex() >= 0 && f.PortEntries()[static_cast<size_t>(f.PortIndex())].number == s.number; }));
    QTest::mouseClick(button("Port &Open"), Qt::LeftButton);
    ASSERT_TRUE(f.comactive());
    f.TargetIdChanged(1);
    QApplication::processEvents(); // the panel's buttons come back
    QTest::mouseClick(button("&Read All"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !f.ReadingAll(); }, 30000));
    EXPECT_EQ(f.CurrentDevice.DeviceInfo.name, "AX-12");
}

TEST_F(ReadAllWindow, ALoadedRowWhoseDeviceIsGoneLeavesTheWindowWorkingAndGoes)
{
    ServoSim& s = sim({"AX-12:1:1:57143"});
    TForm1& f = startOnAbsentDevice(s);
    f.ShowDeviceList({{"1", "AX-12", "57143"}, {"9", "AX-12", "57143"}});
    QApplication::processEvents();
    countTurnsWhileReading(f);
    FreezeGuard guard("the window froze loading a device-list row", simPids());
    QTreeWidget* list = window->DeviceList();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->topLevelItem(1)).center());
    EXPECT_TRUE(f.ReadingAll()) << "the click came back before the read ended";
    ASSERT_TRUE(waitUntil([&] { return !f.ReadingAll(); }, 30000));
    QApplication::processEvents();
    EXPECT_GE(turnsWhileReading, 2);
    ASSERT_EQ(list->topLevelItemCount(), 1) << "the row of the device that did not answer goes";
    EXPECT_EQ(list->topLevelItem(0)->text(0), "1");

    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->topLevelItem(0)).center());
    ASSERT_TRUE(waitUntil([&] { return !f.ReadingAll(); }, 30000));
    EXPECT_EQ(f.CurrentDevice.DeviceInfo.name, "AX-12");
    EXPECT_EQ(f.TargetID(), 1);
}

} // namespace
} // namespace tarvik::testing
