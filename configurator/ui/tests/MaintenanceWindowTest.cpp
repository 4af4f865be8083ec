// Auto Update and the factory reset in the real window, with the desktop's own boxes: the
// window goes on working while their reads and the device's restart take their time, also
// when the adapter is pulled meanwhile.
#include "ui/Lamp.h"
#include "app/Maintenance.h"
#include "WindowFixture.h"

#include <QLabel>
#include <QTreeWidget>

namespace tarvik::testing {
namespace {

const QString kResetConfirm = "Parameters are changed into the default.\n\n** Are you sure?";

class MaintenanceWindow : public WindowSession {
protected:
    // The window on a bus whose only device is an AX-12, the target and its list row `target` at 57143.
    TForm1& start(ServoSim& s, int target, int offset = 50)
    {
        TForm1& f = create();
        showWindow(f);
        open(s, 57143, offset);
        f.TargetIdChanged(target);
        f.ShowDeviceList({{QString::number(target), "AX-12", "57143"}});
        QApplication::processEvents();
        return f;
    }
    TMaintenance& commands() { return *window->findChild<TMaintenance*>(); }
    QColor lamp() const
    {
        for (QLabel* label : window->findChildren<QLabel*>())
            if (auto* lamp = dynamic_cast<TLamp*>(label))
                return lamp->Colour();
        return {};
    }
    QString statusMessage() const { return window->findChild<QLabel*>(QStringLiteral("StatusMessage"))->text(); }
    // Counts the event-loop turns a timer sees while `waiting` holds.
    void countTurnsWhile(std::function<bool()> waiting)
    {
        ticker.setInterval(10);
        QObject::connect(&ticker, &QTimer::timeout, [this, waiting] {
            if (waiting())
                ++turns;
        });
        ticker.start();
    }

    QTimer ticker;
    int turns = 0;
};

TEST_F(MaintenanceWindow, AutoUpdateOnAnAbsentDeviceKeepsTheWindowWorking)
{
    ServoSim& s = sim({"AX-12:1:1:57143"});
    TForm1& f = start(s, 9, 1500); // each read of the absent ID waits more than a second
    countTurnsWhile([&] { return f.Monitoring() && !f.AssignedMMThreadAutUpdate(); });
    BoxUser user;
    FreezeGuard guard("the window froze starting Auto Update", simPids());
    QPushButton* autoUpdate = button("&Auto Update");
    QTest::mouseClick(autoUpdate, Qt::LeftButton);
    EXPECT_TRUE(f.Monitoring() && !f.AssignedMMThreadAutUpdate()) << "the click came back before its Read All ended";
    EXPECT_TRUE(autoUpdate->isChecked());
    ASSERT_TRUE(waitUntil([&] { return f.AssignedMMThreadAutUpdate(); }, 30000));
    QApplication::processEvents();
    EXPECT_GE(turns, 2) << "the event loop ran while the table was read";
    EXPECT_EQ(lamp(), colours::Red);
    EXPECT_EQ(f.StatusMessage(), "ID 9: no answer at 57143 bps");
    EXPECT_TRUE(statusMessage().startsWith("ID 9")) << statusMessage().toStdString();

    // released, it stops; nothing ever asked the user anything
    QTest::mouseClick(autoUpdate, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_FALSE(f.Monitoring());
    EXPECT_FALSE(autoUpdate->isChecked());
    EXPECT_TRUE(user.seen.isEmpty()) << user.seen.join(" | ").toStdString();

    // pressed and released before its Read All is done, it never starts
    QTest::mouseClick(autoUpdate, Qt::LeftButton);
    QTest::mouseClick(autoUpdate, Qt::LeftButton);
    waitUntil([] { return false; }, 2000);
    EXPECT_FALSE(f.Monitoring());
    EXPECT_FALSE(autoUpdate->isChecked());
}

TEST_F(MaintenanceWindow, ResetWithItsBoxesWhileTheDeviceRestarts)
{
    ServoSim& s = sim({"AX-12:1:5:57143"});
    TForm1& f = start(s, 5);
    TMaintenance& reset = commands();
    countTurnsWhile([&] { return reset.Waiting() == TMaintenanceStage::ResetRestart; });
    BoxUser user;
    FreezeGuard guard("the window froze during a factory reset", simPids());
    QTest::mouseClick(button("Reset"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !reset.Busy() && f.TargetID() == 1; }, 30000));
    QApplication::processEvents();
    EXPECT_EQ(user.seen, QStringList{kResetConfirm});
    EXPECT_GE(turns, 2) << "the event loop ran while the device restarted";
    EXPECT_EQ(f.COMUserBaudrate(), 1000000u);
    QTreeWidget* list = window->DeviceList();
    ASSERT_EQ(list->topLevelItemCount(), 1);
    EXPECT_EQ(list->topLevelItem(0)->text(0), "1");
    EXPECT_EQ(list->topLevelItem(0)->text(2), "1000000");
    EXPECT_EQ(lamp(), colours::Lime) << "read again at its factory address";
    EXPECT_EQ(s.control("get 1:1 3"), "ok 1");
}

TEST_F(MaintenanceWindow, PullingTheAdapterDuringAResetsWaitNeitherFreezesNorCrashes)
{
    ServoSim& s = sim({"AX-12:1:5:57143"});
    TForm1& f = start(s, 5);
    TMaintenance& reset = commands();
    BoxUser user;
    FreezeGuard guard("the window froze when the adapter was pulled during a factory reset", simPids());
    QTest::mouseClick(button("Reset"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return reset.Waiting() == TMaintenanceStage::ResetRestart; }, 30000));
    ASSERT_EQ(s.control("unplug"), "ok");
    ASSERT_TRUE(waitUntil([&] { return !f.PortButtonDown(); }, 30000));
    waitUntil([] { return false; }, TMaintenance::kRestartMs + 200); // past the restart's end
    EXPECT_EQ(reset.Waiting(), TMaintenanceStage::Idle);
    EXPECT_EQ(f.StatusText(), QString("[Device] COM%1 Close").arg(s.number));
    EXPECT_EQ(user.seen, QStringList{kResetConfirm}) << user.seen.join(" | ").toStdString();
    EXPECT_EQ(f.TargetID(), 5) << "the reset ended where it waited";

    // plugged back, the device answers at its factory address
    ASSERT_EQ(s.control("replug"), "ok");
    ASSERT_TRUE(waitUntil([&] { return f.PortIndex() >= 0 && f.PortEntries()[static_cast<size_t>(f.PortIndex())].number == s.number; }));
    f.SetSpeedText("1000000");
    QTest::mouseClick(button("Port &Open"), Qt::LeftButton);
    ASSERT_TRUE(f.comactive());
    f.TargetIdChanged(1);
    QApplication::processEvents();
    QTest::mouseClick(button("&Read All"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !f.ReadingAll(); }, 30000));
    EXPECT_EQ(f.CurrentDevice.DeviceInfo.name, "AX-12");
}

} // namespace
} // namespace tarvik::testing
