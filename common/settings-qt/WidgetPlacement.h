#pragma once
// Applies the settings store's window placement, position and size to a Qt top-level widget,
// and converts its colours and fonts to Qt's.
#include "settings/IniGT.h"
#include "settings/WindowPlacement.h"

#include <QColor>
#include <QFont>

class QWidget;

namespace virelo {

// The normal position is the widget's geometry without its frame (normalGeometry while it is
// maximised); position and size are its frame position and inner size, as Qt's move()/resize()
// take them. X11 and Wayland have no maximised position: it reads as -1, -1 and is ignored.
class WidgetPlacement : public WindowPlacementTarget {
public:
    explicit WidgetPlacement(QWidget& widget)
        : widget_(widget) {}

    TWindowPlacement placement() const override;
    // Sets the normal geometry first, then the state, so a maximised window restores to it.
    // A normal position that no screen shows is moved onto the primary screen, as the
    // platform placement service did. A hidden widget stays hidden.
    void setPlacement(const TWindowPlacement& placement) override;

    int left() const override;
    int top() const override;
    void setPosition(int left, int top) override;
    int width() const override;
    int height() const override;
    void setSize(int width, int height) override;

private:
    QWidget& widget_;
};

QColor toQColor(TColor color);
TColor toTColor(const QColor& color);
// The font's colour is not part of QFont; widgets apply it to their palette.
QFont toQFont(const TIniGTFont& font);
TIniGTFont toIniFont(const QFont& font, TColor color);

} // namespace virelo
