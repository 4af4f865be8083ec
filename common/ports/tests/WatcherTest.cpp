/*
 * Tests that the device watcher turns both of its inputs, the ports folder and a device monitor,
 * into DeviceEvent signals. The folder test changes real links through the port map, while the
 * monitor test replaces the system monitor with a pipe. Both collect the signals in an Events
 * object, which has to run the event loop for anything to arrive.
 */
#include "ports/DeviceWatcher.h"
#include "PortsFixture.h"

#include <QElapsedTimer>

using namespace virelo;

namespace {

using Watcher = PortsFolderTest;

// Collects signals in order of arrival. waitFor returns once at least count events are there,
// possibly more, or gives up after about ten seconds.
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
    // The null monitor leaves the folder as the only source of events.
    TDeviceWatcher watcher(nullptr, folder());
    Events events;
    QObject::connect(&watcher, &TDeviceWatcher::DeviceEvent,
                     [&events](TDeviceEvent e, const QString& d) { events.seen.emplace_back(e, d); });
    Pty a, b;
    ASSERT_FALSE(a.path.empty());

    ASSERT_TRUE(registerComPort(202, a.path));
    ASSERT_TRUE(events.waitFor(1));
    EXPECT_EQ(events.seen[0], std::make_pair(TDeviceEvent::Arrived, QString("COM202")));

    // Cleared before each step so that waitFor counts from zero again.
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

// Stands in for udev, which brings no hot-plug here: events written to a pipe.
class PipeMonitor : public TDeviceMonitor {
public:
    PipeMonitor() { ok = ::pipe(fds_) == 0; }
    ~PipeMonitor() override
    {
        ::close(fds_[0]);
        ::close(fds_[1]);
    }
    int Fd() const override { return fds_[0]; }
    std::vector<std::pair<TDeviceEvent, QString>> Read() override
    {
        char byte = 0;
        std::vector<std::pair<TDeviceEvent, QString>> events;
        // The byte only signals that something is pending, so one read hands over the whole batch
        // and leaves pending empty. The pipe blocks, so call this only when the descriptor is
        // readable.
        if (::read(fds_[0], &byte, 1) == 1)
            events.swap(pending);
        return events;
    }
    void raise(std::vector<std::pair<TDeviceEvent, QString>> events)
    {
        // Stored before the write, so a reader woken by the byte finds the events in place.
        pending = std::move(events);
        ok = ::write(fds_[1], "!", 1) == 1;
    }
    bool ok = false;
    std::vector<std::pair<TDeviceEvent, QString>> pending;

private:
    int fds_[2] = {-1, -1};
};

TEST_F(Watcher, SystemMonitorEventsReachTheWatcherInTheirOrder)
{
    auto owned = std::make_unique<PipeMonitor>();
    // Ownership moves to the watcher below, and this reference stays usable as long as the watcher
    // lives.
    PipeMonitor& monitor = *owned;
    ASSERT_TRUE(monitor.ok);
    TDeviceWatcher watcher(std::move(owned), folder());
    EXPECT_TRUE(watcher.WatchesSystem());
    Events events;
    QObject::connect(&watcher, &TDeviceWatcher::DeviceEvent,
                     [&events](TDeviceEvent e, const QString& d) { events.seen.emplace_back(e, d); });

    const std::vector<std::pair<TDeviceEvent, QString>> burst = {
        {TDeviceEvent::Arrived, "/dev/ttyUSB0"},
        {TDeviceEvent::NodesChanged, "/dev/ttyUSB0"},
        {TDeviceEvent::Removed, "/dev/ttyUSB0"},
    };
    // Three events behind a single byte: one wake-up must deliver the whole batch.
    monitor.raise(burst);
    ASSERT_TRUE(monitor.ok);
    ASSERT_TRUE(events.waitFor(3));
    EXPECT_EQ(events.seen, burst);

    // Without a system monitor only the folder is watched.
    EXPECT_FALSE(TDeviceWatcher(nullptr, folder()).WatchesSystem());
    // The real one either opens with a descriptor to watch or is absent.
    const auto system = MakeSystemDeviceMonitor();
    // Null is accepted, since udev may not be available where the test runs.
    EXPECT_TRUE(!system || system->Fd() >= 0);
}
