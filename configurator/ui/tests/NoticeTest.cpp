// What the user must be able to see in the window: stale values, a refused write, the model menu,
// the communication lamp, and hints for texts cut short. Driven through the real widgets.
#include "ui/ElidedTips.h"
#include "WindowFixture.h"
#include "ui/GridView.h"
#include "ui/Lamp.h"
#include "ui/MainWindow.h"

#include "catalogue/ModelTable.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFile>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QToolTip>
#include <QTreeWidget>

#include <set>

namespace tarvik::testing {
namespace {

// Each test builds the form with create(), puts a TMainWindow over it and, where a device matters,
// opens the port on a simulated servo that `control` commands then silence, unplug or set to
// refuse writes. The checks read what the widgets show (cell colours, status message, lamps,
// menus, tool tips) and compare it with the form's own state. Screen updates may come an
// event-loop turn after the form changes, so processEvents or waitUntil stands between an action
// and its check. Tests that run several cases drop the form at the end of a pass, so the next
// create() starts anew.
class Notice : public Session {
protected:
    static TLamp* lamp(TMainWindow& w, const QString& caption)
    {
        // The caption is the key: "3" finds the alarm indicator of that number, an empty string
        // the lamp without a text, which is the communication lamp. The first match wins, and
        // nullptr means that no lamp has this caption.
        for (TLamp* l : w.findChildren<TLamp*>())
            if (l->text() == caption)
                return l;
        return nullptr;
    }
    static QLabel* statusMessage(TMainWindow& w) { return w.findChild<QLabel*>("StatusMessage"); }
    // The value cell of an address as the view draws it.
    QModelIndex valueCell(int address) const { return form->Grid().index(rowOf(address) - 1, 2); }
    // Opens the value cell's editor with F2, types `text` and presses Enter.
    void typeInto(TGridView* grid, int address, const QString& text)
    {
        // A failed ASSERT leaves only this helper, and the test runs on, so callers wait for the
        // effect of the typing rather than rely on the return.
        const QModelIndex cell = valueCell(address);
        ASSERT_TRUE(cell.isValid()) << address;
        grid->scrollTo(cell);
        grid->setFocus();
        grid->setCurrentIndex(cell);
        QTest::keyClick(grid, Qt::Key_F2);
        // The editor exists only while the cell is edited, so it is found through the keyboard
        // focus. That needs an active window; a focus still on the grid, or outside it, means that
        // F2 opened nothing.
        QWidget* editor = QApplication::focusWidget();
        ASSERT_TRUE(editor && editor != grid && grid->isAncestorOf(editor)) << "no editor opened on " << address;
        // With everything selected, the typed text replaces the old value instead of being added
        // to it.
        QTest::keySequence(editor, QKeySequence::SelectAll);
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
    }
    // Shows the hint of the item under `at` (viewport coordinates); the hint's text or empty.
    static QString hintAt(QAbstractItemView* view, QPoint at)
    {
        // A tool tip hides with a delay. Without the wait, the hint of an earlier call could still
        // be visible and be taken for the answer to this one.
        QToolTip::hideText();
        EXPECT_TRUE(waitUntil([] { return !QToolTip::isVisible(); }, 5000));
        // Sending the event straight to the viewport spares the hover delay. The view looks up the
        // item from the viewport position; the global position is where the hint appears.
        QHelpEvent help(QEvent::ToolTip, at, view->viewport()->mapToGlobal(at));
        QApplication::sendEvent(view->viewport(), &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    }
};

TEST_F(Notice, MonitoringThatEndsWithoutTheUserGreysTheValuesAndSaysSo)
{
    // Three ways to lose the device: it falls silent on a working port, the adapter goes without
    // the form being told, or it goes and the form is told. The first two must be discovered
    // through failing reads.
    const struct {
        const char* fault;
        bool noticed;     // the system reports the adapter gone, and the port closes
        const char* cure; // brings the device back; empty: the port is gone
    } cases[] = {{"silence 1:1", false, "revive 1:1"}, {"unplug", false, ""}, {"unplug", true, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fault) + (c.noticed ? ", noticed" : ""));
        ServoSim& s = sim({"AX-12:1:1:1000000"});
        TForm1& f = create();
        TMainWindow window(f);
        window.show();
        open(s, 1000000);
        f.TargetIdChanged(1);
        // noticed: the port closes long before 21 slow cycles could fail
        f.SetAutoUpdateDelayMenu(c.noticed ? 1000 : 1);
        QApplication::processEvents(); // the left panel enables on the open port
        QPushButton* autoUpdate = findButton(window, "&Auto Update");
        QTest::mouseClick(autoUpdate, Qt::LeftButton);
        // A time in the second status panel shows that monitoring has finished a cycle. Waiting
        // for it makes sure that good values are in the grid before the fault, or there would be
        // nothing to turn grey.
        ASSERT_TRUE(waitUntil([&] { return f.StatusPanel()[1].endsWith("ms") && autoUpdate->isChecked(); }));
        const QModelIndex goal = valueCell(30);
        EXPECT_NE(goal.data(Qt::ForegroundRole), QVariant(TGridModel::kStaleText)) << "current values in the usual colour";
        EXPECT_TRUE(statusMessage(window)->text().isEmpty());

        ASSERT_EQ(s.control(c.fault), "ok");
        if (c.noticed) {
            // The form learns of the missing adapter through this call. The wait that follows
            // makes sure it was the closing port that ended monitoring.
            f.DeviceChangeNotification();
            ASSERT_TRUE(waitUntil([&] { return !f.PortButtonDown(); }));
        }
        // Nobody clicks the button here: it must come up by itself once monitoring has given up.
        ASSERT_TRUE(waitUntil([&] { return !autoUpdate->isChecked(); }));
        QApplication::processEvents();
        EXPECT_EQ(goal.data(Qt::ForegroundRole), QVariant(TGridModel::kStaleText)) << "the last values are greyed";
        EXPECT_FALSE(goal.data(Qt::DisplayRole).toString().isEmpty()) << "and still shown";
        EXPECT_TRUE(statusMessage(window)->isVisible());
        EXPECT_TRUE(statusMessage(window)->text().startsWith("Auto Update: ")) << statusMessage(window)->text().toStdString();
        EXPECT_TRUE(statusMessage(window)->toolTip().contains("last good read"));

        // An empty cure ends the case here, because an unplugged adapter leaves no port to read
        // through.
        if (*c.cure) {
            // the next good read makes them current again
            ASSERT_EQ(s.control(c.cure), "ok");
            QTest::mouseClick(findButton(window, "&Read All"), Qt::LeftButton);
            ASSERT_TRUE(waitUntil([&] { return statusMessage(window)->text().isEmpty(); }));
            EXPECT_NE(goal.data(Qt::ForegroundRole), QVariant(TGridModel::kStaleText));
        }
        // The order matters: the window closes first, then the form goes, and the simulators go
        // last, so that no port is taken from under a form still using it.
        window.close();
        form.reset();
        sims.clear();
    }
}

TEST_F(Notice, ARefusedWriteStaysOnTheIndicatorsForAFewSecondsOfMonitoring)
{
    // In each row either `alarm` or `p2Error` is set and the other is null; the checks below
    // choose the protocol by testing `alarm`. The refusal is ordered from the simulator, not
    // provoked by the typed value.
    const struct {
        const char* device;
        int protocol, speed, address;
        const char* typed;
        const char* alarm;   // the protocol-1 indicator of the refusal, or none
        const char* p2Error; // the protocol-2 error text of the refusal, or none
    } cases[] = {
        {"AX-12:1:1:1000000", 1, 1000000, 30, "700", "3", nullptr},
        {"XM430-W350:2:1:57600", 2, 57600, 116, "2000", nullptr, "Data Range Error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.device);
        ServoSim& s = sim({c.device});
        // Written before create(), so that the form starts in the protocol of the simulated
        // device.
        writeSettings(QString("[SYS]\nPROTOCOL VERSION=%1\n").arg(c.protocol));
        TForm1& f = create();
        TMainWindow window(f);
        window.show();
        open(s, static_cast<uint32_t>(c.speed));
        f.TargetIdChanged(1);
        f.SetAutoUpdateDelayMenu(1);
        QApplication::processEvents(); // the left panel enables on the open port
        QTest::mouseClick(findButton(window, "&Auto Update"), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return f.StatusPanel()[1].endsWith("ms"); }));
        // The protocol-2 error label has no caption of its own and is known by the "-" it shows
        // while there is no error. It must therefore be found before the refusal changes its text.
        QLabel* p2Error = nullptr;
        for (QLabel* l : window.LeftPanel()->findChildren<QLabel*>())
            if (l->text() == "-")
                p2Error = l;
        ASSERT_NE(p2Error, nullptr);
        // Protocol 1 shows the refusal by turning the numbered lamp red, protocol 2 by writing the
        // error's name into the label.
        auto refusalShown = [&] {
            if (c.alarm)
                return lamp(window, c.alarm)->Colour() == colours::Red;
            return p2Error->text() == c.p2Error;
        };
        // Proves that the indicator is clear beforehand, so that the wait below can be met only by
        // the refusal.
        EXPECT_FALSE(refusalShown());

        // The argument is protocol and ID: "refuse 1:1" for the AX-12, "refuse 2:1" for the
        // XM430-W350.
        ASSERT_EQ(s.control(QString("refuse %1:1").arg(c.protocol)), "ok");
        typeInto(window.Grid(), c.address, c.typed);
        ASSERT_TRUE(waitUntil([&] { return refusalShown(); }));
        EXPECT_EQ(statusMessage(window)->text(), QString("Write to %1 refused").arg(c.address));
        EXPECT_TRUE(statusMessage(window)->toolTip().contains(c.alarm ? "Range" : c.p2Error))
            << statusMessage(window)->toolTip().toStdString();

        // several monitoring cycles later it is still there
        int cycles = 0;
        double seen = f.MonitoringCycle();
        // Changed is also emitted for other reasons, so a cycle counts only when MonitoringCycle
        // has a new value. Two cycles with the same value count as one: the count may come out
        // low, never high.
        QMetaObject::Connection counting = QObject::connect(&f, &TForm1::Changed, [&] {
            if (f.MonitoringCycle() != seen) {
                seen = f.MonitoringCycle();
                ++cycles;
            }
        });
        ASSERT_TRUE(waitUntil([&] { return cycles >= 3; }));
        QApplication::processEvents();
        EXPECT_TRUE(refusalShown()) << "overwritten by monitoring after " << cycles << " cycles";
        EXPECT_FALSE(statusMessage(window)->text().isEmpty());
        EXPECT_NE(lamp(window, QString())->Colour(), colours::Red) << "the lamp follows the traffic, which goes well";

        // and then it goes
        ASSERT_TRUE(waitUntil([&] { return !refusalShown(); }));
        EXPECT_TRUE(statusMessage(window)->text().isEmpty());
        // The lambda holds references to `cycles` and `seen`, which end with this pass, while the
        // form lives on until the reset below and could still emit Changed.
        QObject::disconnect(counting);
        window.close();
        form.reset();
        sims.clear();
    }
}

// The file's name is made up when it is saved: the status bar tells where it went, as news rather
// than a fault, until a fault or the next read takes its place.
TEST_F(Notice, SaveToFileSaysWhereTheFileWentUntilTheNextReadOrFault)
{
    ServoSim& s = sim({"AX-12:1:1:1000000"});
    TForm1& f = create();
    TMainWindow window(f);
    window.show();
    open(s, 1000000);
    f.TargetIdChanged(1);
    QApplication::processEvents(); // the left panel enables on the open port
    QLabel* message = statusMessage(window);
    // The reference for telling news from a fault: news keeps the window's text colour, a fault
    // has another.
    const QColor normal = window.palette().color(QPalette::WindowText);
    auto saveFromTheGridMenu = [&] {
        QWidget* viewport = window.Grid()->viewport();
        const QPoint at = viewport->rect().center();
        QContextMenuEvent rightClick(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
        QApplication::sendEvent(viewport, &rightClick);
        ASSERT_TRUE(waitUntil([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr; }));
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QAction* item = nullptr;
        for (QAction* a : menu->actions())
            if (a->text() == "Save To File")
                item = a;
        ASSERT_NE(item, nullptr);
        // The click lands in the middle of the entry's rectangle, so the menu itself picks the
        // action and closes as it would for a user.
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
        ASSERT_TRUE(waitUntil([&] { return message->text().startsWith("Saved to "); })) << message->text().toStdString();
        // Both must be over before the next step: a menu still open would take the clicks and keys
        // meant for the window, and a running sequence could still change the message.
        ASSERT_TRUE(waitUntil([&] { return !f.SequencePending() && !QApplication::activePopupWidget(); }));
    };

    saveFromTheGridMenu();
    const QString path = message->toolTip();
    EXPECT_EQ(f.StatusMessage(), "Saved to " + path);
    EXPECT_TRUE(path.startsWith(root.path() + "/desktop/tarviklog/")) << path.toStdString();
    EXPECT_EQ(message->palette().color(QPalette::WindowText), normal) << "news, not a fault";
    QFile csv(path);
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly)) << path.toStdString();
    // The file ends its lines with CR LF. Skipping empty parts drops the piece after the last line
    // end, so the size is the number of lines written.
    const QStringList lines = QString::fromUtf8(csv.readAll()).split("\r\n", Qt::SkipEmptyParts);
    EXPECT_EQ(lines.size(), f.Grid().RowCount());
    // No minus one here, unlike in valueCell: the file has a heading line too, so rowOf is the
    // line's index as it stands.
    EXPECT_EQ(lines.value(rowOf(3)), "3,ID,1");

    QTest::mouseClick(findButton(window, "&Read All"), Qt::LeftButton);
    // Checked without waiting: the form drops the message within the click, not when the read
    // ends. The label follows later, hence the wait below.
    EXPECT_TRUE(f.StatusMessage().isEmpty()) << "gone as the read starts: " << f.StatusMessage().toStdString();
    ASSERT_TRUE(waitUntil([&] { return message->text().isEmpty() && message->toolTip().isEmpty(); }));

    // a refusal replaces it in red, and it does not come back when the refusal ends
    ASSERT_TRUE(waitUntil([&] { return !f.SequencePending(); }));
    saveFromTheGridMenu();
    ASSERT_EQ(s.control("refuse 1:1"), "ok");
    window.activateWindow(); // the closed menu leaves no window active here
    ASSERT_TRUE(waitUntil([&] { return window.isActiveWindow(); }));
    typeInto(window.Grid(), 30, "700");
    ASSERT_TRUE(waitUntil([&] { return message->text() == "Write to 30 refused"; })) << message->text().toStdString();
    EXPECT_NE(message->palette().color(QPalette::WindowText), normal);
    // The form takes the refusal back after a while. Its message must then be empty, not the
    // "Saved to" text that stood there before.
    ASSERT_TRUE(waitUntil([&] { return f.StatusMessage().isEmpty(); }, 15000)) << f.StatusMessage().toStdString();
    QApplication::processEvents();
    EXPECT_TRUE(message->text().isEmpty());
}

TEST_F(Notice, ModelMenuListsEachNameOnceGroupedByFamily)
{
    const struct {
        int protocol;
        const char* family; // where `name` is found
        const char* name;
    } cases[] = {{1, "Sensors", "AX-S1"}, {2, "PRO+", "H54P-200-S500-RA"}, {2, "X", "XM430-W350"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeSettings(QString("[SYS]\nPROTOCOL VERSION=%1\n").arg(c.protocol));
        TForm1& f = create();
        TMainWindow window(f);
        QMenu* menu = window.ModelMenu();
        const int screenHeight = QGuiApplication::primaryScreen()->availableGeometry().height();
        EXPECT_LT(menu->sizeHint().height(), screenHeight);

        // A multiset keeps duplicates: a name listed both at the top and in a family would count
        // twice and fail the comparison with the set of table names.
        std::multiset<QString> listed;
        QAction* wanted = nullptr;
        for (QAction* a : menu->actions()) {
            // An entry without a submenu counts as a model name itself; one with a submenu is a
            // family, and only its items count.
            if (!a->menu()) {
                listed.insert(a->text());
                continue;
            }
            EXPECT_LT(a->menu()->sizeHint().height(), screenHeight) << a->text().toStdString();
            for (QAction* item : a->menu()->actions()) {
                listed.insert(item->text());
                // The name alone is not enough: it must also stand under the expected family, or
                // `wanted` stays null and the test fails below.
                if (a->text() == c.family && item->text() == c.name)
                    wanted = item;
            }
        }
        // The set folds table rows that share a name into one, which is what the menu has to do as
        // well.
        std::set<QString> names;
        for (const TDXDeviceInfo& row : DXDeviceInfoTable())
            if (row.protocol == c.protocol)
                names.insert(QString::fromStdString(row.name));
        EXPECT_EQ(listed, std::multiset<QString>(names.begin(), names.end())) << "every name of the protocol, once";
        ASSERT_NE(wanted, nullptr);
        wanted->trigger();
        EXPECT_EQ(f.CurrentDevice.DeviceInfo.name, c.name);
        form.reset();
    }
}

TEST_F(Notice, TheLampShowsAClosedPortUntilOneOpens)
{
    ServoSim& s = sim({"AX-12:1:1:57143"});
    TForm1& f = create();
    TMainWindow window(f);
    window.show();
    QApplication::processEvents();
    // Green stands for a closed port and Lime for good communication, so the two greens must not
    // be mixed up in the checks below.
    TLamp* comm = lamp(window, QString());
    ASSERT_NE(comm, nullptr);
    EXPECT_EQ(comm->Colour(), colours::Green) << "no port open yet";
    open(s, 57143);
    QApplication::processEvents();
    EXPECT_EQ(comm->Colour(), colours::Lime);
    // switching the protocol closes the port
    f.ProtocolMenuClicked(2);
    QApplication::processEvents();
    EXPECT_EQ(comm->Colour(), colours::Green);
}

TEST_F(Notice, TextsCutShortShowTheirWholeTextAsAHint)
{
    TForm1& f = create();
    TMainWindow window(f);
    window.show();
    TGridView* grid = window.Grid();

    // the first caption of any model that its column cuts short, and one that fits
    const QFontMetrics metrics(grid->font());
    QString model;
    int cut = -1;
    // Choosing a model fills the grid with its captions. The loop stops at the first one with a
    // caption too long, which leaves that model in the grid for the checks below.
    for (const QString& name : f.ModelMenu()) {
        f.ModelMenuChosen(name);
        // The 10 pixels allow for the cell's margins: in a column 200 wide, a caption of 191
        // counts as cut and one of 190 does not.
        for (int r = 0; r < grid->model()->rowCount() && cut < 0; ++r)
            if (metrics.horizontalAdvance(grid->model()->index(r, 1).data().toString()) > grid->columnWidth(1) - 10)
                cut = r;
        if (cut >= 0) {
            model = name;
            break;
        }
    }
    ASSERT_GE(cut, 0) << "no caption is near its column's width";
    QApplication::processEvents();
    for (int r : {cut, 2}) {
        const QModelIndex caption = grid->model()->index(r, 1);
        grid->scrollTo(caption);
        // Lets the scrolling take effect before visualRect is asked where the cell now lies.
        QApplication::processEvents();
        const bool fits = TElidedTips::Fits(grid, caption);
        // Sets Fits against the width measured above, so the hint check below does not rest on
        // Fits alone.
        EXPECT_EQ(fits, r != cut) << model.toStdString() << ": " << caption.data().toString().toStdString();
        EXPECT_EQ(hintAt(grid, grid->visualRect(caption).center()), fits ? QString() : caption.data().toString());
    }

    // the device list: a long model name runs past the list's edge
    QString longest;
    // Longest by number of characters, not by pixels; the check that the header is wider than the
    // viewport shows that it is enough.
    for (const TDXDeviceInfo& row : DXDeviceInfoTable())
        if (QString::fromStdString(row.name).size() > longest.size())
            longest = QString::fromStdString(row.name);
    f.ShowDeviceList({{"1", "AX-12", "1000000"}, {"200", longest, "4500000"}});
    emit f.DeviceListChanged();
    QApplication::processEvents();
    QTreeWidget* list = window.DeviceList();
    ASSERT_GT(list->header()->length(), list->viewport()->width()) << "the list scrolls sideways";
    int hinted = 0;
    for (int column = 0; column < 3; ++column) {
        const QModelIndex cell = list->model()->index(1, column);
        // Only the visible part of the cell can be pointed at. With a viewport 200 wide, a cell
        // from 150 to 260 is probed at about 175; a column wholly outside gives an empty rectangle
        // and is skipped.
        const QRect shown = list->visualRect(cell) & list->viewport()->rect();
        if (shown.isEmpty())
            continue;
        const bool fits = TElidedTips::Fits(list, cell);
        EXPECT_EQ(hintAt(list, shown.center()), fits ? QString() : cell.data().toString()) << column;
        hinted += !fits;
    }
    // Without this, the loop would also pass if every visible cell fitted and no hint was ever
    // asked for.
    EXPECT_GT(hinted, 0) << "a cell the list's edge cuts";
}

} // namespace
} // namespace tarvik::testing
