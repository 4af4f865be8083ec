#pragma once
// Line ends on the way out: what Enter sends, what pasted text's line breaks become, and how the
// local echo shows a sent line end on the screen.
#include <QByteArray>

#include "Extras.h"
#include "screen/ScreenBuffer.h"

namespace brisel {

// The bytes Enter sends ("as is" is no choice for a key: it sends CR).
QByteArray EnterBytes(TSendLineEnd choice);

// Every line break of `text` (CR LF, a lone CR, a lone LF) as `choice`; "as is" keeps them.
QByteArray ConvertLineEnds(const QByteArray& text, TSendLineEnd choice);

// What the screen is given to echo `sent`: each line end becomes one new line under the
// screen's own line-break mode (a CR alone would only return to the row's start).
QByteArray EchoLineEnds(const QByteArray& sent, TLineBreak screenMode);

} // namespace brisel
