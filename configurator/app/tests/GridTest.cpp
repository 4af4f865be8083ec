// The control-table grid: layout, Read All, the edit gate, editors and commits against servo-sim.
#include "Fixture.h"

#include "catalogue/ModelTable.h"

namespace tarvik::testing {
namespace {

// Adds an edit helper to the Session fixture, so the tests below commit a value by the same path a
// user takes: edit gate, open editor, commit.
class Grid : public Session {
protected:
    // Opens the editor of an address's value cell and commits `text`.
    void edit(int address, const QString& text)
    {
        const int row = rowOf(address);
        // Row 0 is the header and rowOf gives -1 for an address the grid does not show, so a
        // usable row is above 0. A failed ASSERT leaves just this helper; the calling test goes on
        // to its next line.
        ASSERT_GT(row, 0) << address;
        ASSERT_TRUE(form->CanEditCell(2, row)) << address;
        // The open editor holds the bus, so a successful BeginEdit has to be followed by EndEdit
        // before other traffic can run.
        ASSERT_TRUE(form->BeginEdit(row).has_value());
        form->EndEdit(text);
    }
    uint64_t device(ServoSim& s, const QString& dev, int address)
    {
        const QString answer = s.control(QString("get %1 %2").arg(dev).arg(address));
        return answer.section(' ', 1, 1).toULongLong();
    }
};

TEST_F(Grid, LayoutSkipsNonsenseAddressesAndMergesItems)
{
    TForm1& f = create();
    f.ModelMenuChosen("AX-12");
    EXPECT_EQ(f.Grid().Cell(0, 0), "NO");
    EXPECT_EQ(f.Grid().Cell(1, 0), "Item");
    EXPECT_EQ(f.Grid().Cell(2, 0), "Value");
    ASSERT_EQ(f.CurrentDevice.DeviceInfo.name, "AX-12");
    const auto& items = f.CurrentDevice.Items;
    size_t nonsense = 0;
    // An item's index in Items is its address, so the count this loop ends with is the first
    // unused address itself.
    while (nonsense < items.size() && !items[nonsense].nonsense)
        ++nonsense;
    ASSERT_LT(nonsense, items.size()) << "the AX map has unused addresses";
    // The checks below look at the item before the gap, which needs at least one used address in
    // front of it.
    ASSERT_GT(nonsense, 0u);
    EXPECT_EQ(items[nonsense].realrow, -1);
    EXPECT_EQ(rowOf(static_cast<int>(nonsense)), -1);
    size_t next = nonsense + 1;
    // Steps over a gap of any length and relies on a used address following it.
    while (items[next].nonsense)
        ++next;
    // Rows close up over the gap while column 0 goes on showing real addresses. If address 10
    // alone were unused, the row under address 9 would read 11.
    EXPECT_EQ(f.Grid().Cell(0, items[nonsense - 1].realrow + 1).toInt(), static_cast<int>(next));
    EXPECT_EQ(items[next].realrow, items[nonsense - 1].realrow + 1);
    // The grid's rows are the session's: the shared catalogue keeps none.
    EXPECT_EQ(f.CurrentDevice.DeviceInfo.MemMapInfo[nonsense - 1].realrow, 0);
    // the model number spans rows 1 and 2; a click on row 2 edits the item of row 1
    EXPECT_EQ(f.Grid().Span(1), 2);
    EXPECT_EQ(f.Grid().MergeLeader(2), 1);
    EXPECT_EQ(f.GridRowAtClick(2), 1);
    // A click on the header is taken as one on the first item row, so the caller does not get row
    // 0 back.
    EXPECT_EQ(f.GridRowAtClick(0), 1);
    // The merge concerns the value cell; row 2 keeps the caption of its own address.
    EXPECT_EQ(f.Grid().Cell(1, 2), QString::fromStdString(items[1].Caption));
    EXPECT_TRUE(f.ModelMenu().contains("AX-12"));
}

TEST_F(Grid, ReadAllShowsTheDecodedTableAndKeepsAChosenModel)
{
    // A device is described as model:protocol:ID:speed, here an XM430-W350 on protocol 2 with ID 1
    // at 57600 bps. The simulator's control commands then name it by protocol and ID, as 2:1.
    ServoSim& s = sim({"XM430-W350:2:1:57600"});
    writeSettings("[SYS]\nPROTOCOL VERSION=2\n");
    TForm1& f = create();
    open(s, 57600);
    f.TargetIdChanged(1);
    f.ActionReadAllExecute();
    // The test chose no model, so the name can only come from what the device answered.
    EXPECT_EQ(f.CurrentDevice.DeviceInfo.name, "XM430-W350") << f.P2ErrorText().toStdString() << " " << f.CommLedHint().toStdString() << " model " << f.CurrentDevice.CtrlTable.u16(0);
    EXPECT_EQ(f.Grid().Cell(2, rowOf(11)), "3 (Position)");
    EXPECT_EQ(f.Grid().Cell(2, rowOf(7)), "1");
    // With DoEdit set, the edit gate no longer asks whether an unread table should be edited.
    EXPECT_TRUE(f.DoEdit);
    ASSERT_EQ(f.DeviceList().size(), 1u);
    EXPECT_EQ(f.DeviceList()[0], (TDeviceListRow{"1", "XM430-W350", "57600"}));
    EXPECT_EQ(f.CommLedColour(), colours::Lime);
}

// Each case runs edit, commit and a new Read All, then compares the raw bytes. The beep count
// tells a clamped value from one taken as typed.
TEST_F(Grid, EveryEditorKindWritesTheRightBytes)
{
    ServoSim& s = sim({"AX-12:1:1:1000000", "Morvane:1:200:1000000"});
    TForm1& f = create();
    open(s, 1000000);
    f.TargetIdChanged(1);
    f.ActionReadAllExecute();
    ASSERT_EQ(f.CurrentDevice.DeviceInfo.name, "AX-12");
    // what the device holds, read afresh
    auto deviceValue = [&](int address, int width) {
        f.ActionReadAllExecute();
        uint64_t v = 0;
        // Starts at the highest address because the low byte is stored first. For address 30 with
        // bytes 0x00 and 0x02, k=1 gives 0x02 and k=0 shifts it to 0x0200, which is 512.
        for (int k = width - 1; k >= 0; --k)
            v = v << 8 | f.CurrentDevice.CtrlTable.Byte[static_cast<size_t>(address + k)];
        return v;
    };
    struct Case {
        int address;
        const char* typed;
        int width;
        // The raw register, so a negative entry appears with its sign bit: -5 is 0x0400 | 5 =
        // 0x0405, and -1023 is 0x0400 | 0x03FF = 0x07FF.
        uint64_t stored;
        int beeps;
    } cases[] = {
        {30, "512", 2, 512, 0},      // spin, 2 bytes
        {30, "5000", 2, 1023, 1},    // clamped into 0..1023 with a beep
        {32, "-5", 2, 0x0405, 0},    // sign and magnitude
        {32, "-2000", 2, 0x07FF, 1}, // clamped to -1023
        {25, "1 (On)", 1, 1, 0},     // drop-down entry
        {25, "0", 1, 0, 0},
        {5, "34", 1, 34, 0},
    };
    for (const Case& c : cases) {
        platform.sounds.clear();
        edit(c.address, c.typed);
        // Counted before deviceValue runs another Read All, so a sound made by that read cannot be
        // mistaken for one of the edit.
        EXPECT_EQ(platform.count(TSound::Beep), c.beeps) << c.typed;
        EXPECT_EQ(deviceValue(c.address, c.width), c.stored) << c.address << " " << c.typed;
    }
    // The last cases for these addresses left 0 at 25 and the clamped -1023 at 32.
    EXPECT_EQ(f.Grid().Cell(2, rowOf(25)).toStdString(), "0 (off)");
    EXPECT_TRUE(f.Grid().Cell(2, rowOf(32)).startsWith("-1023 ")) << f.Grid().Cell(2, rowOf(32)).toStdString();

    // text that is no number: a beep, the stored value again without its suffix, nothing sent
    platform.sounds.clear();
    edit(5, "abc");
    EXPECT_EQ(platform.count(TSound::Beep), 1);
    // 34 is what the last case of the table stored here.
    EXPECT_EQ(f.Grid().Cell(2, rowOf(5)), "34");
    EXPECT_EQ(deviceValue(5, 1), 34u);

    // a board's 2-byte hex item
    f.TargetIdChanged(200);
    f.ActionReadAllExecute();
    ASSERT_EQ(f.CurrentDevice.DeviceInfo.name, "Morvane");
    // Looked up after the read, since rows belong to the model on display and the AX-12's would
    // not fit.
    const int out = rowOf(52);
    ASSERT_GT(out, 0);
    ASSERT_TRUE(f.CanEditCell(2, out));
    const auto editor = f.BeginEdit(out);
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->kind, TEditorKind::Text);
    // Two characters for "0x" and two digits for each of the 2 bytes: 2 + 2 * 2 = 6.
    EXPECT_EQ(editor->maxLength, 6);
    f.EndEdit(QString("0x1ff"));
    EXPECT_EQ(deviceValue(52, 2), 0x01FFu);
    // The short lower-case entry comes back in upper case and padded to the item's full width.
    EXPECT_EQ(f.Grid().Cell(2, out), "0x01FF");
}

TEST_F(Grid, EditorStartsWithTheNumberAndHoldsTheBusLock)
{
    ServoSim& s = sim({"AX-12:1:1:1000000"});
    TForm1& f = create();
    open(s, 1000000);
    f.TargetIdChanged(1);
    f.ActionReadAllExecute();
    const int goal = rowOf(30);
    ASSERT_TRUE(f.CanEditCell(2, goal));
    auto editor = f.BeginEdit(goal);
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->kind, TEditorKind::Spin);
    EXPECT_EQ(editor->max, 1023);
    // The cell may show a suffix after the number, as in "512 (...)", but the editor must start
    // with the bare number.
    EXPECT_FALSE(editor->text.contains(' ')) << editor->text.toStdString();
    EXPECT_TRUE(f.EditorOpen());
    // Ending with no text closes the editor without a value to commit, and TargetAdr returns to
    // -1.
    f.EndEdit(std::nullopt);
    EXPECT_FALSE(f.EditorOpen());
    EXPECT_EQ(f.TargetAdr(), -1);
    // a ROM item is never edited
    EXPECT_FALSE(f.CanEditCell(2, rowOf(0)));
    EXPECT_FALSE(f.CanEditCell(1, goal));
}

TEST_F(Grid, DisplayPassRedrawsWhatUnchangedBytesDoNotTell)
{
    // A pass skips the rows whose bytes are unchanged; a cell another path wrote, or an item whose
    // decoding rule changed (as the control mode changes a goal's), is still drawn anew.
    TForm1& f = create();
    f.ModelMenuChosen("AX-12");
    auto& image = f.CurrentDevice.CtrlTable.Byte;
    const int length = f.CurrentDevice.DeviceInfo.MemMapInfoLength;
    // Written straight into the table image, so no device is needed: 0x00 and 0x02 make 0x0200, or
    // 512.
    image[30] = 0x00;
    image[31] = 0x02;
    f.ShowRange(image.data(), 0, length, false, false);
    const int goal = rowOf(30);
    const QString shown = f.Grid().Cell(2, goal);
    ASSERT_TRUE(shown.startsWith("512 (")) << shown.toStdString();
    int writes = 0;
    // Connected after the first pass, so the count covers just the repeated pass.
    QObject::connect(&f.Grid(), &QAbstractItemModel::dataChanged, [&] { ++writes; });
    f.ShowRange(image.data(), 0, length, false, false);
    EXPECT_EQ(writes, 0) << "an unchanged table rewrites no cell";

    f.Grid().SetCell(2, goal, "512"); // what a refused edit shows
    f.ShowRange(image.data(), 0, length, false, false);
    EXPECT_EQ(f.Grid().Cell(2, goal), shown);

    TMemMapInfo& item = f.CurrentDevice.Items[30];
    const TEditStype rule = item.EditType;
    // The bytes stay the same and only the rule changes, so a pass that compared bytes alone would
    // leave "512 (" standing instead of 0x0200.
    item.EditType = edHex;
    f.ShowRange(image.data(), 0, length, false, false);
    EXPECT_TRUE(f.Grid().Cell(2, goal).startsWith("0x0200")) << f.Grid().Cell(2, goal).toStdString();
    item.EditType = rule;
    f.ShowRange(image.data(), 0, length, false, false);
    EXPECT_EQ(f.Grid().Cell(2, goal), shown);
}

TEST_F(Grid, UnreadTableAsksOncePerClick)
{
    ServoSim& s = sim({"AX-12:1:1:1000000"});
    TForm1& f = create();
    open(s, 1000000);
    f.ModelMenuChosen("AX-12");
    f.DoEdit = false;
    const int goal = rowOf(30);
    // Answers are used up in order, one for each message box.
    platform.answers = {TMsgResult::Cancel};
    EXPECT_FALSE(f.CanEditCell(2, goal));
    EXPECT_FALSE(f.CanEditCell(2, goal)) << "the same click asks no second time";
    ASSERT_EQ(platform.boxes.size(), 1u);
    EXPECT_EQ(platform.boxes[0].text, "It unread.\nWould you like to edit?");
    EXPECT_EQ(platform.boxes[0].title, "WARNING");
    // The condition is never true, so this is a plain 50 ms wait during which the timer can fire.
    waitUntil([] { return false; }, 50); // the 10 ms timer clears the refusal
    platform.answers = {TMsgResult::Ok};
    EXPECT_TRUE(f.CanEditCell(2, goal));
    // The new click asked again, and this time the answer let the edit through.
    EXPECT_EQ(platform.boxes.size(), 2u);
}

TEST_F(Grid, NewIdAndNewSpeedFollowTheDevice)
{
    ServoSim& s = sim({"AX-12:1:1:1000000"});
    TForm1& f = create();
    open(s, 1000000);
    f.TargetIdChanged(1);
    f.ActionReadAllExecute();
    // Address 3 holds the ID. The form has to move its target and the list row to 9, or it would
    // go on addressing a device that no longer answers.
    edit(3, "9");
    EXPECT_EQ(f.TargetID(), 9);
    ASSERT_FALSE(f.DeviceList().empty());
    EXPECT_EQ(f.DeviceList()[static_cast<size_t>(f.DeviceListIndex())], (TDeviceListRow{"9", "AX-12", "1000000"}));
    // "Fix Baudrate" keeps the line speed
    f.FixBaudrateClicked();
    edit(4, "3"); // 500000
    EXPECT_EQ(f.COMUserBaudrate(), 1000000u);
    // The second click switches the option off again, so the line speed may follow from here on.
    f.FixBaudrateClicked();
    edit(4, "1"); // back to 1000000 on the device: nothing answers at 1000000 now
    EXPECT_EQ(f.COMUserBaudrate(), 1000000u);
    // The device still runs at 500000, because the write before this went out at 1000000 and did
    // not reach it. The line has to be brought there by hand.
    f.SetSpeedText("500000");
    f.SpeedBoxExit();
    ASSERT_EQ(f.COMUserBaudrate(), 500000u);
    f.ActionReadAllExecute();
    edit(4, "1");
    EXPECT_EQ(f.COMUserBaudrate(), 1000000u) << "the line speed follows the device's new speed";
}

} // namespace
} // namespace tarvik::testing
