/*
 * Maps a Qt key code to the bytes sent for it, through one switch without any state.
 */
#include "KeySequences.h"

namespace brisel {

QByteArray Vt220KeyBytes(int key, Qt::KeyboardModifiers modifiers)
{
    // Only Shift is looked at; Ctrl or Alt with one of these keys gives the plain sequence.
    if (modifiers & Qt::ShiftModifier)
        return {};
    switch (key) {
    case Qt::Key_Home: return QByteArray("\x1b[1~");
    case Qt::Key_Insert: return QByteArray("\x1b[2~");
    case Qt::Key_End: return QByteArray("\x1b[4~");
    case Qt::Key_PageUp: return QByteArray("\x1b[5~");
    case Qt::Key_PageDown: return QByteArray("\x1b[6~");
    case Qt::Key_F1: return QByteArray("\x1bOP");
    case Qt::Key_F2: return QByteArray("\x1bOQ");
    case Qt::Key_F3: return QByteArray("\x1bOR");
    case Qt::Key_F4: return QByteArray("\x1bOS");
    // The numbers are not consecutive: 16 and 22 are left out, so a code cannot be worked out by
    // counting on from F5.
    case Qt::Key_F5: return QByteArray("\x1b[15~");
    case Qt::Key_F6: return QByteArray("\x1b[17~");
    case Qt::Key_F7: return QByteArray("\x1b[18~");
    case Qt::Key_F8: return QByteArray("\x1b[19~");
    case Qt::Key_F9: return QByteArray("\x1b[20~");
    case Qt::Key_F10: return QByteArray("\x1b[21~");
    case Qt::Key_F11: return QByteArray("\x1b[23~");
    case Qt::Key_F12: return QByteArray("\x1b[24~");
    default: return {};
    }
}

} // namespace brisel
