// The receive and transmit paths: received bytes to the screen or the hex view and the log,
// typed keys and pasted text to the line, the clipboard commands and the log file.
#include "Form1.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>

#include "KeySequences.h"
#include "LineEnds.h"
#include "SerialComm.h"
#include "TelnetClient.h"
#include "screen-widget/TMJWcrt.h"

namespace brisel {

// Carries bytes between the line and the screen, hex view, log and clipboard. Serial input is
// offered to a running transfer first and reaches the views and the log only if it is not taken;
// Telnet input goes straight to the screen. Key-down handlers deal with keys that have fixed byte
// sequences and set keyDownConsumed_, so that the key-press handlers skip the same key. Typed
// bytes meet in SendTyped, which echoes, shows and sends them, while paste has its own path.
void TForm1::Comm1RxBuf(const char* data, qsizetype size)
{
    // The order matters: RouteToTransfer sees the bytes before TransferExecuting is tested, so a
    // transfer gets its data, and what it declines during a transfer is dropped rather than
    // displayed.
    if (DisconnectFlag || RouteToTransfer(data, size) || TransferExecuting)
        return;
    // Binary mode chooses which view is always fed; BothUpdate adds the other one.
    if (ActionBinaryMode->isChecked()) {
        hex_.PutStr(true, data, size);
        if (Prop.BothUpdate)
            screen_.WriteBuf(data, size);
    } else {
        screen_.WriteBuf(data, size);
        if (Prop.BothUpdate)
            hex_.PutStr(true, data, size);
    }
    // The log takes the bytes as received, whichever view is showing.
    LogBytes(data, size);
    CaptureReceived(data, size);
}

void TForm1::TnCnx1DataAvailable(const QByteArray& data) { screen_.WriteBuf(data.constData(), data.size()); }

namespace {

// An empty result means the key has no fixed sequence here; the callers use that to decide whether
// the key is theirs.
QByteArray SpecialKeyBytes(int key)
{
    switch (key) {
    case Qt::Key_Left: return QByteArray("\x1b[D");
    case Qt::Key_Up: return QByteArray("\x1b[A");
    case Qt::Key_Right: return QByteArray("\x1b[C");
    case Qt::Key_Down: return QByteArray("\x1b[B");
    case Qt::Key_Delete: return QByteArray("\x7f");
    default: return {};
    }
}

} // namespace

QByteArray TForm1::EnterAsChosen(const QByteArray& typed) const
{
    // Only a lone carriage return counts as Enter. Longer input that contains one, such as "a\r",
    // passes unchanged.
    return typed == "\r" ? EnterBytes(Extras.EnterSends) : typed;
}

// toHexAsSent and echoToScreen are the caller's choice for its view; the screen echo also needs
// ActionEchoBack checked. The caller must have made sure that the line is open.
void TForm1::SendTyped(const QByteArray& bytes, bool toHexAsSent, bool echoToScreen)
{
    if (echoToScreen && ActionEchoBack->isChecked()) {
        // Line ends are adapted for display only; the line gets the original bytes.
        const QByteArray echo = EchoLineEnds(bytes, screen_.LineBreak());
        screen_.WriteBuf(echo.constData(), echo.size());
    }
    if (toHexAsSent)
        hex_.PutStr(false, bytes.constData(), bytes.size());
    if (FNowConnectionMode == TSTTelnet)
        telnet_->Send(bytes.constData(), bytes.size());
    else
        comm_->Write(bytes.constData(), bytes.size()); // a failure is left to the device watcher
    // Typing ends a selection, which also disables the copy command.
    if (Selecting) {
        ScreenDeselect();
    }
}

void TForm1::MJWcrt1KeyPress(const QString& text)
{
    // Reads and clears the flag in one step, so it suppresses only the text belonging to the key
    // that MJWcrt1KeyDown just handled.
    if (std::exchange(keyDownConsumed_, false))
        return;
    if (FNowConnectionMode == TSTTelnet) {
        // A key pressed while disconnected starts the connection and is not itself sent. The
        // serial branch does the same.
        if (!telnet_->Connected()) {
            ActionTelnetConnectExecute();
            return;
        }
        // The low 8 bits of each character, as the Telnet client always sent them.
        QByteArray bytes;
        // For example U+20AC becomes the single byte 0xAC.
        for (QChar c : text)
            bytes += static_cast<char>(c.unicode() & 0xFF);
        SendTyped(EnterAsChosen(bytes), Prop.BothUpdate, true);
        return;
    }
    if (!SerialOpen()) {
        ActionConnectExecute();
        return;
    }
    if (TransferExecuting)
        return;
    // Every byte of the character in the local encoding.
    SendTyped(EnterAsChosen(text.toLocal8Bit()), Prop.BothUpdate, true);
}

bool TForm1::MJWcrt1KeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    // Every key event starts here: a key without text (an arrow) leaves no keypress behind to
    // clear the flag, and the next typed character must not be taken for its text.
    keyDownConsumed_ = false;
    // The fixed sequences win; the VT220 table is asked only for keys they leave open, and only
    // when the option is on.
    QByteArray bytes = SpecialKeyBytes(key);
    if (bytes.isEmpty() && Extras.Vt220Keys)
        bytes = Vt220KeyBytes(key, modifiers);
    if (bytes.isEmpty())
        return false;
    keyDownConsumed_ = true;
    // During a serial transfer neither branch applies: the key is neither sent nor used to
    // connect, yet it still counts as handled.
    if (FNowConnectionMode == TSTTelnet ? telnet_->Connected() : (SerialOpen() && !TransferExecuting)) {
        SendTyped(bytes, Prop.BothUpdate && FNowConnectionMode != TSTTelnet, true);
    } else if (!Connected()) {
        if (FNowConnectionMode == TSTTelnet)
            ActionTelnetConnectExecute();
        else
            ActionConnectExecute();
    }
    return true;
}

// Typing in the hex view always records the sent bytes there, and echoes to the screen only
// outside binary mode.
void TForm1::HexDKeyPress(const QString& text)
{
    if (std::exchange(keyDownConsumed_, false))
        return;
    const bool binary = ActionBinaryMode->isChecked();
    if (FNowConnectionMode == TSTTelnet) {
        if (!telnet_->Connected()) {
            ActionTelnetConnectExecute();
            return;
        }
        QByteArray bytes;
        for (QChar c : text) {
            QByteArray local = QString(c).toLocal8Bit();
            // A character that does not become exactly one byte in the local encoding is sent as
            // '?', so each one stays a single byte. The serial branch below takes the low 8 bits
            // instead.
            bytes += local.size() == 1 ? local[0] : '?';
        }
        SendTyped(EnterAsChosen(bytes), true, !binary);
        return;
    }
    if (!SerialOpen()) {
        ActionConnectExecute();
        return;
    }
    if (TransferExecuting)
        return;
    QByteArray bytes;
    for (QChar c : text)
        bytes += static_cast<char>(c.unicode() & 0xFF);
    SendTyped(EnterAsChosen(bytes), true, !binary);
}

// Works like MJWcrt1KeyDown but knows only the fixed sequences, without the VT220 keys.
bool TForm1::HexDKeyDown(int key)
{
    keyDownConsumed_ = false;
    const QByteArray bytes = SpecialKeyBytes(key);
    if (bytes.isEmpty())
        return false;
    keyDownConsumed_ = true;
    const bool binary = ActionBinaryMode->isChecked();
    if (FNowConnectionMode == TSTTelnet ? telnet_->Connected() : (SerialOpen() && !TransferExecuting)) {
        // Serial keys are always shown in the hex view, Telnet keys only in binary mode.
        SendTyped(bytes, FNowConnectionMode == TSTTelnet ? binary : true, !binary);
    } else if (!Connected()) {
        if (FNowConnectionMode == TSTTelnet)
            ActionTelnetConnectExecute();
        else
            ActionConnectExecute();
    }
    return true;
}

void TForm1::ActionBinaryModeExecute()
{
    // The action toggles its own check when triggered from a menu; called directly, toggle here.
    if (sender() != ActionBinaryMode)
        ActionBinaryMode->setChecked(!ActionBinaryMode->isChecked());
    emit BinaryModeChanged(ActionBinaryMode->isChecked());
    emit FocusRequested();
}

void TForm1::ActionEchoBackExecute()
{
    if (sender() != ActionEchoBack)
        ActionEchoBack->setChecked(!ActionEchoBack->isChecked());
}

void TForm1::ScreenSelect(QPoint from, QPoint to)
{
    // The corners are kept for MJWcrt1MouseUp, which shows them again, and Selecting tells
    // SendTyped that there is a selection to remove.
    DrugS = from;
    DrugE = to;
    Selecting = true;
    screen_.Select(from, to);
    screen_.Paint();
    ActionCopy->setEnabled(true);
    SetMessage(QStringLiteral("%1,%2 - %3,%4").arg(from.x()).arg(from.y()).arg(to.x()).arg(to.y()), TMessageIcon::None);
}

void TForm1::ScreenDeselect()
{
    Selecting = false;
    screen_.DesSlect();
    screen_.Paint();
    ActionCopy->setEnabled(false);
}

void TForm1::MJWcrt1MouseDown(Qt::MouseButton button, QPoint cell)
{
    if (button == Qt::LeftButton) {
        // ScreenDeselect clears Selecting, so it has to come before the new start is recorded. The
        // right button leaves the selection alone, so it can still be copied.
        ScreenDeselect();
        Selecting = true;
        DrugS = cell;
    } else if (button != Qt::RightButton) {
        ScreenDeselect();
        SetMessage(QString(), TMessageIcon::None);
    }
}

void TForm1::MJWcrt1MouseMove(bool leftHeld, QPoint cell)
{
    if (leftHeld && Selecting)
        ScreenSelect(DrugS, cell);
}

void TForm1::MJWcrt1MouseUp()
{
    // Copy is enabled by ScreenSelect during a drag, so a plain click, which disabled it on the
    // way down, shows no coordinates.
    if (ActionCopy->isEnabled())
        SetMessage(QStringLiteral("%1,%2 - %3,%4").arg(DrugS.x()).arg(DrugS.y()).arg(DrugE.x()).arg(DrugE.y()), TMessageIcon::None);
    else
        SetMessage(QString(), TMessageIcon::None);
    RestartFileNameTimer(true);
}

void TForm1::HexCellSelected()
{
    if (ActionBinaryMode->isChecked())
        ActionCopy->setEnabled(true);
}

void TForm1::ActionCopyExecute()
{
    if (!ActionBinaryMode->isChecked()) {
        screen_.copy2();
        return;
    }
    // The hex view supplies its selection through this callback. Without one, or with an invalid
    // rectangle, the clipboard keeps its content.
    if (!HexSelection)
        return;
    QRect r = HexSelection();
    if (r.isValid())
        QGuiApplication::clipboard()->setText(hex_.CopyText(r.left(), r.top(), r.right(), r.bottom()));
}

void TForm1::ActionSelectAllExecute()
{
    if (ActionBinaryMode->isChecked()) {
        if (HexSelectAll)
            HexSelectAll();
        ActionCopy->setEnabled(true);
        return;
    }
    // Cells count from 1, so an 80 by 24 screen is selected from 1,1 to 80,24.
    ScreenSelect(QPoint(1, 1), QPoint(screen_.Columns(), screen_.Rows()));
}

void TForm1::ActionPasteExecute()
{
    // Converted once, before the echo is derived, so the screen, hex view and line all start from
    // the same bytes.
    const QByteArray bytes = ConvertLineEnds(QGuiApplication::clipboard()->text().toLocal8Bit(), Extras.PasteLineEnds);
    const QByteArray echo = EchoLineEnds(bytes, screen_.LineBreak());
    screen_.DesSlect();
    const bool binary = ActionBinaryMode->isChecked();
    // With no open connection for the current mode nothing is sent; unlike a typed key, a paste
    // does not start one.
    if (FNowConnectionMode == TSTCom && SerialOpen()) {
        if (ActionEchoBack->isChecked() && !binary)
            screen_.WriteBuf(echo.constData(), echo.size());
        if (binary || Prop.BothUpdate)
            hex_.PutStr(false, bytes.constData(), bytes.size());
        comm_->Write(bytes.constData(), bytes.size());
    } else if (FNowConnectionMode == TSTTelnet && telnet_->Connected()) {
        if (ActionEchoBack->isChecked() && !binary)
            screen_.WriteBuf(echo.constData(), echo.size());
        telnet_->Send(bytes.constData(), bytes.size());
        // Telnet pastes reach the hex view in binary mode only; BothUpdate counts just for the
        // serial port.
        if (binary)
            hex_.PutStr(false, bytes.constData(), bytes.size());
    }
    if (binary)
        screen_.DesSlect();
    UpdateToolButton();
}

void TForm1::ActionLogToFileExecute()
{
    SetLogging(!Logging);
    UpdateToolButton();
}

void TForm1::SetLogging(bool on)
{
    // Asking for the state already in force does nothing. A cancelled dialog or a failed open
    // leaves Logging false, so callers should read the flag afterwards.
    if (on && !Logging) {
        QString name = desktop_.AskLogFile(QStringLiteral("SELECT LOG FILE"), lastLogFolder_, Extras.LogAppend);
        if (name.isEmpty())
            return;
        logFile_.close();
        logFile_.setFileName(name);
        const QIODevice::OpenMode keep = Extras.LogAppend ? QIODevice::Append : QIODevice::Truncate;
        // Unbuffered writes go directly to the system, so LogBytes learns of a failed write at
        // once and not at some later flush.
        if (logFile_.open(QIODevice::WriteOnly | keep | QIODevice::Unbuffered)) {
            Logging = true;
            // The timestamp choice is fixed when the log opens, so changing the option midway does
            // not mix two formats in one file. The new stamper carries nothing over from the
            // previous log.
            logTimestamps_ = Extras.LogTimestamps;
            logStamper_ = TLogStamper();
            lastLogFolder_ = QFileInfo(name).absolutePath();
        } else {
            SetMessage(name + ": " + logFile_.errorString(), TMessageIcon::Failure);
            logFile_.close();
        }
    } else if (!on && Logging) {
        logFile_.close();
        Logging = false;
    }
}

void TForm1::LogBytes(const char* data, qsizetype size)
{
    if (!Logging || size <= 0)
        return;
    // Lives outside the if because data points into it until the write below is done.
    QByteArray stamped;
    if (logTimestamps_) {
        stamped = logStamper_.Stamp(data, size, QDateTime::currentDateTime());
        data = stamped.constData();
        size = stamped.size();
    }
    // size is by now the stamped length, so the comparison covers the timestamps too.
    if (logFile_.write(data, size) != size) {
        // A full disk: stop rather than keep a log with holes.
        logFile_.close();
        Logging = false;
        SetMessage(QStringLiteral("Log file write failed"), TMessageIcon::Failure);
        UpdateToolButton();
    }
}

} // namespace brisel
