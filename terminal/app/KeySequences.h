#pragma once
// The editing and function keys as a VT220 sends them (the layout xterm and the Linux console
// use too): Home ESC [1~, End ESC [4~, Insert ESC [2~, PgUp ESC [5~, PgDn ESC [6~, F1-F4
// ESC O P..S, F5-F12 ESC [15~ .. ESC [24~. Delete stays 127, as the terminal always sent it.
#include <QByteArray>
#include <Qt>

namespace brisel {

// The key's sequence, or nothing: for other keys, and with Shift held (Shift with these keys
// moves the screen's own view).
QByteArray Vt220KeyBytes(int key, Qt::KeyboardModifiers modifiers);

} // namespace brisel
