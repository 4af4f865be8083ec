#pragma once
// The window placement record as the settings files hold it, and the small interface a window
// offers so the settings store can read and apply it without knowing any widget toolkit.

namespace virelo {

// Show commands and placement flags keep their Windows numbers: they are what the files hold.
constexpr int swHide = 0;
constexpr int swShowNormal = 1;
constexpr int swShowMinimized = 2;
constexpr int swShowMaximized = 3;
constexpr int swMinimize = 6;
constexpr int swShowMinNoActive = 7;
constexpr int swRestore = 9;
constexpr int swForceMinimize = 11;

constexpr int wpfSetMinPosition = 1;
constexpr int wpfRestoreToMaximized = 2;

struct TWindowPlacement {
    int flags = 0;
    int showCmd = swShowNormal;
    int maxX = -1; // maximised position; -1 when the platform has none
    int maxY = -1;
    // Normal (restored) position; right and bottom are coordinates, not sizes.
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    bool operator==(const TWindowPlacement&) const = default;
};

class WindowPlacementTarget {
public:
    virtual ~WindowPlacementTarget() = default;

    virtual TWindowPlacement placement() const = 0;
    virtual void setPlacement(const TWindowPlacement& placement) = 0;

    virtual int left() const = 0;
    virtual int top() const = 0;
    virtual void setPosition(int left, int top) = 0;

    virtual int width() const = 0;
    virtual int height() const = 0;
    virtual void setSize(int width, int height) = 0;
};

} // namespace virelo
