// On the shown window: the editing and function keys on the wire, the Extras choices made in the
// properties dialog, and the Monitor toolbar's modem-line commands and lamps.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <gtest/gtest.h>
#include <poll.h>

#include "ui/LineLamp.h"
#include "ui/MainWindow.h"
#include "app/ModemLines.h"
#include "ui/PropertiesDialog.h"
#include "PtyPort.h"
#include "app/SerialComm.h"
#include "UiTestSupport.h"
#include "settings/IniGT.h"
#include "testing/WaitUntil.h"

namespace brisel::test {
namespace {

using virelo::WaitUntil;

// Comparing as hex keeps control bytes legible in a failure message: an Up arrow's bytes print as
// "1b 5b 41" instead of a raw escape sequence.
std::string Hex(const QByteArray& bytes) { return bytes.toHex(' ').toStdString(); }

// What reached the pty's far end within a short while.
QByteArray Wire(const PtyPort& pty, int limitMs = 300)
{
    QByteArray seen;
    QElapsedTimer t;
    t.start();
    // The loop runs for the whole limit even after bytes have come, so an empty result means
    // nothing arrived in that time, and a stray byte sent late is still caught. Each call
    // therefore costs about limitMs.
    while (t.elapsed() < limitMs) {
        // The window runs in this same thread, so its events must be pumped here or a key's bytes
        // might not be written while we wait.
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        pollfd p{pty.master, POLLIN, 0};
        // Polling first keeps read() from blocking on a silent line; the 10 ms wait also stops the
        // loop from spinning.
        if (poll(&p, 1, 10) == 1 && (p.revents & POLLIN)) {
            char buf[512];
            const ssize_t n = ::read(pty.master, buf, sizeof buf);
            if (n > 0)
                seen.append(buf, n);
        }
    }
    return seen;
}

class LineKeys : public ::testing::Test {
protected:
    // Returns a reference to the window the fixture owns. The waits use EXPECT because ASSERT
    // needs a function returning void, so a failed wait marks the test as failed but the test goes
    // on.
    TMainWindow& Show(const QStringList& args)
    {
        TMainWindow& w = ShowMainWindow(window, args);
        w.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
        w.Screen().setFocus();
        EXPECT_TRUE(WaitUntil([&] { return w.Screen().hasFocus(); }));
        return w;
    }
    // Declared before the window so that it is destroyed after it: members go in reverse order,
    // and the window stores its settings under this home.
    UiHome home;
    std::unique_ptr<TMainWindow> window;
};

TEST_F(LineKeys, EditingAndFunctionKeysGoToTheLineUntilTheDialogTurnsThemOff)
{
    // The number must match the -C argument below; it is also read back from the INI file at the
    // end.
    PtyPort pty(51);
    TMainWindow& w = Show({"-CCOM51"});
    TForm1& f = w.Form();
    TMJWcrt& screen = w.Screen();
    f.ActionConnect->trigger();
    ASSERT_TRUE(f.Comm1().Connected());

    struct Row {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        // An empty array means the key must send nothing at all.
        QByteArray wire;
    };
    const Row rows[] = {
        {Qt::Key_Home, Qt::NoModifier, "\x1b[1~"},
        {Qt::Key_End, Qt::NoModifier, "\x1b[4~"},
        {Qt::Key_PageUp, Qt::NoModifier, "\x1b[5~"},
        {Qt::Key_PageDown, Qt::NoModifier, "\x1b[6~"},
        {Qt::Key_Insert, Qt::NoModifier, "\x1b[2~"},
        {Qt::Key_F2, Qt::NoModifier, "\x1bOQ"},
        {Qt::Key_F5, Qt::NoModifier, "\x1b[15~"},
        {Qt::Key_F12, Qt::NoModifier, "\x1b[24~"},
        {Qt::Key_Delete, Qt::NoModifier, "\x7f"},
        {Qt::Key_Up, Qt::NoModifier, "\x1b[A"},
        // Shift with these keys belongs to the screen's own view.
        {Qt::Key_PageUp, Qt::ShiftModifier, ""},
        {Qt::Key_Home, Qt::ShiftModifier, ""},
        {Qt::Key_F5, Qt::ShiftModifier, ""},
    };
    // Each key gets its own capture, so bytes are matched to the key that caused them. Thirteen
    // rows at 300 ms make this loop take about four seconds.
    for (const Row& row : rows) {
        QTest::keyClick(&screen, row.key, row.modifiers);
        EXPECT_EQ(Hex(Wire(pty)), Hex(row.wire)) << QKeySequence(row.key | row.modifiers).toString().toStdString();
    }
    // A key without text (an arrow) must not eat the character typed after it.
    QTest::keyClick(&screen, Qt::Key_Left);
    QTest::keyClicks(&screen, "x");
    EXPECT_EQ(Hex(Wire(pty)), Hex("\x1b[Dx"));

    // The properties dialog: Enter sends CR LF, the VT220 keys off; OK clicked.
    QTimer::singleShot(0, [&] {
        // The timer is armed before the trigger below because the trigger returns only after the
        // dialog closes; this code runs inside the dialog's own event loop. An ASSERT here leaves
        // the lambda, not the test.
        ASSERT_TRUE(WaitUntil([] { return QApplication::activeModalWidget() != nullptr; }));
        auto* dialog = qobject_cast<TForm2*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        // The starting state matters because the click below toggles the box: only from checked
        // does it turn the keys off.
        ASSERT_TRUE(dialog->Extras.CheckVt220Keys->isChecked());
        ASSERT_EQ(dialog->Extras.ComboEnterSends->currentText(), "CR");
        dialog->Extras.ComboEnterSends->setFocus();
        QTest::keyClick(dialog->Extras.ComboEnterSends, Qt::Key_End); // the last entry, "CR LF"
        // The click is placed near the left edge, on the box itself, since the centre of a wide
        // check box can lie beyond its label, where a click does nothing.
        QTest::mouseClick(dialog->Extras.CheckVt220Keys, Qt::LeftButton, {}, QPoint(4, 4));
        // OK is found by its role, so the lookup does not depend on the button's text.
        auto* buttons = dialog->findChild<QDialogButtonBox*>();
        QPushButton* ok = nullptr;
        for (QAbstractButton* b : buttons->buttons())
            if (buttons->buttonRole(b) == QDialogButtonBox::AcceptRole)
                ok = qobject_cast<QPushButton*>(b);
        ASSERT_NE(ok, nullptr);
        QTest::mouseClick(ok, Qt::LeftButton);
    });
    f.ActionSetProperty->trigger();
    EXPECT_EQ(f.Extras.EnterSends, TSendLineEnd::CRLF);
    EXPECT_FALSE(f.Extras.Vt220Keys);
    // The dialog had the activation and the focus; both must be back on the screen before keys are
    // typed again.
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    screen.setFocus();
    ASSERT_TRUE(WaitUntil([&] { return screen.hasFocus(); }));
    for (Qt::Key key : {Qt::Key_Home, Qt::Key_PageDown, Qt::Key_F5})
        QTest::keyClick(&screen, key);
    QTest::keyClick(&screen, Qt::Key_Delete);
    QTest::keyClicks(&screen, "ok");
    QTest::keyClick(&screen, Qt::Key_Return);
    // One capture covers all the keys since the dialog, so anything Home, PageDown or F5 sent
    // would stand before the 7f. Expected is 7f 6f 6b 0d 0a. The \x7f escape ends at the "o" only
    // because that is no hex digit.
    EXPECT_EQ(Hex(Wire(pty)), Hex("\x7fok\r\n")) << "the VT220 keys send nothing now; Delete keeps its 127";

    // The choices survive in their own section; the classic keys are untouched.
    w.close();
    virelo::TIniGT ini(home.FilePath("config/Virelo/Quessa/BRISEL.INI").toStdString(), virelo::TIniGTDefaultDir::ddNone);
    // The default of -1 tells a missing key from a stored 0, which is the value expected for
    // KEYS-VT220.
    EXPECT_EQ(ini.ReadInt("Extras", "SEND-ENTER", -1), 2);
    EXPECT_EQ(ini.ReadInt("Extras", "KEYS-VT220", -1), 0);
    EXPECT_EQ(ini.ReadInt("DEFAULT", "COM-PORT", -1), 51);
    EXPECT_EQ(ini.ReadInt("DEFAULT", "SEND-ENTER", -1), -1) << "nothing new in the profile's section";
}

// Keyboard only: Alt+Return opens the properties and Enter closes them with OK.
TEST_F(LineKeys, AltReturnThenEnterAcceptsTheProperties)
{
    PtyPort pty(52);
    TMainWindow& w = Show({"-CCOM52"});
    QString focused;
    bool accepted = false;
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(WaitUntil([] { return QApplication::activeModalWidget() != nullptr; }));
        auto* dialog = qobject_cast<TForm2*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        // The guard below can also close the dialog, but by reject, so only this signal shows that
        // Enter chose OK.
        QObject::connect(
            dialog, &QDialog::accepted, dialog, [&] { accepted = true; }, Qt::SingleShotConnection);
        ASSERT_TRUE(WaitUntil([&] { return dialog->focusWidget() != nullptr; }));
        // If the focus is on something other than a button, the text stays empty and the check
        // after the key click fails.
        if (auto* b = qobject_cast<QAbstractButton*>(dialog->focusWidget()))
            focused = b->text();
        // A colour picker opened by Enter would be the next modal widget: close it.
        QTimer::singleShot(300, [dialog] {
            if (QWidget* other = QApplication::activeModalWidget(); other && other != dialog)
                qobject_cast<QDialog*>(other)->reject();
            // If Enter did not close the dialog, this does, so that the key click that opened it
            // can return. The pointer is used 300 ms later, so the dialog object must outlive its
            // closing.
            if (dialog->isVisible())
                dialog->reject();
        });
        QTest::keyClick(dialog->focusWidget(), Qt::Key_Return);
    });
    QTest::keyClick(&w.Screen(), Qt::Key_Return, Qt::AltModifier);
    EXPECT_EQ(focused, QStringLiteral("&OK"));
    EXPECT_TRUE(accepted);
    QTest::qWait(400); // the picker's guard has run
}

TEST_F(LineKeys, TheMonitorToolbarSendsABreakTellsWhyAPtyTakesNoDtrAndLightsTheLamps)
{
    PtyPort pty(52);
    TMainWindow& w = Show({"-CCOM52"});
    TForm1& f = w.Form();
    auto* bar = w.findChild<QToolBar*>("ToolBarMonitor");
    ASSERT_NE(bar, nullptr);
    bar->show();
    QApplication::processEvents();
    const QList<TLineLamp*> lamps = bar->findChildren<TLineLamp*>();
    ASSERT_EQ(lamps.size(), 4);
    QStringList names;
    for (TLineLamp* lamp : lamps) {
        names << lamp->objectName();
        EXPECT_EQ(lamp->CurrentState(), TLineLamp::State::Unknown) << "closed: nothing shown";
    }
    // The order matters as well as the names: the checks below take lamps[0] as CTS and lamps[3]
    // as DCD.
    EXPECT_EQ(names, QStringList({"LampCTS", "LampDSR", "LampRI", "LampDCD"}));
    QWidget* breakButton = bar->widgetForAction(f.ActionSendBreak);
    QWidget* dtrButton = bar->widgetForAction(f.ActionDtr);
    ASSERT_TRUE(breakButton && dtrButton);
    EXPECT_FALSE(breakButton->isEnabled());
    // The Comm menu carries the same commands.
    const QList<QAction*> comm = w.findChild<QMenu*>("MenuComm")->actions();
    for (QAction* a : {f.ActionDtr, f.ActionRts, f.ActionSendBreak})
        EXPECT_TRUE(comm.contains(a)) << a->text().toStdString();

    f.ActionConnect->trigger();
    ASSERT_TRUE(f.Comm1().Connected());
    ASSERT_TRUE(breakButton->isEnabled());
    bool finished = false, ok = false;
    QObject::connect(&f.ModemLines(), &TModemLines::BreakFinished, [&](bool good, const QString&) {
        finished = true;
        ok = good;
    });
    QTest::mouseClick(breakButton, Qt::LeftButton);
    // The break ends some time after the click, so its result is taken from the signal.
    ASSERT_TRUE(WaitUntil([&] { return finished; }));
    EXPECT_TRUE(ok);
    EXPECT_TRUE(Wire(pty).isEmpty()) << "a break is no byte";

    // A pty keeps no modem lines: the click is refused where the user looks.
    if (!f.Comm1().Port().modemLines()) {
        ASSERT_TRUE(f.ActionDtr->isChecked());
        QTest::mouseClick(dtrButton, Qt::LeftButton);
        // The click would have toggled the action off; after the refusal it must be checked again.
        EXPECT_TRUE(f.ActionDtr->isChecked());
        EXPECT_TRUE(w.MessageField()->text().startsWith("COM52: DTR: cannot set modem line"))
            << w.MessageField()->text().toStdString();
        for (TLineLamp* lamp : lamps)
            EXPECT_EQ(lamp->CurrentState(), TLineLamp::State::Unknown) << "open, but the lines are not known";
    }
    // Lines a real adapter would report (this machine has none): the lamps follow them.
    f.ModemLines().SetLineSource([] { return std::optional(virelo::ModemLines{.cts = true, .dcd = true}); });
    // Only the first lamp is waited for, so all four must change in the same pass. Lines not named
    // in the source count as low, not unknown: DSR and RI go Low while CTS and DCD go High.
    ASSERT_TRUE(WaitUntil([&] { return lamps[0]->CurrentState() == TLineLamp::State::High; }));
    EXPECT_EQ(lamps[1]->CurrentState(), TLineLamp::State::Low);
    EXPECT_EQ(lamps[2]->CurrentState(), TLineLamp::State::Low);
    EXPECT_EQ(lamps[3]->CurrentState(), TLineLamp::State::High);
    EXPECT_FALSE(f.ActionDtr->isChecked()) << "the toggle shows the line as reported";

    f.ActionDisconnect->trigger();
    ASSERT_TRUE(WaitUntil([&] { return !f.Comm1().Connected(); }));
    // The source set above still reports CTS and DCD as high, so this shows that a closed port
    // overrides whatever the source says.
    for (TLineLamp* lamp : lamps)
        EXPECT_EQ(lamp->CurrentState(), TLineLamp::State::Unknown) << "closed again";
    EXPECT_FALSE(breakButton->isEnabled());
}

} // namespace
} // namespace brisel::test
