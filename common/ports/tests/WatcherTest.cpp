#include "ports/DeviceWatcher.h"
#include "PortsFixture.h"

#include <QElapsedTimer>

using namespace virelo;

namespace {

using Watcher = PortsFolderTest;

struct Events {
    std::vector<std::pair<TDeviceEvent, QString>> seen;
    bool waitFor(size_t count)
    {
        QElapsedTimer t;
        t.start();
        while (seen.size() < count && t.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        return seen.size() >= count;
    }
};

} // namespace

TEST_F(Watcher, PortsFolderChangesRaiseArrivalNodeChangeAndRemoval)
{
    TDeviceWatcher watcher(nullptr, folder());
    Events events;
    QObject::connect(&watcher, &TDeviceWatcher::DeviceEvent,
        [&events](TDeviceEvent e, const QString& d) { events.seen.emplace_back(e, d); });
    Pty a, b;
    ASSERT_FALSE(a.path.empty());

    ASSERT_TRUE(registerComPort(202, a.path));
    ASSERT_TRUE(events.waitFor(1));
    EXPECT_EQ(events.seen[0], std::make_pair(TDeviceEvent::Arrived, QString("COM202")));

    events.seen.clear();
    ASSERT_TRUE(registerComPort(202, b.path)); // the same name now leads elsewhere
    ASSERT_TRUE(events.waitFor(1));
    // Re-pointing is a remove and a create of the link; either is seen as a change of COM202.
    EXPECT_EQ(events.seen.back().second, "COM202");

    events.seen.clear();
    ASSERT_TRUE(unregisterComPort(202));
    ASSERT_TRUE(events.waitFor(1));
    EXPECT_EQ(events.seen.back(), std::make_pair(TDeviceEvent::Removed, QString("COM202")));
}

TEST_F(Watcher, SystemMonitorStartsOrIsAbsentWithoutFailing)
{
    TDeviceWatcher watcher;
    SUCCEED() << (watcher.WatchesSystem() ? "udev monitor running" : "no udev monitor here");
}
