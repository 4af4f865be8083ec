// Connection control: opening and closing the serial port and the Telnet session, the port
// hand-over with the configurator, the device watcher and the command states.
#include "Form1.h"
#include "Form1Transfer.h"

#include <QFileInfo>

#include "PropertyChoices.h"
#include "SerialComm.h"
#include "TelnetClient.h"
#include "channel/PortMessage.h"
#include "channel/SendData.h"
#include "ports/ComDevices.h"
#include "screen-widget/TMJWcrt.h"
#include "serial/PortMap.h"

namespace brisel {

// Opens and closes the serial port, runs the Telnet session beside it, and keeps the connection
// text, messages and command states in step. OpenPort does the serial opens and closes Telnet
// first. A serial close has two stages: the request detaches the receive callback and sets
// DisconnectFlag, then DisconnectTimerTimer closes the port from a single-shot timer.
// DisconnectFlag stays set until Comm1Open clears it. DeviceCheck and OnComSharing start the same
// opens and closes when the device or a peer program calls for them.
bool TForm1::SerialOpen() const { return comm_->Connected(); }

bool TForm1::Connected() const { return comm_->Connected() || telnet_->Connected(); }

// A close request sets this callback to null, so OpenPort and the settings methods install it
// again. Repeating the call is harmless, as it only replaces one lambda with an equal one.
void TForm1::AttachReceive()
{
    comm_->OnRxBuf = [this](const char* data, qsizetype size) { Comm1RxBuf(data, size); };
}

void TForm1::ComboUpdate()
{
    // Declared outside the if because source may point into it and must stay valid until
    // ReadPortList returns. An injected deviceSource_ takes precedence over the system one.
    std::unique_ptr<virelo::TDeviceSource> systemSource;
    virelo::TDeviceSource* source = deviceSource_.get();
    if (!source) {
        systemSource = virelo::MakeSystemDeviceSource();
        source = systemSource.get();
    }
    portList_ = virelo::ReadPortList(virelo::TPortListStyle::Terminal, *source);
    emit PortListChanged();
}

// Searches the list last read by ComboUpdate, not the system itself, so a caller that needs the
// present state must run ComboUpdate first, as DeviceCheck does.
bool TForm1::CheckComAvailable() const { return virelo::IndexOfPort(portList_, PortName()) >= 0; }

void TForm1::ShowConnectionText()
{
    connectionField_ = ConnectionText(Prop);
    emit ConnectionTextChanged(connectionField_);
    emit BaudrateTextChanged(QString::number(Prop.Baudrate));
}

void TForm1::SetConnectionMode(TSTHostMode mode)
{
    // The mode is stored even when it is TSTNon, but listeners hear only of the other modes.
    FNowConnectionMode = mode;
    if (mode != TSTNon)
        emit ConnectionModeChanged(mode);
}

void TForm1::ApplyFlowControl(int kind)
{
    // Works on a copy, so Prop keeps the user's flow control and a later LineSettingsOf(Prop)
    // brings it back.
    TProp p = Prop;
    p.FlowControl = kind;
    comm_->Purge();
    comm_->Apply(LineSettingsOf(p));
    comm_->Purge();
    if (comm_->Connected() && kind != 2)
        comm_->Port().setRts(false);
}

bool TForm1::ApplyLineSettings() { return comm_->Apply(LineSettingsOf(Prop)); }

void TForm1::KeepMessageOverClose()
{
    // Must be set before the close happens: Comm1Close reads the flag once to decide whether to
    // clear the message, then resets it.
    keepMessageOnClose_ = true;
    if (bridge_)
        Front().HoldMessage();
}

void TForm1::ShowPortFailure()
{
    // A beep alone says nothing on a desktop without sound; the reason stays until something
    // new happens (the upload file's name does not come back over it).
    RestartFileNameTimer(false);
    SetMessage(PortName() + ": " + comm_->LastError(), TMessageIcon::Failure);
}

void TForm1::AnnouncePort(int32_t kind)
{
    // The receiver is created on first need. If that fails, nothing is sent and the caller carries
    // on without the announcement.
    if (comSharing_->HasReceiver() || comSharing_->CreateReceiver())
        virelo::SendPortMessage(*comSharing_, kind, PortName());
}

// With announce false the peer gets no open request; RemoteOpen uses that, because the open is
// itself an answer to a peer message. Returns false after a beep when no port was opened.
bool TForm1::OpenPort(bool announce)
{
    ComboUpdate();
    AttachReceive();
    emit FocusRequested();
    // The request goes out before the open, since a peer holding the port has to let go of it
    // first.
    if (announce)
        AnnouncePort(virelo::kPortOpenRequest);
    telnet_->Close();
    const QString path = QString::fromStdString(virelo::comDevicePath(static_cast<int>(Prop.PortNum)));
    // The Telnet entry is tested first, so Open is not tried for it. That case gives only the
    // beep, as there is no port error to show.
    if (Prop.PortNum == kTelnetPortNum || !comm_->Open(path, LineSettingsOf(Prop), Prop.DtrControl != 0)) {
        desktop_.Beep(TSound::Error);
        if (Prop.PortNum != kTelnetPortNum)
            ShowPortFailure();
        return false;
    }
    screen_.SetCursor(true);
    return true;
}

void TForm1::ActionConnectExecute()
{
    // A connect started here begins afresh: no message is held over from an earlier close, and the
    // hand-over state is dropped so that an old peer request cannot act on this connection.
    keepMessageOnClose_ = false;
    handOver_.Forget();
    OpenPort(true);
    UpdateToolButton();
}

void TForm1::Comm1Open()
{
    // Until this is cleared, Comm1RxBuf throws away whatever arrives. Clearing
    // DeviceForceDisconnected as well stops DeviceCheck from treating a later ordinary close as a
    // lost device.
    DisconnectFlag = false;
    DeviceForceDisconnected = false;
    ShowConnectionText();
    SetMessage(QString(), TMessageIcon::None);
    emit ProgressChanged(0);
    ClipboardChanged();
    RestartFileNameTimer(true);
    UpdateToolButton();
}

void TForm1::ActionDisconnectExecute()
{
    if (!SerialOpen())
        return;
    comm_->OnRxBuf = nullptr;
    DisconnectFlag = true;
    remoteClose_ = false;
    // The close runs from the event loop after the caller has returned, so DeviceCheck can still
    // set its message and DeviceForceDisconnected before Comm1Close is reached.
    QTimer::singleShot(1, this, &TForm1::DisconnectTimerTimer);
}

void TForm1::RemoteClose()
{
    comm_->OnRxBuf = nullptr;
    DisconnectFlag = true;
    remoteClose_ = true;
    // An open port is closed after 1 ms. With no port open there is nothing to release, and the
    // rest of the handler follows after 500 ms.
    QTimer::singleShot(SerialOpen() ? 1 : 500, this, &TForm1::DisconnectTimerTimer);
}

void TForm1::DisconnectTimerTimer()
{
    // Transfers are cancelled by the transfer front end when it is wired in. The port goes
    // before the port list is refreshed: the peer that asked for it waits only 300 ms.
    if (SerialOpen()) {
        // Kind 0 also makes ApplyFlowControl drop RTS, which kind 2 would leave alone. Prop is
        // untouched, so the next open uses the chosen flow control again.
        ApplyFlowControl(0);
        comm_->Purge();
        comm_->Close();
    }
    ComboUpdate();
    // After a peer's request the hand-over state is kept, because a later message may lead to
    // ReopenPort, and no release notice is sent back. remoteClose_ is reset only after this test.
    if (!remoteClose_) {
        handOver_.Forget();
        AnnouncePort(virelo::kPortReleaseNotice);
    }
    remoteClose_ = false;
    AttachReceive();
    UpdateToolButton();
}

void TForm1::Comm1Close()
{
    connectionField_.clear();
    emit ConnectionTextChanged(QString());
    // A close the user did not ask for keeps its reason in the message field.
    if (!keepMessageOnClose_)
        SetMessage(QString(), TMessageIcon::None);
    // The hold lasts for one close only; the next one clears the message field again unless
    // KeepMessageOverClose is called anew.
    keepMessageOnClose_ = false;
    emit ProgressChanged(0);
    TransferPortClosed();
    TransferExecuting = false;
    ComboUpdate();
    UpdateToolButton();
}

void TForm1::RemoteOpen()
{
    OpenPort(false);
    UpdateToolButton();
}

void TForm1::OnComSharing()
{
    // The decision rests on the peer's message together with our own port name and open state.
    // None means that the message asks nothing of this window.
    switch (handOver_.Received(comSharing_->DataKind, comSharing_->Str(), PortName(), SerialOpen())) {
    case virelo::THandOverStep::ClosePort:
        // The hold comes first and the text is set after RemoteClose, which only schedules the
        // close; Comm1Close then finds the flag and leaves the text standing.
        KeepMessageOverClose();
        RemoteClose();
        SetMessage("[Remote]" + PortName() + " Close", TMessageIcon::Success);
        break;
    case virelo::THandOverStep::ReopenPort:
        RemoteOpen();
        SetMessage("[Remote]" + PortName() + " Open", TMessageIcon::Success);
        break;
    case virelo::THandOverStep::None:
        break;
    }
}

void TForm1::DeviceCheck()
{
    ComboUpdate();
    const bool available = CheckComAvailable();
    // The port vanished while open: it is closed and marked for reconnection. Once it is listed
    // again, the other branch opens it. If that open fails, DeviceForceDisconnected stays true and
    // the next check tries again. A port the user closed lacks the mark and is left closed.
    if (SerialOpen() && !available) {
        KeepMessageOverClose();
        ActionDisconnectExecute();
        RestartFileNameTimer(false);
        SetMessage("[Device]" + PortName() + " Force Close", TMessageIcon::Failure);
        DeviceForceDisconnected = true;
    } else if (available && !SerialOpen() && DeviceForceDisconnected) {
        ActionConnectExecute();
        SetMessage("[Device]" + PortName() + " Reconnect", TMessageIcon::Success);
    }
}

// before holds the properties from ahead of the dialog and serves both to detect a changed port
// and to roll back. With ok false only the receive callback and the command states are renewed.
void TForm1::ApplyProperties(bool ok, const TProp& before)
{
    AttachReceive();
    if (ok) {
        SetConnectionMode(HostModeOf(Prop.PortNum));
        hex_.MaxColCount = Prop.MaxColCount;
        // The dialog offers another port only while none is open; one open now came back behind
        // it (the adapter returned) and is no longer the port chosen.
        if (SerialOpen() && Prop.PortNum != before.PortNum) {
            ActionDisconnectExecute();
        } else if (SerialOpen()) {
            emit FocusRequested();
            // The failure is shown before the old settings are applied again, because
            // ShowPortFailure reads LastError and another Apply could replace it. The rollback
            // restores the whole of Prop, not just the line settings.
            if (!ApplyLineSettings()) {
                ShowPortFailure();
                Prop = before;
                ApplyLineSettings();
                desktop_.Beep(TSound::Error);
            } else if (Prop.FlowControl != 2) {
                comm_->Port().setRts(false);
            }
        }
        ShowConnectionText();
        emit FitWindowRequested();
    }
    UpdateToolButton();
}

void TForm1::ApplyBaudrate(uint32_t rate)
{
    // A refused rate puts the old properties back and applies them again, so ShowConnectionText
    // then displays the rate that was in force before.
    const TProp before = Prop;
    AttachReceive();
    SetConnectionMode(HostModeOf(Prop.PortNum));
    emit FocusRequested();
    Prop.Baudrate = rate;
    if (!ApplyLineSettings()) {
        Prop = before;
        ApplyLineSettings();
        desktop_.Beep(TSound::Error);
    }
    ShowConnectionText();
}

// Returns true only if the new rate was accepted. Unlike ApplyBaudrate it disconnects when even
// the old settings fail.
bool TForm1::ChangeBaudrate(uint32_t rate)
{
    if (Prop.PortNum == kTelnetPortNum)
        return false;
    AttachReceive();
    emit FocusRequested();
    TProp p = Prop;
    p.Baudrate = rate;
    bool result = false;
    // Say Prop holds 9600 and 250000 is asked for. If accepted, Prop becomes 250000. If refused,
    // the settings with 9600 are applied and Prop takes the rate comm_ then reports. If that fails
    // too, the port is closed.
    if (comm_->Apply(LineSettingsOf(p))) {
        Prop.Baudrate = rate;
        result = true;
    } else if (comm_->Apply(LineSettingsOf(Prop))) {
        Prop.Baudrate = comm_->Settings().baudRate;
    } else {
        ActionDisconnectExecute();
    }
    ShowConnectionText();
    return result;
}

void TForm1::BaudrateTextEntered(const QString& text)
{
    bool ok = false;
    // " 9600 " gives 9600, while "96k", "-1" and empty text fail to parse. 0 parses but is refused
    // separately. The field is then rewritten from Prop, so the bad text does not stay.
    uint rate = text.trimmed().toUInt(&ok, 10);
    if (!ok || rate == 0) {
        desktop_.Beep(TSound::Error);
        ShowConnectionText();
        SetMessage(BadBaudrateText(text, Prop.Baudrate), TMessageIcon::Failure);
        return;
    }
    desktop_.Beep(ChangeBaudrate(rate) ? TSound::Information : TSound::Error);
}

void TForm1::ActionTelnetConnectExecute()
{
    // Telnet does not displace an open serial port; the commands are only refreshed. OpenPort does
    // the opposite and closes Telnet.
    if (SerialOpen()) {
        UpdateToolButton();
        return;
    }
    AttachReceive();
    emit FocusRequested();
    if (telnet_->Connect(Prop.TelnetHP, Prop.TelnetPP)) {
        // The check mark means an attempt is under way. TnCnx1SessionClosed uses it to tell a
        // failed attempt from an ended session, and UpdateToolButton to allow cancelling.
        ActionTelnetConnect->setChecked(true);
        dotcnt = 0;
        dotTimer_.start();
        connectionField_ = QStringLiteral("Connecting");
        emit ConnectionTextChanged(connectionField_);
    } else {
        desktop_.Beep(TSound::Warning);
        ActionTelnetConnect->setChecked(false);
        dotTimer_.stop();
        ShowTelnetFailure();
    }
    UpdateToolButton();
}

void TForm1::DotTimerTimer()
{
    // dotcnt runs from 0 to 4, so the text grows from "Connecting" to "Connecting...." and then
    // starts again without dots.
    connectionField_ = QStringLiteral("Connecting") + QString(dotcnt, '.');
    emit ConnectionTextChanged(connectionField_);
    dotcnt = (dotcnt + 1) % 5;
}

void TForm1::TnCnx1SessionConnected()
{
    dotTimer_.stop();
    connectionField_ = QStringLiteral("Connected");
    emit ConnectionTextChanged(connectionField_);
    // From here on the attempt is over, so a later close reads "Disconnected" rather than
    // "Canceled".
    ActionTelnetConnect->setChecked(false);
    ClipboardChanged();
    UpdateToolButton();
}

void TForm1::ShowTelnetFailure()
{
    if (!telnet_->LastError().isEmpty())
        SetMessage(ConnectionText(Prop) + ": " + telnet_->LastError(), TMessageIcon::Failure);
}

void TForm1::TnCnx1SessionClosed()
{
    dotTimer_.stop();
    // An attempt that ended before connecting: the connection field only says "Canceled".
    if (ActionTelnetConnect->isChecked())
        ShowTelnetFailure();
    // The check mark must be read before it is cleared two lines below, or every close would read
    // "Disconnected".
    connectionField_ = ActionTelnetConnect->isChecked() ? QStringLiteral("Canceled") : QStringLiteral("Disconnected");
    emit ConnectionTextChanged(connectionField_);
    ActionTelnetConnect->setChecked(false);
    UpdateToolButton();
}

void TForm1::ActionTelnetDisconnectExecute()
{
    dotTimer_.stop();
    telnet_->Close();
    UpdateToolButton();
}

void TForm1::UpdateToolButton()
{
    // The commands follow from mode and connection together. Call this after changing either, or
    // after changing logging, the script file or a running transfer.
    const bool serialMode = FNowConnectionMode == TSTCom;
    const bool telnetMode = FNowConnectionMode == TSTTelnet;
    const bool connected = Connected();
    const bool ftdiBound = FtdiBound();
    const bool scriptExists = !SCR_CommandScriptFile.isEmpty() && QFileInfo(SCR_CommandScriptFile).isFile();
    auto set = [](QAction* a, bool on) { a->setEnabled(on); };
    if (connected && serialMode) {
        set(ActionConnect, false);
        set(ActionDisconnect, true);
        set(ActionConnectRemote, false);
        set(ActionDisconnectRemote, true);
        set(ActionTelnetConnect, false);
        set(ActionTelnetDisconnect, false);
        set(ActionFileTransmit, false); // enabled by the transfer front end
        set(ActionFileReceive, false);
        set(ActionExecScript, scriptExists);
        set(ActionFileTransCancel, false);
    } else if (connected && telnetMode) {
        for (QAction* a : {ActionConnect, ActionDisconnect, ActionConnectRemote, ActionDisconnectRemote,
                           ActionTelnetConnect, ActionUSBReset, ActionFileTransmit, ActionFileReceive, ActionExecScript,
                           ActionFileTransCancel})
            set(a, false);
        set(ActionTelnetDisconnect, true);
    } else if (serialMode) {
        set(ActionConnect, true);
        set(ActionDisconnect, false);
        set(ActionConnectRemote, true);
        set(ActionDisconnectRemote, false);
        set(ActionTelnetConnect, false);
        set(ActionTelnetDisconnect, false);
        set(ActionUSBReset, ftdiBound);
        for (QAction* a : {ActionFileTransmit, ActionFileReceive, ActionExecScript, ActionFileTransCancel})
            set(a, false);
    } else if (telnetMode) {
        for (QAction* a : {ActionConnect, ActionDisconnect, ActionConnectRemote, ActionDisconnectRemote, ActionUSBReset,
                           ActionFileTransmit, ActionFileReceive, ActionExecScript, ActionFileTransCancel})
            set(a, false);
        set(ActionTelnetConnect, true);
        set(ActionTelnetDisconnect, ActionTelnetConnect->isChecked());
    } else {
        // With neither mode set, the connect and disconnect commands keep the state they had.
        for (QAction* a : {ActionUSBReset, ActionFileTransmit, ActionFileReceive, ActionExecScript, ActionFileTransCancel})
            set(a, false);
    }
    ActionExecScript->setText(scriptExists
                                  ? ActionExecScriptCaption + " [" + QFileInfo(SCR_CommandScriptFile).completeBaseName() + "]"
                                  : ActionExecScriptCaption);
    ActionLogToFile->setChecked(Logging);
    // Paste is held back while a script or file transfer is checked, so that clipboard text does
    // not mix with its data.
    ActionPaste->setEnabled(ActionPasteEN && connected && !ActionExecScript->isChecked()
                            && !ActionFileTransmit->isChecked() && !ActionFileReceive->isChecked());
    // These run after the branches above, which switch the file commands off and would otherwise
    // undo what the transfer front end enables.
    UpdateTransferCommands(connected && serialMode, scriptExists);
    UpdateModemCommands(connected && serialMode);
    emit CommandStatesChanged();
}

} // namespace brisel
