// Painting, copy text and printing of the screen control.
#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QPrinter>
#include <QStringList>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "screen-widget/TMJWcrt.h"

namespace brisel {
namespace {

// Each line is decoded on its own, so a multi-byte character cut off at the end of one line cannot
// take in bytes of the next. An empty list gives an empty string.
QString JoinLines(const std::vector<std::string>& lines)
{
    QStringList out;
    for (const std::string& line : lines)
        out << QString::fromLocal8Bit(line.data(), static_cast<qsizetype>(line.size()));
    return out.join(QStringLiteral("\r\n"));
}

constexpr TColor kMatchBack = Rgb(255, 255, 0);
constexpr TColor kCurrentMatchBack = Rgb(255, 140, 0);
constexpr TColor kMatchText = Rgb(0, 0, 0);

} // namespace

void TMJWcrt::paintEvent(QPaintEvent* event)
{
    if (ownerDraw_)
        return;
    const QRect clip = event->rect();
    RenderCells(clip);
    QPainter painter(this);
    painter.drawImage(clip.topLeft(), frame_, clip);

    // The caret is remade at the cursor after each paint while focused.
    if (focused_ && Cursor()) {
        const QPoint cell(WhereX(), WhereY());
        if (caretShown_ && cell != caretCell_ && !clip.contains(CellRect(caretCell_)))
            update(CellRect(caretCell_));
        caretCell_ = cell;
        caretShown_ = true;
    }
    // Scrolled back, the cursor's row is elsewhere or out of view.
    if (caretShown_ && offset_ == 0) {
        const QRect caret = CellRect(caretCell_);
        if (!clip.contains(caret))
            update(caret);
        painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        painter.fillRect(caret.intersected(clip), Qt::white);
    }
}

void TMJWcrt::RenderCells(const QRect& clip)
{
    if (frame_.size() != size()) {
        frame_ = QImage(size(), QImage::Format_RGB32);
        frame_.fill(QColor(QRgb(screen_.BackColor())));
    }
    const int cw = charSize_.width();
    const int ch = charSize_.height();
    const int c0 = std::max(0, clip.left() / cw);
    const int c1 = std::min(Columns(), (clip.right() + 1 + cw - 1) / cw);
    const int r0 = std::max(0, clip.top() / ch);
    const int r1 = std::min(Rows(), (clip.bottom() + 1 + ch - 1) / ch);
    const bool selection = Slected();
    const auto stride = static_cast<std::size_t>(frame_.bytesPerLine());
    std::unique_ptr<QPainter> textPainter; // only for runs with multi-byte characters

    std::string bytes;
    std::vector<RowMatch> matches;
    for (int r = r0; r < r1; ++r) {
        const int gridRow = r + 1 - offset_;
        RowMatches(gridRow, matches);
        // A found text shows in the highlight colours, the current match in its own.
        auto shown = [&](int column0, const Cell& cell) {
            for (const RowMatch& m : matches)
                if (column0 >= m.first && column0 < m.end)
                    return Cell{cell.ch, kMatchText, m.current ? kCurrentMatchBack : kMatchBack};
            return cell;
        };
        for (int c = c0; c < c1;) {
            const Cell first = shown(c, screen_.CellAt(c + 1, gridRow));
            const bool selected = screen_.CellSelected(c + 1, gridRow);
            bytes.assign(1, static_cast<char>(first.ch));
            int n = 1;
            // With a selection every cell is its own run, so exchanged colours show per cell.
            if (!selection) {
                for (; c + n < c1; ++n) {
                    const Cell next = shown(c + n, screen_.CellAt(c + n + 1, gridRow));
                    if (next.text != first.text || next.back != first.back)
                        break;
                    bytes.push_back(static_cast<char>(next.ch));
                }
            }
            const TColor text = selected ? first.back : first.text;
            const TColor back = selected ? first.text : first.back;
            const QRect run(c * cw, r * ch, n * cw, ch);
            const bool single = std::all_of(bytes.begin(), bytes.end(), [](char b) {
                return static_cast<unsigned char>(b) < CellCache::kCached;
            });
            if (single) {
                CellCache::Pair& pair = cells_.For(text, back);
                const auto rowBytes = static_cast<std::size_t>(cw) * sizeof(uint32_t);
                uchar* dst = frame_.scanLine(run.top()) + static_cast<std::size_t>(run.left()) * sizeof(uint32_t);
                for (int i = 0; i < n; ++i, dst += rowBytes) {
                    const uint32_t* g = pair.Glyph(static_cast<uint8_t>(bytes[static_cast<std::size_t>(i)]));
                    for (int y = 0; y < ch; ++y)
                        std::memcpy(dst + static_cast<std::size_t>(y) * stride, g + static_cast<std::size_t>(y * cw), rowBytes);
                }
            } else {
                // Multi-byte characters become one glyph each, kept inside the run's cells.
                if (!textPainter) {
                    textPainter = std::make_unique<QPainter>(&frame_);
                    textPainter->setFont(font());
                }
                textPainter->setClipRect(run);
                textPainter->fillRect(run, QColor(QRgb(back)));
                textPainter->setPen(QColor(QRgb(text)));
                textPainter->drawText(run.left(), run.top() + ascent_,
                                      QString::fromLocal8Bit(bytes.data(), static_cast<qsizetype>(bytes.size())));
            }
            c += n;
        }
    }
}

QString TMJWcrt::SelectedText() const
{
    return JoinLines(screen_.SelectedLines());
}

QString TMJWcrt::ScreenText() const
{
    return JoinLines(screen_.ScreenLines());
}

bool TMJWcrt::Print()
{
    // A default QPrinter stands for the system's default printer; no dialog is shown.
    QPrinter printer;
    return Print(printer);
}

bool TMJWcrt::Print(QPrinter& printer)
{
    printer.setDocName(QGuiApplication::applicationDisplayName() + QStringLiteral(" - Print Screen"));
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    painter.setBackground(Qt::white);
    painter.setBrush(Qt::white);
    painter.setFont(printerFont_);
    painter.setPen(Qt::black);
    // Measured for the printer, whose resolution differs from the screen's, so that line steps and
    // page height are in the same units.
    const QFontMetrics fm(printerFont_, &printer);
    const int page = painter.viewport().height();
    int y = 0;
    for (int r = 1; r <= Rows(); ++r) {
        // With a page of 100 and a line height and spacing of 15, six rows fit; the seventh would
        // end at 105 and opens a new page. The y > 0 test keeps a page too short for one line from
        // being left empty.
        if (y + fm.height() > page && y > 0) {
            printer.newPage();
            y = 0;
        }
        const std::string row = screen_.RowBytes(r, Columns());
        painter.drawText(0, y + fm.ascent(), QString::fromLocal8Bit(row.data(), static_cast<qsizetype>(row.size())));
        y += fm.lineSpacing();
    }
    return painter.end();
}

} // namespace brisel
