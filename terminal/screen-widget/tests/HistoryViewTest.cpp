// The control scrolled back into its history: what it paints, what new output does to it, and
// the keys and wheel that move it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <functional>
#include <memory>
#include <string>

#include "screen-widget/HistoryScrollBar.h"
#include "screen-widget/TMJWcrt.h"
#include "testing/QtEnvironment.h"

namespace brisel {
namespace {

[[maybe_unused]] testing::Environment* const qtEnvironment =
    testing::AddGlobalTestEnvironment(new virelo::QtEnvironment("brisel_screen_widget_history_test"));

class HistoryView : public testing::Test {
protected:
    void SetUp() override
    {
        crt = std::make_unique<TMJWcrt>();
        bar = new THistoryScrollBar(*crt);
        crt->setFont(QFont(QStringLiteral("DejaVu Sans Mono"), 10));
        crt->SetTextColor(Qt::white);
        crt->SetBackColor(Qt::black);
        crt->ClrScr();
        crt->SetHistoryRows(1000);
        crt->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(crt.get()));
        crt->setFocus();
        // Rows numbered from 0, every third one red on blue.
        std::string text;
        for (int i = 0; i < 100; ++i)
            text += (i % 3 == 0 ? "\x1b[31;44m" : "") + std::string("row ") + std::to_string(i) + "\x1b[0m\r\n";
        crt->WriteBuf(text.data(), static_cast<qsizetype>(text.size()));
        Settle();
    }
    void Settle()
    {
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
    }
    // The cells as painted, without the bar over the right edge (its handle follows the history).
    QImage Shot()
    {
        Settle();
        return crt->grab().toImage().copy(0, 0, crt->width() - bar->sizeHint().width(), crt->height());
    }
    // The text a view row shows.
    std::string ViewRow(int v) { return crt->Screen().RowBytes(crt->GridRow(v), 7); }
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers) { QTest::keyClick(crt.get(), key, modifiers); }

    std::unique_ptr<TMJWcrt> crt;
    THistoryScrollBar* bar;
};

TEST_F(HistoryView, ScrolledBackItPaintsHistoryRowsInTheirColoursAndNewOutputLeavesThePicture)
{
    // 100 lines on 24 rows: rows 0..76 left the screen.
    ASSERT_EQ(crt->Screen().History().Size(), 77u);
    crt->ScrollView(40);
    EXPECT_EQ(ViewRow(1), "row 37 ");
    EXPECT_TRUE(bar->isVisible());
    const QImage before = Shot();
    const QSize cell = crt->CharSize();
    // Row 39 (view row 3) kept its blue background; the edge pixel of its first cell shows it.
    EXPECT_EQ(before.pixelColor(0, 2 * cell.height() + cell.height() / 2), QColor(0, 0, 128));

    crt->WriteBuf(QByteArrayView("more\r\nand more\r\n"));
    EXPECT_EQ(crt->ViewOffset(), 42);
    EXPECT_EQ(crt->NewRows(), 2);
    EXPECT_EQ(ViewRow(1), "row 37 ");
    EXPECT_EQ(Shot(), before);

    crt->ScrollToBottom();
    EXPECT_EQ(crt->NewRows(), 0);
    EXPECT_FALSE(bar->isVisible());
    EXPECT_NE(Shot(), before);
}

TEST_F(HistoryView, KeysAndTheWheelMoveTheViewWithinTheHistory)
{
    const int history = static_cast<int>(crt->Screen().History().Size());
    struct Step {
        const char* what;
        std::function<void()> act;
        int offset;
    };
    auto turn = [this](int eighths, Qt::KeyboardModifiers modifiers) {
        const QPointF at(10, 10);
        QWheelEvent e(at, crt->mapToGlobal(at), QPoint(), QPoint(0, eighths), Qt::NoButton, modifiers,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(crt.get(), &e);
    };
    auto wheel = [&](int notches, Qt::KeyboardModifiers modifiers) { turn(120 * notches, modifiers); };
    const Step steps[] = {
        {"Shift+PgUp: a page less one row", [&] { Key(Qt::Key_PageUp, Qt::ShiftModifier); }, 23},
        {"wheel up: three rows", [&] { wheel(1, Qt::NoModifier); }, 26},
        {"Ctrl+wheel: the font's, not the view's", [&] { wheel(1, Qt::ControlModifier); }, 26},
        {"a quarter notch moves nothing yet", [&] { turn(30, Qt::NoModifier); }, 26},
        {"four quarters make a notch", [&] { turn(30, Qt::NoModifier); turn(30, Qt::NoModifier); turn(30, Qt::NoModifier); }, 29},
        {"Shift+PgDn", [&] { Key(Qt::Key_PageDown, Qt::ShiftModifier); }, 6},
        {"wheel down past the bottom", [&] { wheel(-5, Qt::NoModifier); }, 0},
        {"Shift+Home: the oldest row", [&] { Key(Qt::Key_Home, Qt::ShiftModifier); }, history},
        {"Shift+PgUp at the top stays", [&] { Key(Qt::Key_PageUp, Qt::ShiftModifier); }, history},
        {"Shift alone is no key for the line", [&] { Key(Qt::Key_Shift, Qt::ShiftModifier); }, history},
        {"Alt+C is the window's", [&] { Key(Qt::Key_C, Qt::AltModifier); }, history},
        {"Shift+End", [&] { Key(Qt::Key_End, Qt::ShiftModifier); }, 0},
        {"back up again", [&] { Key(Qt::Key_PageUp, Qt::ShiftModifier); }, 23},
        {"an arrow key goes to the line", [&] { Key(Qt::Key_Up, Qt::NoModifier); }, 0},
        {"up again", [&] { Key(Qt::Key_PageUp, Qt::ShiftModifier); }, 23},
        {"a letter goes to the line", [&] { Key(Qt::Key_A, Qt::NoModifier); }, 0},
    };
    for (const Step& s : steps) {
        s.act();
        EXPECT_EQ(crt->ViewOffset(), s.offset) << s.what;
        EXPECT_EQ(bar->isVisible(), s.offset > 0) << s.what;
        if (s.offset > 0) {
            EXPECT_EQ(bar->value(), bar->maximum() - s.offset) << s.what;
        }
    }
    // The bar moves the view too.
    bar->setValue(bar->maximum() - 10);
    EXPECT_EQ(crt->ViewOffset(), 10);
}

TEST_F(HistoryView, ASelectionMadeScrolledBackStaysOnItsTextWhileOutputArrives)
{
    crt->ScrollView(30);
    // View rows 2..3, as the window passes them: grid rows of the history.
    crt->Select({1, crt->GridRow(2)}, {6, crt->GridRow(3)});
    const QString text = crt->SelectedText();
    ASSERT_EQ(text, QStringLiteral("row 48\r\nrow 49"));
    crt->WriteBuf(QByteArrayView("one\r\ntwo\r\nthree\r\n"));
    EXPECT_EQ(crt->SelectedText(), text);
    EXPECT_EQ(ViewRow(2), "row 48 ");
}

} // namespace
} // namespace brisel
