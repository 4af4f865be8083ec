// The hex view on the shown window at the screen's first size: the board's bytes in sixteen
// cells and the whole text column beside them.
#include <QFontMetrics>
#include <QTest>
#include <gtest/gtest.h>

#include "HexModel.h"
#include "HexView.h"
#include "MainWindow.h"
#include "SerialComm.h"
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
    f.ActionBinaryMode->trigger();
    THexView& view = w.HexView();
    ASSERT_TRUE(WaitUntil([&] { return view.isVisible(); }));
    view.setFocus();
    QTest::keyClicks(&view, "binary 64\r");
    ASSERT_TRUE(WaitUntil([&] { return f.HexModel().Position() >= 64; }));

    const QFontMetrics metrics(view.font());
    const int textColumn = 16;
    // The text column ends inside the view, as wide as the cells leave it.
    EXPECT_LE(view.columnViewportPosition(textColumn) + view.columnWidth(textColumn), view.viewport()->width())
        << "cells " << view.columnWidth(0) << " px wide";
    for (int row = 0; row < f.HexModel().rowCount({}); ++row) {
        const QString text = f.HexModel().Cell(textColumn, row);
        // Each cell holds its two digits; the text ends inside the view.
        for (int c = 0; c < textColumn; ++c)
            EXPECT_GE(view.columnWidth(c), metrics.horizontalAdvance(QStringLiteral("FF"))) << c;
        EXPECT_LE(view.columnViewportPosition(textColumn) + metrics.horizontalAdvance(text), view.viewport()->width())
            << "row " << row << ": " << text.toStdString();
    }
}

} // namespace
} // namespace brisel::test
