#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QImage>
#include <QPaintEvent>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "screen-widget/TMJWcrt.h"
#include "testing/QtEnvironment.h"

namespace brisel {
namespace {

// The initialiser registers the environment before main runs, and GoogleTest then owns the object.
// The variable exists only to make that call happen.
[[maybe_unused]] testing::Environment* const qtEnvironment =
    testing::AddGlobalTestEnvironment(new virelo::QtEnvironment("brisel_screen_widget_test"));

// Counts paint events that cover the whole control.
class FullPaintCounter : public QObject {
public:
    explicit FullPaintCounter(QWidget* w)
        : widget(w) { w->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint && static_cast<QPaintEvent*>(e)->rect() == widget->rect())
            ++full;
        return false;
    }
    QWidget* widget;
    int full = 0;
};

class ScreenWidget : public testing::Test {
protected:
    void SetUp() override
    {
        crt = std::make_unique<TMJWcrt>();
        crt->setFont(QFont(QStringLiteral("DejaVu Sans Mono"), 10));
        crt->SetTextColor(Qt::white);
        crt->SetBackColor(Qt::black);
        // Clearing comes after the colours are set, because cleared() copies the screen's
        // background into the palette.
        crt->ClrScr();
        crt->show();
        // Invalidate, scrolled and MakeCaret do nothing while the control is hidden, so the tests
        // must wait until it is on screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(crt.get()));
        // Showing activates the window; start unfocused so no caret covers the pixels.
        crt->clearFocus();
    }

    // The pixel in the middle of the left edge of a cell (glyphs keep clear of it).
    QColor EdgePixel(const QImage& img, int column, int row) const
    {
        const QSize cs = crt->CharSize();
        // Cells count from 1 and pixels from 0: with cells of 8 by 16, column 3 of row 2 gives
        // pixel (16, 24).
        return img.pixelColor((column - 1) * cs.width(), (row - 1) * cs.height() + cs.height() / 2);
    }

    // Whether any pixel of a cell has exactly this colour.
    bool CellHas(const QImage& img, int column, int row, QColor colour) const
    {
        // Smoothed glyph edges blend with the background, so one fully covered pixel is enough for
        // a match.
        const QSize cs = crt->CharSize();
        for (int y = 0; y < cs.height(); ++y)
            for (int x = 0; x < cs.width(); ++x)
                if (img.pixelColor((column - 1) * cs.width() + x, (row - 1) * cs.height() + y) == colour)
                    return true;
        return false;
    }

    // grab paints the control into a pixmap straight away, so pending updates need no event loop
    // first.
    QImage Shot() const { return crt->grab().toImage(); }

    std::unique_ptr<TMJWcrt> crt;
};

TEST_F(ScreenWidget, ControlSizeIsColumnsByRowsCells)
{
    const QSize small = crt->CharSize();
    EXPECT_EQ(crt->size(), QSize(80 * small.width(), 24 * small.height()));
    // The font change reaches FontChanged through changeEvent, which measures the cell again and
    // fixes the new size.
    crt->setFont(QFont(QStringLiteral("DejaVu Sans Mono"), 20));
    const QSize big = crt->CharSize();
    EXPECT_GT(big.height(), small.height());
    EXPECT_GT(big.width(), small.width());
    EXPECT_EQ(crt->size(), QSize(80 * big.width(), 24 * big.height()));
    crt->SetColumns(60);
    crt->SetRows(10);
    EXPECT_EQ(crt->size(), QSize(60 * big.width(), 10 * big.height()));
    // The fixed size limits this request, so the control stays at 60 by 10 cells.
    crt->resize(1000, 1000);
    EXPECT_EQ(crt->size(), QSize(60 * big.width(), 10 * big.height()));
}

TEST_F(ScreenWidget, OwnerDrawnControlKeepsTheSizeItIsGiven)
{
    // SetOwnerDraw only sets the flag. The font change after it runs FontChanged, which lifts the
    // fixed size; without that the resize below would have no effect.
    crt->SetOwnerDraw(true);
    crt->setFont(QFont(QStringLiteral("DejaVu Sans Mono"), 12));
    crt->resize(123, 45);
    EXPECT_EQ(crt->size(), QSize(123, 45));
}

TEST_F(ScreenWidget, PaintsCellsInTheirColours)
{
    // Four cells: a green space, a space on bright blue, a space after the colour reset, and a
    // bright red M. Bold brightens the background too: 44 gives (0, 0, 255) here, but (0, 0, 128)
    // without bold in the scrolling test below.
    crt->WriteBuf("\033[42m \033[1;44m \033[m \033[1;31mM");
    const QImage img = Shot();
    EXPECT_EQ(EdgePixel(img, 1, 1), QColor(0, 128, 0));
    EXPECT_EQ(EdgePixel(img, 2, 1), QColor(0, 0, 255));
    EXPECT_EQ(EdgePixel(img, 3, 1), QColor(0, 0, 0));
    EXPECT_TRUE(CellHas(img, 4, 1, QColor(255, 0, 0)));
    EXPECT_FALSE(CellHas(img, 3, 1, QColor(255, 0, 0)));
    EXPECT_EQ(EdgePixel(img, 80, 24), QColor(0, 0, 0));
}

TEST_F(ScreenWidget, MultiByteCharactersPaintInsideTheirCells)
{
    // The two bytes of this character take two cells but are drawn as one glyph.
    crt->WriteBuf("\033[1;32;44m\xc3\xa9\033[m");
    const QImage img = Shot();
    const QSize cs = crt->CharSize();
    // The last pixel column of the second cell, which shows that the background fill spans both
    // cells.
    EXPECT_EQ(img.pixelColor(2 * cs.width() - 1, cs.height() / 2), QColor(0, 0, 255));
    EXPECT_TRUE(CellHas(img, 1, 1, QColor(0, 255, 0)) || CellHas(img, 2, 1, QColor(0, 255, 0)));
    EXPECT_FALSE(CellHas(img, 3, 1, QColor(0, 255, 0)));
    EXPECT_EQ(EdgePixel(img, 3, 1), QColor(0, 0, 0));
}

TEST_F(ScreenWidget, SelectedCellsShowWithColoursExchanged)
{
    crt->WriteBuf("\033[31;42m    ");
    // The ends are given right to left, and both belong to the selection, so columns 2 and 3
    // change.
    crt->Select({3, 1}, {2, 1});
    crt->Paint();
    QImage img = Shot();
    EXPECT_EQ(EdgePixel(img, 1, 1), QColor(0, 128, 0));
    EXPECT_EQ(EdgePixel(img, 2, 1), QColor(128, 0, 0));
    EXPECT_EQ(EdgePixel(img, 3, 1), QColor(128, 0, 0));
    EXPECT_EQ(EdgePixel(img, 4, 1), QColor(0, 128, 0));
    crt->DesSlect();
    crt->Paint();
    img = Shot();
    EXPECT_EQ(EdgePixel(img, 2, 1), QColor(0, 128, 0));
}

TEST_F(ScreenWidget, CaretIsASolidCellAtTheCursorWhileFocused)
{
    crt->WriteBuf("ab");
    EXPECT_FALSE(crt->CaretShown());
    crt->activateWindow();
    crt->setFocus();
    // The window system may grant focus later, so the test waits for it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return crt->hasFocus(); }));
    EXPECT_TRUE(crt->CaretShown());
    // Two characters written from column 1 leave the cursor in column 3.
    EXPECT_EQ(crt->CaretCell(), QPoint(3, 1));
    EXPECT_EQ(EdgePixel(Shot(), 3, 1), QColor(255, 255, 255));

    // Written bytes move the caret at the next paint, GotoXY at once.
    crt->WriteBuf("cd");
    QCoreApplication::processEvents();
    EXPECT_EQ(crt->CaretCell(), QPoint(5, 1));
    crt->GotoXY(10, 5);
    EXPECT_EQ(crt->CaretCell(), QPoint(10, 5));

    // This sequence turns the cursor off and the one ending in l turns it on again. Both reach
    // caretSwitched during the write, so CaretShown changes without a paint.
    crt->WriteBuf("\033[>5h");
    EXPECT_FALSE(crt->CaretShown());
    EXPECT_EQ(EdgePixel(Shot(), 10, 5), QColor(0, 0, 0));
    crt->WriteBuf("\033[>5l");
    EXPECT_TRUE(crt->CaretShown());
    crt->clearFocus();
    EXPECT_FALSE(crt->CaretShown());
}

TEST_F(ScreenWidget, ScrollBurstCoalescesFullRepaints)
{
    crt->SetImmediateRepaint(true);
    crt->GotoXY(1, 24);
    QCoreApplication::processEvents();
    FullPaintCounter counter(crt.get());
    crt->WriteBuf(QByteArray(30, '\n'));
    EXPECT_EQ(counter.full, 1); // forced when the counter passed 18, at the 20th scroll
    QCoreApplication::sendPostedEvents(crt.get(), TMJWcrt::kRepaintEvent);
    EXPECT_EQ(counter.full, 2);
    QCoreApplication::sendPostedEvents(crt.get(), TMJWcrt::kRepaintEvent);
    EXPECT_EQ(counter.full, 2);
}

TEST_F(ScreenWidget, DeferredRepaintsPaintOnceWhenTheEventLoopRuns)
{
    crt->GotoXY(1, 24);
    QCoreApplication::processEvents();
    FullPaintCounter counter(crt.get());
    crt->WriteBuf(QByteArray(30, '\n') + "abc");
    // The limit is passed here too, but without immediate repaint that only calls update, so
    // nothing is painted during the write.
    EXPECT_EQ(counter.full, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(counter.full, 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(counter.full, 1);
}

TEST_F(ScreenWidget, ScrolledTextShowsAfterTheQueuedRepaint)
{
    // Starts on row 24, so the line feed moves the text up to row 23. The new last row takes the
    // current blue background, while row 22 stays black.
    crt->WriteBuf("\033[24;1H\033[44mtop\r\n");
    QCoreApplication::sendPostedEvents(crt.get(), TMJWcrt::kRepaintEvent);
    const QImage img = Shot();
    EXPECT_EQ(EdgePixel(img, 1, 23), QColor(0, 0, 128));
    EXPECT_EQ(EdgePixel(img, 1, 24), QColor(0, 0, 128));
    EXPECT_EQ(EdgePixel(img, 1, 22), QColor(0, 0, 0));
}

TEST_F(ScreenWidget, CopyPutsTheSelectionOnTheClipboard)
{
    QClipboard* clip = QGuiApplication::clipboard();
    clip->setText(QStringLiteral("before"));
    // Without a selection copy2 leaves the clipboard as it was.
    crt->copy2();
    EXPECT_EQ(clip->text(), QStringLiteral("before"));

    // Eleven letters from column 70 fill row 3 up to column 80, so the rest wraps to the start of
    // row 4.
    crt->WriteBuf("\033[3;70H" + QByteArray(11, 'c') + "4....  \xe6\x97\xa5");
    // The selection runs on like text, not as a rectangle: row 4 is taken from column 1 although
    // the first point is in column 70. Blanks after its last character are not copied, but the two
    // inside it are.
    crt->Select({70, 3}, {80, 4});
    crt->copy2();
    EXPECT_EQ(clip->text(), QString::fromUtf8("ccccccccccc\r\n4....  \xe6\x97\xa5"));
    crt->Copy();
    // Empty rows are kept, so 24 rows give 24 pieces.
    EXPECT_EQ(clip->text().split(QStringLiteral("\r\n")).size(), 24);
}

TEST_F(ScreenWidget, WriteConvertsTextToLocalBytes)
{
    crt->Write(QString::fromUtf8("\xc3\xa9t\xc3\xa9"));
    crt->Writeln(QStringLiteral("!"));
    // Writeln adds a carriage return, which puts the cursor back in column 1.
    EXPECT_EQ(crt->WhereX(), 1);
    EXPECT_EQ(crt->Screen().ScreenLines().front(), "\xc3\xa9t\xc3\xa9!");
}

TEST_F(ScreenWidget, PrintsTheVisibleRows)
{
    crt->WriteBuf("first row\r\nsecond row");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QPrinter printer;
    // PDF output needs no real printer, and the temporary directory removes the file when the test
    // ends.
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("screen.pdf")));
    ASSERT_TRUE(crt->Print(printer));
    EXPECT_TRUE(printer.docName().endsWith(QStringLiteral(" - Print Screen")));
    EXPECT_GT(QFile(printer.outputFileName()).size(), 0);
}

TEST_F(ScreenWidget, KeysAndWheelGoToTheHost)
{
    int down = 0;
    int wheelDown = 0;
    int wheelUp = 0;
    QStringList press;
    QObject::connect(crt.get(), &TMJWcrt::OnKeyDown, [&](QKeyEvent*) { ++down; });
    QObject::connect(crt.get(), &TMJWcrt::OnKeyPress, [&](const QString& t) { press << t; });
    QObject::connect(crt.get(), &TMJWcrt::OnMouseWheelDown, [&](QWheelEvent*) { ++wheelDown; });
    QObject::connect(crt.get(), &TMJWcrt::OnMouseWheelUp, [&](QWheelEvent*) { ++wheelUp; });
    crt->activateWindow();
    crt->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return crt->hasFocus(); }));
    // Tab must arrive as a key press with the text of a tab and leave the focus where it is,
    // because focusNextPrevChild returns false.
    QTest::keyClick(crt.get(), Qt::Key_Tab);
    QTest::keyClick(crt.get(), Qt::Key_A);
    EXPECT_EQ(down, 2);
    EXPECT_EQ(press, (QStringList{QStringLiteral("\t"), QStringLiteral("a")}));
    EXPECT_TRUE(crt->hasFocus());

    const QPointF pos(10, 10);
    // The angle delta of -120 is negative, which wheelEvent reports as a turn down.
    QWheelEvent wheel(pos, crt->mapToGlobal(pos), {}, {0, -120}, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(crt.get(), &wheel);
    EXPECT_EQ(wheelDown, 1);
    EXPECT_EQ(wheelUp, 0);
}

TEST_F(ScreenWidget, ModeSwitchTakesTheModeFont)
{
    QFont f132(QStringLiteral("DejaVu Sans Mono"), 6);
    crt->SetFont132(f132);
    crt->Set132Mode();
    EXPECT_EQ(crt->Columns(), 132);
    EXPECT_EQ(crt->font().pointSize(), 6);
    // Both the column count and the cell width have changed, so the width must follow the new
    // font.
    EXPECT_EQ(crt->width(), 132 * crt->CharSize().width());
    crt->Set80Mode();
    EXPECT_EQ(crt->Columns(), 80);
}

} // namespace
} // namespace brisel
