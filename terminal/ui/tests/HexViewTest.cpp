// The hex view on the shown window at the screen's first size: the board's bytes in sixteen
// cells and the whole text column beside them.
#include <QApplication>
#include <QFontMetrics>
#include <QTest>
#include <gtest/gtest.h>

#include "app/HexModel.h"
#include "ui/HexView.h"
#include "ui/MainWindow.h"
#include "app/SerialComm.h"
#include "UiTestSupport.h"
#include "testing/WaitUntil.h"

namespace brisel::test {
namespace {

using virelo::WaitUntil;

TEST(HexViewOnTheWindow, TheTextColumnIsShownWholeBesideTheSixteenCells)
{
    UiHome home;
    virelo::sim::SimProcess board;
    const QString com = StartBoard(board);
    std::unique_ptr<TMainWindow> window;
    TMainWindow& w = ShowMainWindow(window, {"-C" + com, "-B115200"});
    TForm1& f = w.Form();
    f.ActionConnect->trigger();
    ASSERT_TRUE(f.Comm1().Connected());
    THexView& view = w.HexView();
    const int textColumn = 16;
    auto textShownWhole = [&] {
        const QFontMetrics metrics(view.font());
        // The text column ends inside the view, as wide as the cells leave it.
        EXPECT_LE(view.columnViewportPosition(textColumn) + view.columnWidth(textColumn), view.viewport()->width())
            << "cells " << view.columnWidth(0) << " px wide";
        for (int c = 0; c < textColumn; ++c)
            EXPECT_GE(view.columnWidth(c), metrics.horizontalAdvance(QStringLiteral("FF"))) << c;
        for (int row = 0; row < f.HexModel().rowCount({}); ++row) {
            const QString text = f.HexModel().Cell(textColumn, row);
            EXPECT_GE(view.columnWidth(textColumn), metrics.horizontalAdvance(text))
                << "row " << row << ": " << text.toStdString();
        }
    };
    // Widened before the view was ever shown, then shown again at the same size and widened
    // once more while the text screen was shown.
    for (const int widen : {200, 0, 200}) {
        SCOPED_TRACE(widen);
        if (f.ActionBinaryMode->isChecked()) {
            f.ActionBinaryMode->trigger();
            ASSERT_TRUE(WaitUntil([&] { return !view.isVisible(); }));
        }
        if (widen) {
            const int columns = w.Screen().Columns();
            w.resize(w.width() + widen, w.height());
            ASSERT_TRUE(WaitUntil([&] { return w.Screen().Columns() > columns; }));
        }
        f.ActionBinaryMode->trigger();
        ASSERT_TRUE(WaitUntil([&] { return view.isVisible(); }));
        view.setFocus();
        const int before = f.HexModel().Position();
        QTest::keyClicks(&view, "binary 64\r");
        ASSERT_TRUE(WaitUntil([&] { return f.HexModel().Position() >= before + 64; }));
        QApplication::processEvents();
        textShownWhole();
    }
}

} // namespace
} // namespace brisel::test
