// The screen's history on the user's road: board-sim floods the shown window, the view is
// scrolled back with real keys and the wheel, selected and copied across history rows, searched
// with the find bar, and the history's size set in the properties dialog.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include "ui/FindBar.h"
#include "ui/MainWindow.h"
#include "ui/PropertiesDialog.h"
#include "app/SerialComm.h"
#include "UiTestSupport.h"
#include "screen-widget/HistoryScrollBar.h"
#include "testing/WaitUntil.h"

namespace brisel::test {
namespace {

using virelo::WaitUntil;

// board-sim's flood: line k, column c (both 0-based) holds ' ' + (k + c) % 95, 78 to a line.
std::string FloodLine(int k)
{
    std::string line;
    for (int c = 0; c < 78; ++c)
        line.push_back(static_cast<char>(' ' + (k + c) % 95));
    return line;
}

class HistoryTest : public ::testing::Test {
protected:
    TMainWindow& Open()
    {
        com = StartBoard(board);
        TMainWindow& w = ShowMainWindow(window, {"-C" + com, "-B115200"});
        w.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
        Screen().setFocus();
        EXPECT_TRUE(WaitUntil([&] { return Screen().hasFocus(); }));
        QTest::keyClick(&Screen(), Qt::Key_Return); // a key on the closed port opens it
        EXPECT_TRUE(w.Form().Comm1().Connected());
        EXPECT_TRUE(WaitUntil([&] { return AtPrompt(); })) << ScreenText(Screen()).toStdString() << Grid().WhereX() << ","
                                                           << Grid().WhereY();
        return w;
    }
    TMJWcrt& Screen() { return window->Screen(); }
    ScreenBuffer& Grid() { return window->Screen().Screen(); }
    bool AtPrompt() { return Grid().WhereX() == 3 && Grid().RowBytes(Grid().WhereY(), 3) == ">  "; }
    // A command typed on the screen, and its whole answer (which scrolls, unless the board's
    // colour screen, which ends on row 10).
    void Command(const QString& text)
    {
        const uint64_t before = Grid().History().Pushed();
        QTest::keyClicks(&Screen(), text);
        QTest::keyClick(&Screen(), Qt::Key_Return);
        const bool colours = text == QLatin1String("colors");
        EXPECT_TRUE(WaitUntil([&] { return AtPrompt() && (colours ? Grid().WhereY() == 10 : Grid().History().Pushed() > before); }, 10000))
            << ScreenText(Screen()).toStdString();
    }
    // What the view shows, row by row.
    std::vector<std::string> ViewRows()
    {
        std::vector<std::string> rows;
        for (int v = 1; v <= Screen().Rows(); ++v)
            rows.push_back(Grid().RowBytes(Screen().GridRow(v), Screen().Columns()));
        return rows;
    }
    QPoint CellCentre(int column, int viewRow)
    {
        const QSize cell = Screen().CharSize();
        return {(column - 1) * cell.width() + cell.width() / 2, (viewRow - 1) * cell.height() + cell.height() / 2};
    }
    void Wheel(int notches, Qt::KeyboardModifiers modifiers)
    {
        const QPointF at(Screen().width() / 2.0, Screen().height() / 2.0);
        QWheelEvent e(at, Screen().mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton, modifiers,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(&Screen(), &e);
    }

    UiHome home;
    virelo::sim::SimProcess board;
    QString com;
    std::unique_ptr<TMainWindow> window;
};

TEST_F(HistoryTest, AFloodKeepsTheRowsThatLeftTheScreenByteForByteWithTheirColours)
{
    Open();
    EXPECT_EQ(Screen().HistoryRows(), 10000); // the default
    Command("colors");
    ASSERT_EQ(Grid().WhereY(), 10);
    // The colour screen as it stood, and the numbers its rows keep once they scroll away.
    std::vector<std::vector<Cell>> shown;
    for (int r = 1; r <= 9; ++r) {
        shown.emplace_back();
        for (int c = 1; c <= Screen().Columns(); ++c)
            shown.back().push_back(Grid().CellAt(c, r));
    }
    const int64_t firstLine = Grid().LineOfRow(1);
    ASSERT_NE(shown[1][1].text, shown[1][12].text) << "the demo shows colours";

    Command("flood 8000");
    for (int r = 1; r <= 9; ++r) {
        const int row = static_cast<int>(Grid().RowOfLine(firstLine + r - 1));
        ASSERT_LT(row, 1) << "row " << r << " is in the history";
        for (int c = 1; c <= Screen().Columns(); ++c)
            ASSERT_EQ(Grid().CellAt(c, row), shown[static_cast<std::size_t>(r - 1)][static_cast<std::size_t>(c - 1)])
                << "row " << r << " column " << c;
    }
    // The flood's 100 lines follow the command's echo, each exact, in the prompt's colours.
    const int echo = static_cast<int>(Grid().RowOfLine(firstLine + 9));
    EXPECT_EQ(Grid().RowBytes(echo, 12), "> flood 8000");
    const Cell plain = Grid().CellAt(1, Grid().WhereY());
    for (int k = 0; k < 100; ++k) {
        const int row = echo + 1 + k;
        ASSERT_EQ(Grid().RowBytes(row, Screen().Columns()), FloodLine(k) + std::string(2, ' ')) << "flood line " << k;
        for (int c : {1, 40, 78})
            EXPECT_EQ(Grid().CellAt(c, row).back, plain.back) << "flood line " << k;
    }
}

TEST_F(HistoryTest, ScrolledBackTheViewKeepsStillCountsNewRowsAndAKeyReturnsToTheBottom)
{
    TMainWindow& w = Open();
    Command("flood 4000");
    const int rows = Screen().Rows();

    // Shift+PgUp a page back; the bar appears over the right edge.
    QTest::keyClick(&Screen(), Qt::Key_PageUp, Qt::ShiftModifier);
    EXPECT_EQ(Screen().ViewOffset(), rows - 1);
    EXPECT_TRUE(w.HistoryScrollBar().isVisible());
    EXPECT_EQ(w.HistoryScrollBar().value(), w.HistoryScrollBar().maximum() - (rows - 1));
    const std::vector<std::string> view = ViewRows();
    EXPECT_EQ(w.NewRowsField()->text(), QStringLiteral("Viewing history"));

    // The board answers something sent without a key: the view keeps still, the bar says how
    // many rows came.
    const uint64_t before = Grid().History().Pushed();
    w.Form().Comm1().Write("flood 800\r", 10);
    ASSERT_TRUE(WaitUntil([&] { return AtPrompt() && Grid().History().Pushed() >= before + 11; }, 10000));
    EXPECT_EQ(ViewRows(), view);
    const auto arrived = static_cast<int>(Grid().History().Pushed() - before);
    EXPECT_EQ(Screen().NewRows(), arrived);
    EXPECT_TRUE(WaitUntil([&] { return w.NewRowsField()->isVisible(); }));
    EXPECT_EQ(w.NewRowsField()->text(), QStringLiteral("%1 new rows below").arg(arrived));

    // The wheel without Ctrl scrolls three rows a notch; with Ctrl it is the font's.
    const int offset = Screen().ViewOffset();
    Wheel(1, Qt::NoModifier);
    EXPECT_EQ(Screen().ViewOffset(), offset + 3);
    Wheel(-2, Qt::NoModifier);
    EXPECT_EQ(Screen().ViewOffset(), offset - 3);
    Wheel(1, Qt::ControlModifier);
    EXPECT_EQ(Screen().ViewOffset(), offset - 3);
    QTest::keyClick(&Screen(), Qt::Key_Home, Qt::ShiftModifier);
    EXPECT_EQ(Screen().ViewOffset(), static_cast<int>(Grid().History().Size()));
    QTest::keyClick(&Screen(), Qt::Key_End, Qt::ShiftModifier);
    EXPECT_EQ(Screen().ViewOffset(), 0);
    EXPECT_FALSE(w.NewRowsField()->isVisible());

    // A typed key goes to the line and brings the view back to the bottom, where its echo shows.
    QTest::keyClick(&Screen(), Qt::Key_PageUp, Qt::ShiftModifier);
    ASSERT_GT(Screen().ViewOffset(), 0);
    QTest::keyClick(&Screen(), Qt::Key_X);
    EXPECT_EQ(Screen().ViewOffset(), 0);
    EXPECT_FALSE(w.HistoryScrollBar().isVisible());
    EXPECT_TRUE(WaitUntil([&] { return Grid().RowBytes(Grid().WhereY(), 3) == "> x"; }));
}

TEST_F(HistoryTest, ADragAcrossHistoryRowsAndTheScreenCopiesWithAltC)
{
    Open();
    Command("flood 4000"); // 50 lines; the last ones and the prompt stay on the screen
    QTest::keyClick(&Screen(), Qt::Key_PageUp, Qt::ShiftModifier);
    const int offset = Screen().ViewOffset();
    // From the first column of view row 2 (a history row) to column 5 of the bottom view row.
    const int bottom = Screen().Rows();
    const int fromRow = Screen().GridRow(2);
    const int toRow = Screen().GridRow(bottom);
    ASSERT_LT(fromRow, 1);
    ASSERT_GE(toRow, 1);
    QTest::mousePress(&Screen(), Qt::LeftButton, Qt::NoModifier, CellCentre(1, 2));
    QTest::mouseMove(&Screen(), CellCentre(3, 10));
    QTest::mouseMove(&Screen(), CellCentre(5, bottom));
    QTest::mouseRelease(&Screen(), Qt::LeftButton, Qt::NoModifier, CellCentre(5, bottom));
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(&Screen(), Qt::Key_C, Qt::AltModifier);
    EXPECT_EQ(Screen().ViewOffset(), offset) << "Alt+C is not sent to the line";
    const QStringList lines = QGuiApplication::clipboard()->text().split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), toRow - fromRow + 1) << QGuiApplication::clipboard()->text().toStdString();
    for (int i = 0; i < lines.size(); ++i) {
        const int row = fromRow + i;
        std::string expected = Grid().RowBytes(row, i + 1 == lines.size() ? 5 : Screen().Columns());
        while (!expected.empty() && static_cast<unsigned char>(expected.back()) <= 32)
            expected.pop_back();
        EXPECT_EQ(lines[i].toStdString(), expected) << "row " << row;
    }
}

TEST_F(HistoryTest, TheFindBarFindsTextInTheHistoryAndShowsIt)
{
    TMainWindow& w = Open();
    Command("colors");
    Command("flood 8000"); // "Colour test" is now far up in the history
    ASSERT_GT(Grid().History().Size(), 80u);

    QTest::keyClick(&Screen(), Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    TFindBar& bar = w.FindBar();
    ASSERT_TRUE(WaitUntil([&] { return bar.isVisible() && bar.Text()->hasFocus(); }));
    QTest::keyClicks(bar.Text(), "colour TEST");
    EXPECT_EQ(bar.Count()->text(), QStringLiteral("1 of 1"));
    const TextMatch* m = Screen().Finder().CurrentMatch();
    ASSERT_NE(m, nullptr);
    const int row = static_cast<int>(Grid().RowOfLine(m->line));
    EXPECT_LT(row, 1);
    EXPECT_EQ(Grid().RowBytes(row, 11), "Colour test");
    // The view scrolled to it, and it shows in the current match's colour.
    const int viewRow = row + Screen().ViewOffset();
    ASSERT_GE(viewRow, 1);
    ASSERT_LE(viewRow, Screen().Rows());
    const QImage shot = Screen().grab().toImage();
    const QSize cell = Screen().CharSize();
    EXPECT_EQ(shot.pixelColor((m->column - 1) * cell.width(), (viewRow - 1) * cell.height()), QColor(255, 140, 0));

    // The case option: no such text with its capitals.
    bar.MatchCase()->click();
    EXPECT_EQ(bar.Count()->text(), QStringLiteral("No match"));
    bar.MatchCase()->click();

    // Many matches: Enter goes on to newer ones, Shift+Enter back, wrapping at the ends.
    bar.Text()->clear();
    QTest::keyClicks(bar.Text(), "bright 3");
    const int total = static_cast<int>(Screen().Finder().Matches().size());
    ASSERT_EQ(total, 1);
    bar.Text()->selectAll();
    QTest::keyClicks(bar.Text(), FloodLine(7).substr(0, 20).c_str());
    const int floods = static_cast<int>(Screen().Finder().Matches().size());
    ASSERT_GT(floods, 1);
    // Typing on searched on from where the last match was: the first flood line after the demo.
    EXPECT_EQ(Screen().Finder().Current(), 0);
    QTest::keyClick(bar.Text(), Qt::Key_Return);
    EXPECT_EQ(Screen().Finder().Current(), 1);
    QTest::keyClick(bar.Text(), Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(Screen().Finder().Current(), 0);
    QTest::keyClick(bar.Text(), Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(Screen().Finder().Current(), floods - 1);
    EXPECT_EQ(bar.Count()->text(), QStringLiteral("%1 of %1").arg(floods));

    // Escape closes the bar, drops the highlights and gives the screen the keys again.
    QTest::keyClick(bar.Text(), Qt::Key_Escape);
    EXPECT_FALSE(bar.isVisible());
    EXPECT_TRUE(Screen().Finder().Matches().empty());
    EXPECT_TRUE(WaitUntil([&] { return Screen().hasFocus(); }));
}

TEST_F(HistoryTest, ThePropertiesSetTheHistoryRowsKeepItOnOkAndStoreThemInExtras)
{
    TMainWindow& w = Open();
    Command("flood 4000");
    const std::size_t kept = Grid().History().Size();
    ASSERT_GT(kept, 20u);
    auto answer = [&](int rows) {
        QTimer::singleShot(0, [&w, rows] {
            ASSERT_TRUE(WaitUntil([] { return QApplication::activeModalWidget() != nullptr; }));
            TForm2& d = w.Properties();
            d.Extras.SpinHistoryRows->setValue(rows);
            for (QPushButton* b : d.findChildren<QPushButton*>())
                if (b->text() == "&OK")
                    QTest::mouseClick(b, Qt::LeftButton);
        });
        w.Form().ActionSetProperty->trigger();
    };
    // OK clears the screen, never the history.
    answer(20);
    EXPECT_EQ(Screen().HistoryRows(), 20);
    EXPECT_EQ(Grid().History().Size(), 20u);
    EXPECT_EQ(ScreenText(Screen()).trimmed(), QString());

    answer(0);
    EXPECT_EQ(Grid().History().Size(), 0u);
    Command("flood 4000");
    EXPECT_EQ(Grid().History().Size(), 0u);
    Wheel(1, Qt::NoModifier);
    EXPECT_EQ(Screen().ViewOffset(), 0);

    // The count is stored with the other Extras when the window closes, and the next start
    // keeps it.
    answer(300);
    window->close();
    window.reset();
    QFile ini(home.FilePath("config/Virelo/Quessa/BRISEL.INI"));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(ini.readAll());
    EXPECT_TRUE(text.contains("[Extras]") && text.contains("HISTORY-ROWS=300")) << text.toStdString();
    ini.close();
    TMainWindow& again = ShowMainWindow(window, {"-C" + com, "-B115200"});
    EXPECT_EQ(again.Screen().HistoryRows(), 300);
}

// OK in the properties blanks the screen; a selection left on it would copy blanks over the
// user's clipboard.
TEST_F(HistoryTest, OkInThePropertiesTakesTheSelectionWithTheScreen)
{
    TMainWindow& w = Open();
    Command("flood 4000");
    QTest::mousePress(&Screen(), Qt::LeftButton, Qt::NoModifier, CellCentre(3, 5));
    QTest::mouseMove(&Screen(), CellCentre(10, 10));
    QTest::mouseRelease(&Screen(), Qt::LeftButton, Qt::NoModifier, CellCentre(28, 16));
    ASSERT_TRUE(Screen().Slected());
    ASSERT_TRUE(w.Form().ActionCopy->isEnabled());
    QTimer::singleShot(0, [&w] {
        ASSERT_TRUE(WaitUntil([] { return QApplication::activeModalWidget() != nullptr; }));
        for (QPushButton* b : w.Properties().findChildren<QPushButton*>())
            if (b->text() == "&OK")
                QTest::mouseClick(b, Qt::LeftButton);
    });
    QTest::mouseClick(w.findChild<QToolBar*>("ToolBarFile")->widgetForAction(w.Form().ActionSetProperty),
                      Qt::LeftButton);
    ASSERT_EQ(ScreenText(Screen()).trimmed(), QString());
    EXPECT_FALSE(Screen().Slected());
    EXPECT_FALSE(w.Form().ActionCopy->isEnabled());
    QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
    QTest::keyClick(&Screen(), Qt::Key_C, Qt::AltModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));
}

TEST_F(HistoryTest, ClearScreenAndHistoryFromTheEditMenuEmptiesBoth)
{
    TMainWindow& w = Open();
    Command("flood 4000");
    QTest::keyClick(&Screen(), Qt::Key_PageUp, Qt::ShiftModifier);
    w.Form().ScreenSelect({1, Screen().GridRow(1)}, {10, Screen().GridRow(3)});
    ASSERT_TRUE(w.ActionClearHistory()->isEnabled());
    w.ActionClearHistory()->trigger();
    EXPECT_EQ(Grid().History().Size(), 0u);
    EXPECT_EQ(Screen().ViewOffset(), 0);
    EXPECT_FALSE(Screen().Slected());
    EXPECT_EQ(ScreenText(Screen()).trimmed(), QString());
    // The line goes on as before.
    Command("flood 4000");
    EXPECT_GT(Grid().History().Size(), 20u);
}

} // namespace
} // namespace brisel::test
