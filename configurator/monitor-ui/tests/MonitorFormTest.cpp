// The monitor window's buttons and filters on the configurator's own bus binding, servo-sim
// as the bus: real clicks and keys into the widgets.
#include "app/tests/Fixture.h"

#include "monitor-ui/MonitorForm.h"
#include "monitor/MonitorText.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTest>
#include <QTimer>

namespace tarvik::testing {
namespace {

using MonitorForms = Session;

// The rows the table shows, one column of them.
QStringList column(QTableView* table, TMonitorColumn c)
{
    QStringList texts;
    // Read through the model, so the texts are what the view gets after filtering, from the oldest
    // row to the newest.
    for (int r = 0; r < table->model()->rowCount(); ++r)
        texts << table->model()->index(r, static_cast<int>(c)).data().toString();
    return texts;
}

// The steps build on each other: the rows left by the ID and instruction filters are the baseline
// for the pause and for the saved file, so their order matters.
TEST_F(MonitorForms, PauseFiltersClearAndSaveWorkFromTheirWidgets)
{
    ServoSim& s = sim({"AX-12:1:1:1000000", "AX-12:1:2:1000000"});
    TForm1& f = create();
    open(s, 1000000);
    QWidget main;
    main.show();
    TMonitorForm window(f.Bus, &main);
    window.ShowBeside();
    ASSERT_TRUE(window.Monitor().Started());
    auto* table = window.findChild<QTableView*>(QStringLiteral("MonitorTable"));
    auto* counts = window.findChild<QLabel*>(QStringLiteral("MonitorCounts"));
    ASSERT_NE(table, nullptr);

    for (int id : {1, 2}) {
        f.TargetIdChanged(id);
        f.ActionReadAllExecute();
    }
    // ID 2 is read last, so once it shows up the rows of ID 1 are expected to be there too.
    ASSERT_TRUE(waitUntil([&] { return column(table, TMonitorColumn::Id).contains("2"); }));
    EXPECT_TRUE(column(table, TMonitorColumn::Id).contains("1"));
    EXPECT_TRUE(column(table, TMonitorColumn::Instruction).contains("Read"));
    EXPECT_TRUE(counts->text().endsWith(QStringLiteral("%1 rows").arg(table->model()->rowCount())));

    // The ID filter, typed; then the instruction filter, chosen.
    auto* id = window.findChild<QSpinBox*>(QStringLiteral("MonitorIdFilter"));
    id->setFocus();
    // Selects the text already in the box, so that the typed 2 replaces it instead of being added
    // to it.
    QTest::keyClick(id, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(id, "2");
    // As many 2s as rows means that no other ID is left. An empty table would pass as well; the
    // check for more than 0 reads further down rules that out.
    EXPECT_EQ(column(table, TMonitorColumn::Id).count("2"), table->model()->rowCount());
    auto* instruction = window.findChild<QComboBox*>(QStringLiteral("MonitorInstructionFilter"));
    instruction->setCurrentIndex(instruction->findText("Write"));
    // Both filters hold at once, and only reads were made, so no row is left.
    EXPECT_EQ(table->model()->rowCount(), 0);
    instruction->setCurrentIndex(instruction->findText("Read"));
    const int reads = table->model()->rowCount();
    EXPECT_GT(reads, 0);
    EXPECT_EQ(column(table, TMonitorColumn::Instruction).count("Read"), reads);
    EXPECT_TRUE(counts->text().contains(" of ")) << counts->text().toStdString();

    // Paused, a read adds no rows and the window says what it missed.
    auto* pause = window.findChild<QPushButton*>(QStringLiteral("MonitorPause"));
    QTest::mouseClick(pause, Qt::LeftButton);
    ASSERT_TRUE(window.Monitor().Paused());
    f.ActionReadAllExecute();
    // Waits until the monitor has counted missed packets. Without that, an unchanged row count
    // could just mean that the read had not got through yet.
    ASSERT_TRUE(waitUntil([&] { return window.Monitor().NotRecorded() > 0; }));
    EXPECT_EQ(table->model()->rowCount(), reads);
    EXPECT_TRUE(counts->text().contains("packets not recorded"));
    QTest::mouseClick(pause, Qt::LeftButton);

    // Save writes what is shown; a file that cannot be written is said in a box.
    QTemporaryDir dir;
    QString answer = dir.filePath("packets.csv");
    // The lambda holds answer by reference, so giving it a new path below redirects the second
    // save without setting the function again.
    window.AskSaveFile = [&](QWidget*) { return answer; };
    auto* save = window.findChild<QPushButton*>(QStringLiteral("MonitorSave"));
    QTest::mouseClick(save, Qt::LeftButton);
    QFile file(answer);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // One line for the header and one for each row that passes the filters, each ended by CR LF.
    EXPECT_EQ(file.readAll().count("\r\n"), reads + 1);
    // The folder "missing" is never made, so the file cannot be opened for writing.
    answer = dir.filePath("missing/packets.csv");
    QString boxText;
    // The box is modal and holds up the click until it is closed, so its answer has to be queued
    // before the click. If no box comes, boxText stays empty and the check after the click fails.
    QTimer::singleShot(0, [&] {
        waitUntil([] { return QApplication::activeModalWidget() != nullptr; });
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            boxText = box->text();
            box->accept();
        }
    });
    QTest::mouseClick(save, Qt::LeftButton);
    EXPECT_TRUE(boxText.contains("missing/packets.csv")) << boxText.toStdString();

    QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("MonitorClear")), Qt::LeftButton);
    EXPECT_EQ(table->model()->rowCount(), 0);
    EXPECT_EQ(window.Monitor().Store().Count(), 0u);

    // Hidden, the tap is gone: nothing more reaches the window.
    window.hide();
    EXPECT_FALSE(window.Monitor().Started());
    f.ActionReadAllExecute();
    // That nothing arrives cannot be waited for as a condition, so a fixed time gives late packets
    // their chance to show up.
    QTest::qWait(250);
    EXPECT_EQ(window.Monitor().Store().Count(), 0u);
}

// Runs the test once per protocol version; the parameter is the version number, 1 or 2.
class SpoiltAnswers : public Session, public ::testing::WithParamInterface<int> {};

TEST_P(SpoiltAnswers, ShowAsNoiseAndAsABadChecksum)
{
    const int protocol = GetParam();
    // The prefix is completed by ID and baud rate: protocol 1 gives AX-12:1:1:1000000 for the
    // first servo, and the second has its fault added at the end.
    const QString model = protocol == 1 ? "AX-12:1:" : "XM430-W350:2:";
    ServoSim& s = sim({model + "1:1000000", model + "2:1000000:corrupt=1/checksum"});
    writeSettings(QString("[SYS]\nPROTOCOL VERSION=%1\n").arg(protocol));
    TForm1& f = create();
    open(s, 1000000);
    QWidget main;
    main.show();
    TMonitorForm window(f.Bus, &main);
    window.ShowBeside();
    auto* table = window.findChild<QTableView*>(QStringLiteral("MonitorTable"));

    // The next answer of ID 1 is bytes that are no packet; every answer of ID 2 has a bad sum.
    ASSERT_EQ(s.control("garbage " + QString::number(protocol) + ":1"), "ok");
    for (int id : {1, 2}) {
        f.TargetIdChanged(id);
        f.ActionReadAllExecute();
    }
    // The bad checksum comes from ID 2, which is read last, so the rows of ID 1 are expected in
    // the table by then. On failure the error column is printed.
    ASSERT_TRUE(waitUntil([&] { return column(table, TMonitorColumn::Checksum).contains("bad"); }))
        << column(table, TMonitorColumn::Error).join('|').toStdString();
    const QStringList errors = column(table, TMonitorColumn::Error);
    const int noise = static_cast<int>(errors.indexOf("noise"));
    // At least 1, not 0, because the row before the noise is looked at next. The expected run is
    // the request, the noise in its place, then the time-out of the answer that never came.
    ASSERT_GE(noise, 1);
    EXPECT_EQ(table->model()->index(noise - 1, static_cast<int>(TMonitorColumn::Direction)).data(), "TX");
    EXPECT_EQ(errors.value(noise + 1), "time-out");
    // If nothing is found this is -1, for which value() gives an empty string, so the checks fail
    // without reading outside the list.
    const int bad = static_cast<int>(column(table, TMonitorColumn::Checksum).indexOf("bad"));
    EXPECT_EQ(column(table, TMonitorColumn::Id).value(bad), "2");
    EXPECT_EQ(column(table, TMonitorColumn::Direction).value(bad), "RX");
}

INSTANTIATE_TEST_SUITE_P(BothProtocols, SpoiltAnswers, ::testing::Values(1, 2));

TEST_F(MonitorForms, KeepsOnlyTheNewestRowsWhileAMonitoringRuns)
{
    ServoSim& s = sim({"AX-12:1:1:1000000"});
    TForm1& f = create();
    open(s, 1000000);
    QWidget main;
    main.show();
    // A capacity of 50 makes the store overflow after a short run.
    TMonitorForm window(f.Bus, &main, 50);
    window.ShowBeside();
    ASSERT_TRUE(startMonitoring(1));
    auto* table = window.findChild<QTableView*>(QStringLiteral("MonitorTable"));
    // More than 100 dropped on top of the 50 kept means that over 150 rows went through, so the
    // whole content has been replaced more than once.
    ASSERT_TRUE(waitUntil([&] { return window.Monitor().Store().Dropped() > 100; }));
    f.AutoUpdateToggleClicked(false);
    EXPECT_EQ(window.Monitor().Store().Count(), 50u);
    // No filter is set, so the table shows as many rows as the store holds.
    EXPECT_EQ(table->model()->rowCount(), 50);
    EXPECT_TRUE(window.findChild<QLabel*>(QStringLiteral("MonitorCounts"))->text().contains("oldest dropped"));
    // The table's rows are the store's newest, in order.
    const QStringList times = column(table, TMonitorColumn::Time);
    // Compared as numbers, since as text 10.000 would come before 9.000. Equal times are allowed.
    for (int r = 1; r < times.size(); ++r)
        EXPECT_LE(times[r - 1].toDouble(), times[r].toDouble());
}

} // namespace
} // namespace tarvik::testing
