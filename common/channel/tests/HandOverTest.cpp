// The hand-over decision both programs take on a received port message, over a real ports
// folder where COM150 and COM151 are two names of one pty.
#include "channel/PortHandOver.h"
#include "channel/PortMessage.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <pty.h>
#include <unistd.h>

#include <string>
#include <vector>

using namespace virelo;

namespace {

// What happens to the program's port: a message, or the user's own close or open.
struct TEvent {
    // Request and Release reach the hand-over as messages; the two user events only make it forget
    // and set the port state.
    enum { Request,
           Release,
           UserClose,
           UserOpen } what;
    QString name;
    // Events written without a step thus assert that the message changes nothing.
    THandOverStep expected = THandOverStep::None;
};

// One story: the events run in order against a port that starts open, and openAtEnd is the state
// they must leave.
struct THandOverCase {
    const char* story;
    QString ownPort;
    std::vector<TEvent> events;
    bool openAtEnd;
};

class HandOver : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ports_.isValid());
        oldPorts_ = qgetenv("VIRELO_PORTS_DIR");
        qputenv("VIRELO_PORTS_DIR", ports_.path().toLocal8Bit());
        char name[256] = {};
        // The pty stands in for a serial device. Both ends stay open until TearDown so that its
        // node keeps existing while names are resolved.
        ASSERT_EQ(::openpty(&master_, &slave_, name, nullptr, nullptr), 0);
        node_ = QString::fromLocal8Bit(name);
        for (const char* entry : {"/COM150", "/COM151"})
            ASSERT_EQ(::symlink(name, (ports_.path() + entry).toLocal8Bit().constData()), 0);
    }
    void TearDown() override
    {
        ::close(slave_);
        ::close(master_);
        qputenv("VIRELO_PORTS_DIR", oldPorts_);
    }

    QTemporaryDir ports_;
    QByteArray oldPorts_;
    int master_ = -1, slave_ = -1;
    QString node_;
};

// A request for our device closes the port, and a release gives it back only if that request is
// still pending. In the second-peer story the first request closes the port, the second (COM151,
// same device) yields no step, and the release yields none either, so the port stays closed for
// the next peer.
TEST_F(HandOver, ClosesForAPeerAndTakesThePortBackOnlyWhenThatPortIsReleased)
{
    using S = THandOverStep;
    const THandOverCase cases[] = {
        {"asked for, then released", "COM150", {{TEvent::Request, "COM150", S::ClosePort}, {TEvent::Release, "COM150", S::ReopenPort}}, true},
        {"two names of one device, and its node", "COM150", {{TEvent::Request, "COM151", S::ClosePort}, {TEvent::Release, "<node>", S::ReopenPort}}, true},
        {"the peer's other ports change nothing, also while ours is away", "COM150", {{TEvent::Request, "COM152"}, {TEvent::Request, "COM150", S::ClosePort}, {TEvent::Request, "COM152"}, {TEvent::Release, "COM152"}, {TEvent::Release, "COM150", S::ReopenPort}}, true},
        {"a port the user closed is not reopened by a release", "COM150", {{TEvent::UserClose, {}}, {TEvent::Release, "COM150"}}, false},
        {"a port the user took back by hand is not reopened twice", "COM150", {{TEvent::Request, "COM150", S::ClosePort}, {TEvent::UserOpen, {}}, {TEvent::UserClose, {}}, {TEvent::Release, "COM150"}}, false},
        {"a second peer asking while the port is away gets it next", "COM150", {{TEvent::Request, "COM150", S::ClosePort}, {TEvent::Request, "COM151"}, {TEvent::Release, "COM150"}}, false},
        {"one release, one reopen", "COM150", {{TEvent::Request, "COM150", S::ClosePort}, {TEvent::Release, "COM150", S::ReopenPort}, {TEvent::Release, "COM150"}}, true},
        {"a release of the port we hold", "COM150", {{TEvent::Release, "COM150"}}, true},
        {"letter case names another port", "COM150", {{TEvent::Request, "com150"}}, true},
        {"no port selected", "", {{TEvent::Request, "COM150"}, {TEvent::Release, "COM150"}}, true},
    };
    for (const THandOverCase& c : cases) {
        // A new object for each story, so no pending request leaks from one into the next.
        TPortHandOver handOver;
        bool open = true;
        for (size_t i = 0; i < c.events.size(); ++i) {
            const TEvent& e = c.events[i];
            // The pty's path is known only at run time, so the table writes "<node>" and the real
            // path is filled in here.
            const QString name = e.name == "<node>" ? node_ : e.name;
            if (e.what == TEvent::UserClose || e.what == TEvent::UserOpen) {
                // A close or open by the user cancels a pending hand-over. That is why, after
                // request, open and close by hand, the later release must not reopen the port.
                handOver.Forget();
                open = e.what == TEvent::UserOpen;
                continue;
            }
            const int32_t kind = e.what == TEvent::Request ? kPortOpenRequest : kPortReleaseNotice;
            // Received only decides; the caller carries the step out and passes the current state
            // in with the next message, which the lines below imitate with the open flag.
            const THandOverStep step = handOver.Received(kind, name, c.ownPort, open);
            EXPECT_EQ(step, e.expected) << c.story << ", event " << i;
            if (step == THandOverStep::ClosePort)
                open = false;
            else if (step == THandOverStep::ReopenPort)
                open = true;
        }
        EXPECT_EQ(open, c.openAtEnd) << c.story;
    }
}

} // namespace
