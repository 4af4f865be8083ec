// The quick scan and Measure as a user meets them: the "Quick Scan" box ticked before
// "Scan Start", and "Measure" in the panel's menu with the offer in a real message box.
#include "WindowFixture.h"

#include <QCheckBox>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QSpinBox>
#include <QTreeWidget>

namespace tarvik::testing {
namespace {

// Runs a scan and the timeout measurement through the widgets, against simulated servos at known
// speeds. A BoxUser answers the message boxes and keeps their texts in `seen`, so a test can tell
// that a question came, or that none did. It has to exist before the click that may raise a box.
// Results are read twice, from the form and from the widget that shows them, with an event-loop
// turn in between for the widget to follow.
class QuickScanRoad : public WindowSession {
protected:
    QCheckBox* checkBox(const QString& text)
    {
        for (QCheckBox* b : window->findChildren<QCheckBox*>())
            if (b->text() == text)
                return b;
        ADD_FAILURE() << "no check box " << text.toStdString();
        return nullptr;
    }
    // on the box's indicator: the widget is as wide as the panel, its text much shorter
    void tick(QCheckBox* box)
    {
        ASSERT_NE(box, nullptr);
        // Half the height serves for both coordinates: a box 20 high is clicked at (10, 10), at
        // its left end where the indicator is.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->height() / 2, box->height() / 2));
    }
    QSpinBox* offsetSpin()
    {
        // The menu has two spin boxes, and the offset's is the one that shares a parent widget
        // with "Measure". The result is nullptr when either is not found.
        QPushButton* measure = findButton(*window, "Measure");
        return measure ? measure->parentWidget()->findChild<QSpinBox*>() : nullptr;
    }
    // A right click on the left panel's "Detected Devices" caption, then a click on "Measure".
    void clickMeasure()
    {
        ASSERT_NE(OpenPanelMenu(*window), nullptr);
        QPushButton* measure = findButton(*window, "Measure");
        // A hidden or disabled button would swallow the click, and the test would then wait in
        // vain for the box.
        ASSERT_TRUE(measure && measure->isVisible() && measure->isEnabled());
        QTest::mouseClick(measure, Qt::LeftButton);
    }
    QStringList listed() const
    {
        // One string for each row, with ID, model and speed, such as "7 XL-320 1000000", so that
        // content and order are compared in one go.
        QStringList rows;
        const QTreeWidget* list = window->DeviceList();
        for (int r = 0; r < list->topLevelItemCount(); ++r)
            rows << list->topLevelItem(r)->text(0) + " " + list->topLevelItem(r)->text(1) + " " + list->topLevelItem(r)->text(2);
        return rows;
    }
};

TEST_F(QuickScanRoad, TickedTheScanAsksNothingAndEndsByItselfUntickedTheQuestionStays)
{
    writeSettings("[SYS]\nPROTOCOL VERSION=2\n");
    // The two devices answer at different speeds and the port opens at 57600, so finding both
    // proves that the scan changes the speed by itself.
    ServoSim& s = sim({"XM430-W350:2:1:57600", "XL-320:2:7:1000000"});
    TForm1& f = create();
    showWindow(f);
    open(s, 57600, 3);
    QApplication::processEvents();
    BoxUser user;
    // Cancel is the answer for the unticked scan at the end; the quick scan must never get as far
    // as asking.
    user.answer = [](QMessageBox&) { return QMessageBox::Cancel; };

    tick(checkBox("Quick Scan"));
    EXPECT_TRUE(f.QuickScan());
    QTest::mouseClick(button("Scan Start"), Qt::LeftButton);
    // The start has to be seen first: the pointer is null before the scan too, so the wait for the
    // end alone would be met at once.
    ASSERT_TRUE(waitUntil([&] { return f.MMThreadScan != nullptr; }, 5000));
    ASSERT_TRUE(waitUntil([&] { return f.MMThreadScan == nullptr; }, 120000)) << "the quick scan did not end";
    QApplication::processEvents();
    EXPECT_TRUE(user.seen.isEmpty()) << user.seen.join('|').toStdString();
    // The order is part of the check: the device at 1000000 comes before the one at 57600,
    // although the port was open at the lower speed.
    EXPECT_EQ(listed(), QStringList({"7 XL-320 1000000", "1 XM430-W350 57600"}));
    ASSERT_NE(button("Scan Start"), nullptr);
    EXPECT_FALSE(button("Scan Start")->isChecked());

    tick(checkBox("Quick Scan"));
    EXPECT_FALSE(f.QuickScan());
    QTest::mouseClick(button("Scan Start"), Qt::LeftButton);
    // Waits until the box has been both seen and closed again, so the check on the scan below
    // comes after the answer.
    ASSERT_TRUE(waitUntil([&] { return !user.seen.isEmpty() && !user.up(); }, 5000));
    EXPECT_EQ(user.seen, QStringList({"Do you scan it from the max baudrate?"}));
    EXPECT_EQ(f.MMThreadScan, nullptr) << "Cancel starts nothing";
}

TEST_F(QuickScanRoad, MeasureOffersAnOffsetInABoxAndOnlyYesAppliesIt)
{
    ServoSim& s = sim({"MX-28:1:3:57143"});
    TForm1& f = create();
    showWindow(f);
    open(s, 57143, 40);
    // No scan has run, so the row that Measure works on is put into the list by hand, with the
    // simulated device's ID and speed.
    f.ShowDeviceList({{"3", "MX-28", "57143"}});
    QApplication::processEvents();
    ASSERT_NE(offsetSpin(), nullptr);
    EXPECT_EQ(offsetSpin()->value(), 40);

    {
        // Each round has its own BoxUser in its own block, so `seen` starts empty and the wait
        // cannot be met by the box of an earlier round.
        BoxUser user;
        user.answer = [](QMessageBox&) { return QMessageBox::No; };
        clickMeasure();
        ASSERT_TRUE(waitUntil([&] { return !user.seen.isEmpty() && !user.up(); }, 20000));
        ASSERT_EQ(user.seen.size(), 1);
        EXPECT_TRUE(user.seen[0].startsWith("ID 3 at 57143 bps answered 20 of 20 pings.")) << user.seen[0].toStdString();
        EXPECT_EQ(f.TimeOutOffset(), 40) << "No keeps the offset";
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "the menu closed before the box";
    }
    {
        // Escape is No as well
        BoxUser user;
        QStringList buttons;
        user.answer = [&](QMessageBox& box) {
            for (QAbstractButton* b : box.buttons())
                buttons << b->text();
            QTest::keyClick(&box, Qt::Key_Escape);
            // NoButton leaves the box to the Escape key sent above; another answer would press a
            // button and hide what Escape does.
            return QMessageBox::NoButton;
        };
        clickMeasure();
        ASSERT_TRUE(waitUntil([&] { return !user.seen.isEmpty() && !user.up(); }, 20000));
        EXPECT_EQ(buttons.size(), 2) << buttons.join('|').toStdString() << ": a yes-or-no offer";
        EXPECT_EQ(f.TimeOutOffset(), 40);
    }
    BoxUser user;
    user.answer = [](QMessageBox&) { return QMessageBox::Yes; };
    clickMeasure();
    ASSERT_TRUE(waitUntil([&] { return !user.seen.isEmpty() && !user.up(); }, 20000));
    // The offer depends on measured times, so the expected value is read from the box: "Offered
    // timeout offset: 5 ms" would have to give an offset of 5.
    const QRegularExpressionMatch offer = QRegularExpression("Offered timeout offset: (\\d+) ms").match(user.seen.value(0));
    ASSERT_TRUE(offer.hasMatch()) << user.seen.join('|').toStdString();
    EXPECT_EQ(f.TimeOutOffset(), offer.captured(1).toInt());
    QApplication::processEvents();
    EXPECT_EQ(offsetSpin()->value(), offer.captured(1).toInt()) << "the menu's spin box shows the applied offset";
}

// Keys go where the window system sends them: with a menu open, to its focused entry.
void pressKey(int key, Qt::KeyboardModifiers modifiers = {})
{
    // QTest delivers a key to the widget it is given and does no routing. This picks the receiver
    // as the system would: the popup's focused child, else the popup, else the focused widget.
    QWidget* popup = QApplication::activePopupWidget();
    QWidget* receiver = popup ? (popup->focusWidget() ? popup->focusWidget() : popup) : QApplication::focusWidget();
    ASSERT_NE(receiver, nullptr);
    QTest::keyClick(receiver, static_cast<Qt::Key>(key), modifiers);
}

TEST_F(QuickScanRoad, PanelMenuSpinBoxesAndMeasureWorkFromTheKeyboard)
{
    ServoSim& s = sim({"MX-28:1:3:57143"});
    TForm1& f = create();
    showWindow(f);
    open(s, 57143, 3);
    f.SetAutoUpdateDelayMenu(50);
    f.ShowDeviceList({{"3", "MX-28", "57143"}});
    QApplication::processEvents();
    // the menu key on a button of the panel
    QPushButton* readAll = button("&Read All");
    ASSERT_NE(readAll, nullptr);
    readAll->setFocus();
    // Sent to a button rather than the panel: a context menu event that the button leaves
    // unhandled goes on to its parents, as with the real menu key.
    QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, readAll->rect().center(), readAll->mapToGlobal(readAll->rect().center()));
    QApplication::sendEvent(readAll, &menuKey);
    ASSERT_TRUE(waitUntil([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr; }, 5000));
    QSpinBox* offset = offsetSpin();
    ASSERT_NE(offset, nullptr);
    // The menu's other spin box is the Auto Update delay; it is told apart only by not being the
    // offset's.
    QSpinBox* delay = nullptr;
    for (QSpinBox* spin : QApplication::activePopupWidget()->findChildren<QSpinBox*>())
        if (spin != offset)
            delay = spin;
    ASSERT_NE(delay, nullptr);

    pressKey(Qt::Key_Down);
    EXPECT_EQ(QApplication::activePopupWidget()->focusWidget(), offset) << "the first entry takes typed digits";
    QTest::keyClicks(QApplication::activePopupWidget()->focusWidget(), "12");
    // The offset was 3, so exactly 12 shows that the digits replaced the old value instead of
    // joining it, and that they apply without Enter.
    EXPECT_EQ(f.TimeOutOffset(), 12);
    // the arrows go from entry to entry and step no value on the way
    pressKey(Qt::Key_Down);
    EXPECT_EQ(QApplication::activePopupWidget()->focusWidget(), delay);
    QTest::keyClicks(QApplication::activePopupWidget()->focusWidget(), "200");
    pressKey(Qt::Key_Up);
    // Down and Up have both been pressed since the 12 was typed; a spin box that took them as
    // steps would now hold another value.
    EXPECT_EQ(f.TimeOutOffset(), 12);
    EXPECT_EQ(f.AutoUpdateDelay(), 200);

    // Tab goes on from the offset to "Measure" beside it, and Space presses it
    pressKey(Qt::Key_Tab);
    ASSERT_EQ(QApplication::activePopupWidget()->focusWidget(), findButton(*window, "Measure"));
    // Created only now, just before the key that starts the measurement, because nothing earlier
    // in this test should raise a box.
    BoxUser user;
    user.answer = [](QMessageBox&) { return QMessageBox::No; };
    pressKey(Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return !user.seen.isEmpty() && !user.up(); }, 20000)) << "Space measures nothing";
    EXPECT_TRUE(user.seen[0].startsWith("ID 3 at 57143 bps answered 20 of 20 pings.")) << user.seen[0].toStdString();
    EXPECT_EQ(f.TimeOutOffset(), 12);
}

} // namespace
} // namespace tarvik::testing
