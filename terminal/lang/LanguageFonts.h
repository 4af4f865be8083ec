#pragma once
// Windows font names as language files and the window's design give them, turned into fonts
// this desktop has. A name the system knows is used as it is; the Windows faces ("MS UI
// Gothic", "Courier New", "ＭＳ ゴシック", "Tahoma", ...) become the fontconfig match of their
// kind: a sans-serif or monospaced face, for Japanese where the name or the character set is.
#include <QFont>
#include <QString>

namespace brisel {

inline constexpr int kShiftJisCharset = 128;

// The user-interface font: `name` at `pointSize` for character set `charset`.
QFont LanguageUiFont(const QString& name, int charset, int pointSize);

// The screen's font (its size is left to the caller). Always a face whose cells are all one
// width, so the screen keeps its grid; a proportional name falls back to the monospaced match.
QFont LanguageScreenFont(const QString& name, int charset);

// The fontconfig family for a pattern such as "monospace:lang=ja"; empty when none matches.
QString FontconfigFamily(const QString& pattern);

// True when the font's average character, 'i' and 'W' have one width (the screen's cell is the
// average width).
bool HasFixedCells(const QFont& font);

} // namespace brisel
