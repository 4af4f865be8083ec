/*
 * Translates between Qt widgets and the settings store's window placements, colours and fonts.
 * Saving reads the widget's normal rectangle and its state into a placement with exclusive right
 * and bottom edges. Restoring turns the edges back into a rectangle, moves it if no screen shows
 * it, and applies geometry and state in a fixed order.
 */
#include "settings-qt/WidgetPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace virelo {

namespace {

constexpr Qt::WindowStates kSizeStates = Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen;

// A show command not listed here, including a hiding one, gives a plain window, since visibility
// is not part of these states.
Qt::WindowStates statesFor(const TWindowPlacement& p)
{
    switch (p.showCmd) {
    case swShowMinimized:
    case swMinimize:
    case swShowMinNoActive:
    case swForceMinimize:
        // Restoring a window minimised from maximised brings it back maximised.
        return (p.flags & wpfRestoreToMaximized) ? Qt::WindowMinimized | Qt::WindowMaximized
                                                 : Qt::WindowStates(Qt::WindowMinimized);
    case swShowMaximized:
        return Qt::WindowMaximized;
    default:
        return Qt::WindowNoState;
    }
}

QRect onSomeScreen(const QRect& rect)
{
    const auto screens = QGuiApplication::screens();
    for (const QScreen* screen : screens) {
        // Any overlap is enough, so a window that is partly off the screen stays where it was
        // saved.
        if (screen->availableGeometry().intersects(rect))
            return rect;
    }
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (primary == nullptr)
        return rect;
    QRect moved = rect;
    // Only the position changes; a window larger than the primary screen still reaches past its
    // edges.
    moved.moveTopLeft(primary->availableGeometry().topLeft());
    return moved;
}

} // namespace

TWindowPlacement WidgetPlacement::placement() const
{
    // A window minimised from maximised still has the maximised bit, so it takes this branch too
    // and its full-screen-sized geometry is not saved as normal.
    const QRect normal = widget_.isMaximized() || widget_.isFullScreen() ? widget_.normalGeometry() : widget_.geometry();
    const Qt::WindowStates states = widget_.windowState();
    TWindowPlacement p;
    // Minimised is tested first because both bits can be set; the maximised one then survives in
    // flags. Full screen has no show command here and is stored as maximised.
    if (states & Qt::WindowMinimized)
        p.showCmd = swShowMinimized;
    else if (states & (Qt::WindowMaximized | Qt::WindowFullScreen))
        p.showCmd = swShowMaximized;
    else
        p.showCmd = swShowNormal;
    p.flags = (states & Qt::WindowMinimized) && (states & Qt::WindowMaximized) ? wpfRestoreToMaximized : 0;
    p.left = normal.x();
    p.top = normal.y();
    // QRect::right() would be one less than this sum: x 40 and width 320 give 360, and
    // setPlacement gets 320 back as 360 - 40.
    p.right = normal.x() + normal.width();
    p.bottom = normal.y() + normal.height();
    return p;
}

void WidgetPlacement::setPlacement(const TWindowPlacement& p)
{
    const QRect normal = onSomeScreen(QRect(p.left, p.top, p.right - p.left, p.bottom - p.top));
    // Keeps state bits that have nothing to do with size, such as WindowActive.
    const Qt::WindowStates others = widget_.windowState() & ~kSizeStates;
    // The size states are cleared first so that setGeometry sets the normal rectangle, not that of
    // a maximised or minimised window.
    widget_.setWindowState(others);
    widget_.setGeometry(normal);
    widget_.setWindowState(others | statesFor(p));
}

int WidgetPlacement::left() const
{
    return widget_.x();
}

int WidgetPlacement::top() const
{
    return widget_.y();
}

void WidgetPlacement::setPosition(int left, int top)
{
    widget_.move(left, top);
}

int WidgetPlacement::width() const
{
    return widget_.width();
}

int WidgetPlacement::height() const
{
    return widget_.height();
}

void WidgetPlacement::setSize(int width, int height)
{
    widget_.resize(width, height);
}

QColor toQColor(TColor color)
{
    return QColor(redOf(color), greenOf(color), blueOf(color));
}

TColor toTColor(const QColor& color)
{
    // Alpha is not carried over, so a translucent colour comes back opaque.
    return colorFromRgb(color.red(), color.green(), color.blue());
}

QFont toQFont(const TIniGTFont& font)
{
    QFont qfont;
    // An empty name or a size of zero or less leaves the application's default font in place for
    // that part.
    if (!font.name.empty())
        qfont.setFamily(QString::fromStdString(font.name));
    if (font.size > 0)
        qfont.setPointSize(font.size);
    qfont.setBold(font.style & TIniGTFont::fsBold);
    qfont.setItalic(font.style & TIniGTFont::fsItalic);
    qfont.setUnderline(font.style & TIniGTFont::fsUnderline);
    qfont.setStrikeOut(font.style & TIniGTFont::fsStrikeOut);
    return qfont;
}

TIniGTFont toIniFont(const QFont& qfont, TColor color)
{
    TIniGTFont font;
    font.name = qfont.family().toStdString();
    if (qfont.pointSize() > 0) // a font sized in pixels keeps the default size
        font.size = qfont.pointSize();
    font.style = (qfont.bold() ? TIniGTFont::fsBold : 0) | (qfont.italic() ? TIniGTFont::fsItalic : 0)
        | (qfont.underline() ? TIniGTFont::fsUnderline : 0) | (qfont.strikeOut() ? TIniGTFont::fsStrikeOut : 0);
    font.color = color;
    return font;
}

} // namespace virelo
