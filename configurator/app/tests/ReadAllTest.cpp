// Read All as the window starts it (its reads on a worker thread) against the one that runs on
// the caller's thread, on servo-sim; and a running one ended by closing the port.
#include "Fixture.h"

#include <thread>

namespace tarvik::testing {
namespace {

// What a Read All leaves on screen.
struct TShown {
    std::string model;
    QStringList values;
    QColor lamp;
    std::vector<TDeviceListRow> list;
    bool operator==(const TShown&) const = default;
};

class ReadAll : public Session {
protected:
    TShown shown() const
    {
        const TForm1& f = *form;
        TShown s{f.CurrentDevice.DeviceInfo.name, {}, f.CommLedColour(), f.DeviceList()};
        for (int r = 1; r < f.Grid().RowCount(); ++r)
            s.values << f.Grid().Cell(1, r) + "=" + f.Grid().Cell(2, r);
        return s;
    }
};

TEST_F(ReadAll, TheWindowsReadAllShowsWhatTheWaitingOneShows)
{
    const struct {
        const char* story;
        int protocol;
        uint32_t speed;
        int id;
        const char* modelBefore; // chosen from the model menu first; "" = none
        const char* expected;
    } cases[] = {
        {"an unknown table", 1, 57143, 3, "", "MX-28"},
        {"a chosen model is kept", 1, 57143, 3, "AX-12", "AX-12"},
        {"a model whose table is longer", 2, 57600, 7, "XM430-W350", "XL-320"},
        {"nobody at the ID", 1, 57143, 9, "", "Unknown"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.story);
        writeSettings(QString("[SYS]\nPROTOCOL VERSION=%1\n").arg(c.protocol));
        ServoSim& s = sim(c.protocol == 1 ? QStringList{"MX-28:1:3:57143"} : QStringList{"XM430-W350:2:1:57600", "XL-320:2:7:57600"});
        TForm1& f = create();
        open(s, c.speed);
        const auto prepare = [&] {
            f.DevicelistColumnClear();
            f.TargetIdChanged(c.id);
            if (*c.modelBefore)
                f.ModelMenuChosen(c.modelBefore);
        };
        prepare();
        f.ActionReadAllExecute();
        const TShown waited = shown();
        EXPECT_EQ(waited.model, c.expected);

        prepare();
        f.ReadAll();
        EXPECT_TRUE(f.ReadingAll()) << "the call comes back while the device is read";
        ASSERT_TRUE(waitUntil([&] { return !f.ReadingAll(); }));
        EXPECT_EQ(shown(), waited) << shown().values.join(" | ").toStdString() << "\n"
                                   << waited.values.join(" | ").toStdString();
        EXPECT_TRUE(busLockFree());

        form.reset();
        sims.clear();
    }
}

TEST_F(ReadAll, ClosingThePortEndsARunningReadAndFreesTheBus)
{
    ServoSim& s = sim({"AX-12:1:1:57143"});
    TForm1& f = create();
    open(s, 57143, 1500); // each read of an absent ID waits more than a second
    f.TargetIdChanged(9);
    f.ReadAll();
    ASSERT_TRUE(waitUntil([&] { return f.CommLedColour() == colours::Yellow; })) << "the first read is on";
    ASSERT_TRUE(f.ReadingAll());
    f.PortToggleClicked();
    EXPECT_FALSE(f.ReadingAll()) << "the close waited for the read's end";
    EXPECT_FALSE(f.comactive());
    EXPECT_TRUE(busLockFree());
    waitUntil([] { return false; }, 100); // nothing of the ended read comes later
    EXPECT_EQ(f.CommLedColour(), colours::Green);
    EXPECT_EQ(f.StatusText(), "[]");
}

// The lamp alone is easy to miss: the status bar names the ID and speed that gave no answer,
// leaves the protocol panel alone, and the next good read takes the text away.
TEST_F(ReadAll, NoAnswerIsSaidInTheStatusBarUntilAGoodRead)
{
    const struct {
        const char* story;
        int protocol;
        uint32_t speed;
        QString device;
        bool fromTheList; // the absent device is a "Detected Devices" row
    } cases[] = {
        {"protocol 1, Read All", 1, 57143, "AX-12:1:1:57143", false},
        {"protocol 2, Read All", 2, 57600, "XM430-W350:2:1:57600", false},
        {"protocol 1, a listed device gone", 1, 57143, "AX-12:1:1:57143", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.story);
        writeSettings(QString("[SYS]\nPROTOCOL VERSION=%1\n").arg(c.protocol));
        ServoSim& s = sim({c.device});
        TForm1& f = create();
        open(s, c.speed);
        const QString protocolPanel = f.StatusPanel()[0];
        const QString speed = QString::number(c.speed);
        if (c.fromTheList) {
            f.ShowDeviceList({{"9", "AX-12", speed}});
            f.DeviceListSelect(0);
        } else {
            f.TargetIdChanged(9);
            f.ReadAll();
        }
        ASSERT_TRUE(waitUntil([&] { return !f.ReadingAll(); }));
        EXPECT_EQ(f.CommLedColour(), colours::Red);
        EXPECT_EQ(f.StatusMessage(), "ID 9: no answer at " + speed + " bps");
        EXPECT_TRUE(f.StatusMessageHint().contains("scan the bus")) << f.StatusMessageHint().toStdString();
        EXPECT_EQ(f.StatusPanel()[0], protocolPanel);
        EXPECT_TRUE(platform.boxes.empty());

        f.TargetIdChanged(1);
        f.ReadAll();
        ASSERT_TRUE(waitUntil([&] { return !f.ReadingAll(); }));
        EXPECT_EQ(f.CommLedColour(), colours::Lime);
        EXPECT_EQ(f.StatusMessage(), "");
        EXPECT_EQ(f.StatusPanel()[0], protocolPanel);

        form.reset();
        sims.clear();
    }
}

} // namespace
} // namespace tarvik::testing
