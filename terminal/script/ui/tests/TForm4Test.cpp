// The reset-wait window shows what its logic decides, and CANCEL closes it.
#include <gtest/gtest.h>

#include <QMainWindow>
#include <QTest>

#include "script/ui/TForm4.h"
#include "transfer-front/tests/TransferTestPort.h"

namespace brisel::test {
namespace {

class TClosedPort : public TTransferPort {
public:
    // Reports open until a test clears `open`, so the logic under test treats the line as usable
    // and its writes succeed.
    bool IsOpen() const override { return open; }
    bool Write(const uint8_t*, size_t size) override
    {
        written += size;
        return true;
    }
    // Adding the bool counts just the calls that ask for an output purge; an input-only purge
    // leaves the count as it was.
    void Purge(bool, bool output) override { purgedOutput += output; }
    size_t OutputQueued() override { return 0; }
    bool open = true;
    size_t written = 0;
    int purgedOutput = 0;
};

TEST(TForm4Window, ShowsTheCountDownDisablesTheMainWindowAndCancelCloses)
{
    TClosedPort port;
    QMainWindow main;
    main.resize(640, 480);
    main.show();
    TResetWait logic(port, QtScriptClock());
    TForm4 form(logic, &main);
    int closed = 0;
    logic.OnClosed = [&] { ++closed; };
    logic.TimeOutTime = 3000;
    logic.sendstr = " ";
    logic.Show();
    // ASSERT rather than EXPECT, because the checks below mean nothing when the window never
    // appears.
    ASSERT_TRUE(WaitUntil([&] { return form.isVisible(); }));
    EXPECT_EQ(form.windowTitle(), "Please reset the target...");
    EXPECT_EQ(form.Label1->text(), "Timeout: 3 [s]");
    // The same 3000 set above shows as 3 in the label's seconds but undivided as the bar's
    // maximum.
    EXPECT_EQ(form.ProgressBar1->maximum(), 3000);
    EXPECT_FALSE(main.isEnabled());
    EXPECT_TRUE(form.frameGeometry().intersects(main.frameGeometry()));
    const QString png = QString::fromStdString(testing::TempDir()) + "/tform4.png";
    EXPECT_TRUE(form.grab().save(png));

    // One click has to undo the whole show: window hidden, logic no longer visible, main window
    // enabled again, OnClosed called once and output purged once.
    QTest::mouseClick(form.ButtonCancel, Qt::LeftButton);
    EXPECT_FALSE(form.isVisible());
    EXPECT_FALSE(logic.Visible());
    EXPECT_TRUE(main.isEnabled());
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(port.purgedOutput, 1);
}

} // namespace
} // namespace brisel::test
