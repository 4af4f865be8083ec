// The view over the screen and its history: scrolling back, the keys that do it, and find.
#include <QKeyEvent>

#include <algorithm>

#include "screen-widget/TMJWcrt.h"

namespace brisel {

void TMJWcrt::ScrollView(int rows)
{
    SetViewOffset(offset_ + rows);
}

void TMJWcrt::SetViewOffset(int offset)
{
    offset = std::clamp(offset, 0, static_cast<int>(screen_.History().Size()));
    if (offset == offset_)
        return;
    offset_ = offset;
    if (offset_ == 0)
        newRows_ = 0;
    Invalidate(rect());
    emit ViewChanged();
}

void TMJWcrt::SetHistoryRows(int rows)
{
    screen_.History().SetCapacity(static_cast<std::size_t>(std::max(0, rows)));
    offset_ = std::min(offset_, static_cast<int>(screen_.History().Size()));
    if (offset_ == 0)
        newRows_ = 0;
    Invalidate(rect());
    emit ViewChanged();
}

void TMJWcrt::ClearScreenAndHistory()
{
    screen_.DesSlect();
    screen_.History().Clear();
    finder_.Clear();
    offset_ = 0;
    newRows_ = 0;
    screen_.ClrScr();
    emit ViewChanged();
}

bool TMJWcrt::ViewKey(const QKeyEvent& event)
{
    if ((event.modifiers() & ~Qt::KeypadModifier) != Qt::ShiftModifier)
        return false;
    switch (event.key()) {
    case Qt::Key_PageUp: ScrollView(std::max(1, Rows() - 1)); return true;
    case Qt::Key_PageDown: ScrollView(-std::max(1, Rows() - 1)); return true;
    case Qt::Key_Home: ScrollToTop(); return true;
    case Qt::Key_End: ScrollToBottom(); return true;
    default: return false;
    }
}

void TMJWcrt::FindText(const QString& text, bool matchCase)
{
    finder_.Search(screen_, text.toLocal8Bit().toStdString(), matchCase);
    ShowCurrentMatch();
}

void TMJWcrt::FindNext()
{
    finder_.Search(screen_, finder_.Needle(), finder_.MatchCase());
    finder_.Next();
    ShowCurrentMatch();
}

void TMJWcrt::FindPrevious()
{
    finder_.Search(screen_, finder_.Needle(), finder_.MatchCase());
    finder_.Previous();
    ShowCurrentMatch();
}

void TMJWcrt::RefreshFind()
{
    finder_.Search(screen_, finder_.Needle(), finder_.MatchCase());
    Invalidate(rect());
}

void TMJWcrt::ClearFind()
{
    finder_.Clear();
    Invalidate(rect());
}

void TMJWcrt::ShowCurrentMatch()
{
    if (const TextMatch* m = finder_.CurrentMatch()) {
        // Scrolled only as far as it takes to bring the match into the view.
        const auto row = static_cast<int>(screen_.RowOfLine(m->line));
        const int viewRow = row + offset_;
        if (viewRow < 1)
            SetViewOffset(1 - row);
        else if (viewRow > Rows())
            SetViewOffset(Rows() - row);
    }
    Invalidate(rect());
}

void TMJWcrt::RowMatches(int gridRow, std::vector<RowMatch>& out) const
{
    out.clear();
    const std::vector<TextMatch>& all = finder_.Matches();
    if (all.empty())
        return;
    const int64_t line = screen_.LineOfRow(gridRow);
    auto at = std::lower_bound(all.begin(), all.end(), line, [](const TextMatch& m, int64_t l) { return m.line < l; });
    const TextMatch* current = finder_.CurrentMatch();
    for (; at != all.end() && at->line == line; ++at)
        out.push_back({at->column - 1, at->column - 1 + at->length, current && *current == *at});
}

} // namespace brisel
