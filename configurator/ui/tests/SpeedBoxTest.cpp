// The speed box as the user types into it: a typed speed is applied or refused however the box
// is left, and the box then shows the speed the line uses.
#include "WindowFixture.h"

#include <QAbstractItemView>
#include <QLineEdit>
#include <QSpinBox>

namespace tarvik::testing {
namespace {

// Tab and Click take the focus away from the box, while Enter confirms the text by a key press in
// the box itself.
enum class Leave { Tab,
                   Click,
                   Enter };

struct TypedSpeed {
    int protocol;
    const char* typed;
    Leave leave;
    bool applied; // else refused with the warning (an unreadable text is neither)
};

class SpeedBox : public WindowSession {
protected:
    // A fresh window on protocol `protocol`, the port open at 1000000 where a device of that
    // protocol answers.
    QComboBox* openAt1000000(ServoSim& s, int protocol)
    {
        // The old window refers to the form of the previous case, so it has to go before create()
        // makes the next one.
        window.reset();
        TForm1& f = create();
        // The protocol is chosen before the port opens; a fresh form is taken to be on protocol 1.
        if (protocol == 2)
            f.ProtocolMenuClicked(2);
        showWindow(f);
        open(s, 1000000, 20);
        QApplication::processEvents();
        return speedBox();
    }
    // Asks the device instead of the form: the simulated devices, ID 1 on protocol 1 and ID 7 on
    // protocol 2, are set to 1000000, so an answer shows the speed really used on the line.
    bool lineAt1000000(int protocol)
    {
        uint16_t status = 0;
        return form->Bus.Ping(form->devid, protocol == 1 ? 1 : 7, &status) != 0;
    }
    // Returns the first spin box found in the left panel, which only serves as a place to click
    // outside the speed box.
    QSpinBox* targetId() const
    {
        for (QSpinBox* spin : window->LeftPanel()->findChildren<QSpinBox*>())
            return spin;
        return nullptr;
    }
    // Waits until the box shows the line's speed.
    bool showsLineSpeed(QComboBox* box)
    {
        // Both sides are read anew at each try, since the box may be corrected only after further
        // events have run.
        return waitUntil([&] { return box->currentText() == QString::number(form->COMUserBaudrate()); }, 5000);
    }
};

TEST_F(SpeedBox, ATypedSpeedIsAppliedOrRefusedHoweverTheBoxIsLeft)
{
    // For protocol 1 the pair 250 and 199 lies on both sides of the lower limit. 4000000 is
    // refused on protocol 2, and "fast" is no number at all.
    const TypedSpeed cases[] = {
        {1, "250", Leave::Tab, true},
        {1, "199", Leave::Tab, false},
        {1, "199", Leave::Click, false},
        {1, "2250000", Leave::Enter, true},
        {2, "500000", Leave::Click, true},
        {2, "4000000", Leave::Tab, false},
        {2, "4000000", Leave::Enter, false},
        {2, "fast", Leave::Tab, false},
    };
    ServoSim& s = sim({"AX-12:1:1:1000000", "XL-320:2:7:1000000"});
    for (const TypedSpeed& c : cases) {
        SCOPED_TRACE(QString("protocol %1, %2, left by %3").arg(c.protocol).arg(c.typed).arg(c.leave == Leave::Tab ? "Tab" : c.leave == Leave::Click ? "a click"
                                                                                                                                                     : "Enter")
                         .toStdString());
        QComboBox* box = openAt1000000(s, c.protocol);
        ASSERT_NE(box, nullptr);
        // A new user for each case, so `seen` starts empty and holds only the boxes of this case.
        BoxUser user;
        QTest::mouseClick(box->lineEdit(), Qt::LeftButton);
        ASSERT_TRUE(box->hasFocus());
        // Selecting everything first makes the typed text replace the 1000000 in the box instead
        // of being inserted into it.
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(box, c.typed);
        switch (c.leave) {
        case Leave::Tab: QTest::keyClick(box, Qt::Key_Tab); break;
        case Leave::Click: QTest::mouseClick(targetId(), Qt::LeftButton); break;
        case Leave::Enter: QTest::keyClick(box, Qt::Key_Return); break;
        }
        // toUInt() gives 0 for a text it cannot read, so "fast" counts as unreadable and "199" as
        // readable but refused.
        const bool readable = QString(c.typed).toUInt() != 0;
        if (c.applied) {
            EXPECT_EQ(form->COMUserBaudrate(), QString(c.typed).toUInt());
            EXPECT_EQ(user.seen.join(" | ").toStdString(), "");
        } else {
            EXPECT_EQ(form->COMUserBaudrate(), 1000000u);
            EXPECT_TRUE(lineAt1000000(c.protocol)) << "the line keeps its speed";
            // An unreadable text is dropped without a box, so the expected list of warnings is
            // empty for it.
            const QString warned = readable ? QString("Cannot change baudrate to %1[bps].").arg(c.typed) : QString();
            EXPECT_EQ(user.seen.join(" | ").toStdString(), warned.toStdString());
        }
        EXPECT_TRUE(showsLineSpeed(box)) << box->currentText().toStdString();
    }
}

TEST_F(SpeedBox, TheListShowsTheLineSpeedAndAnUnusableChoiceIsRefused)
{
    // OVER3M lists 4000000 for protocol 1.0, whose limit stays 3000000
    writeSettings("[SYS]\nOVER3M=1\n");
    ServoSim& s = sim({"AX-12:1:1:1000000"});
    QComboBox* box = openAt1000000(s, 1);
    // The Home key below goes to the first row, so the unusable speed has to stand there.
    ASSERT_EQ(box->itemText(0).toStdString(), "4000000");
    BoxUser user;
    // Opens the list by Alt+Down and returns the text of its current row. The list stays open, and
    // the key presses that follow rely on that.
    const auto highlighted = [&] {
        QTest::mouseClick(box->lineEdit(), Qt::LeftButton);
        QTest::keyClick(box, Qt::Key_Down, Qt::AltModifier);
        EXPECT_TRUE(waitUntil([&] { return box->view()->isVisible(); }, 5000));
        return box->view()->currentIndex().data().toString();
    };
    EXPECT_EQ(highlighted().toStdString(), "1000000");

    QTest::keyClick(box->view(), Qt::Key_Home);
    QTest::keyClick(box->view(), Qt::Key_Return);
    // Waits until the warning has come up and has also been answered; an empty `seen` alone would
    // mean that it is still to come.
    ASSERT_TRUE(waitUntil([&] { return !user.seen.isEmpty() && !user.up(); }, 5000));
    EXPECT_EQ(user.seen.join(" | ").toStdString(), "Cannot change baudrate to 4000000[bps].");
    EXPECT_EQ(form->COMUserBaudrate(), 1000000u);
    uint16_t status = 0;
    EXPECT_NE(form->Bus.Ping(form->devid, 1, &status), 0) << "the line keeps its speed";
    EXPECT_TRUE(showsLineSpeed(box)) << box->currentText().toStdString();
    // Opened again, the list must stand on the line's speed and not on the refused row that was
    // chosen last.
    EXPECT_EQ(highlighted().toStdString(), "1000000");
    // Closes the list that the last call left open before the window is torn down.
    box->hidePopup();
}

} // namespace
} // namespace tarvik::testing
