// File transfers from the window: the transfer front end on the window's serial port, its
// status bar, dialogs and sounds, the total transfer counter, and the command states.
#include "Form1Transfer.h"

#include <QFileInfo>

#include "Form1.h"
#include "SerialComm.h"
#include "screen-widget/TMJWcrt.h"

namespace brisel {

namespace {

// The file itself need not exist, since only its name is used: "/a/b/x.bin" gives "/a/b". An empty
// name gives an empty folder.
QString FolderOf(const std::string& file)
{
    return file.empty() ? QString() : QFileInfo(QString::fromStdString(file)).absolutePath();
}

} // namespace

// The script engine is built from *front_, so front_ has to be declared before script_ in the
// class: members are initialised in declaration order, whatever this list says.
TForm1Bridge::TForm1Bridge(TForm1& form, TDesktop& desktop)
    : form_(form)
    , desktop_(desktop)
    , front_(std::make_unique<TTransferFront>(*this, *this, *this, *this))
    , script_(std::make_unique<TScriptEngine>(*this, *front_, *this, *this))
{
}

// The script engine was handed the front end, so it goes first. Done in the body, both parts end
// while this object is still whole and its overrides can still answer them.
TForm1Bridge::~TForm1Bridge()
{
    script_.reset();
    front_.reset();
}

bool TForm1Bridge::IsOpen() const { return form_.comm_->Connected(); }

// Succeeds only when the port takes the whole block: 100 bytes accepted out of 128 count as a
// failure, as does a closed port. Transfer threads call this too, so it must not touch the
// window's widgets.
bool TForm1Bridge::Write(const uint8_t* data, size_t size)
{
    virelo::SerialPort& port = form_.comm_->Port();
    if (!port.isOpen())
        return false;
    // No time limit: a held line waits; closing the port wakes the writer.
    return port.write(data, size) == static_cast<long>(size);
}

void TForm1Bridge::Purge(bool input, bool output)
{
    virelo::SerialPort& port = form_.comm_->Port();
    if (port.isOpen())
        port.purge(input, output);
}

void TForm1Bridge::SetTransferSink(std::function<size_t(const uint8_t*, size_t)> sink)
{
    form_.comm_->SetTransferSink(std::move(sink));
}

size_t TForm1Bridge::OutputQueued()
{
    virelo::SerialPort& port = form_.comm_->Port();
    // A negative count is raised to 0 before the cast; -1 turned into size_t would read as an
    // enormous queue.
    return port.isOpen() ? static_cast<size_t>(std::max(0, port.outputQueued())) : 0;
}

bool TForm1Bridge::SetRts(bool on)
{
    virelo::SerialPort& port = form_.comm_->Port();
    return port.isOpen() && port.setRts(on);
}

void TForm1Bridge::CloseForReset()
{
    // This call has to come before Close, because it prepares the message for the closing that
    // follows.
    form_.KeepMessageOverClose();
    form_.comm_->Close();
}

void TForm1Bridge::ReopenAfterReset()
{
    form_.OpenPort(false);
    form_.UpdateToolButton();
}

// Without an icon the one now on display stays, so a caller can change the text alone.
// SetMessageIcon is the counterpart that keeps the text.
void TForm1Bridge::ShowMessage(const QString& text, std::optional<TMessageIcon> icon)
{
    form_.SetMessage(text, icon.value_or(form_.messageIcon_));
}

void TForm1Bridge::SetMessageIcon(TMessageIcon icon) { form_.SetMessage(form_.messageField_, icon); }

void TForm1Bridge::SetMessageGrey(bool grey) { emit form_.MessageGreyChanged(grey); }

void TForm1Bridge::SetProgress(int percent) { emit form_.ProgressChanged(percent); }

// SetProgress alone does not move the taskbar. It emits ProgressChanged, whose handler in
// createTransfer stores the percentage in progressPosition_, and that stored value is what goes to
// the taskbar here.
void TForm1Bridge::TaskbarFollows() { form_.taskbar_->SetProgress(form_.progressPosition_); }

void TForm1Bridge::RestartFileNameTimer(bool restart) { form_.RestartFileNameTimer(restart); }

void TForm1Bridge::TermWinSetFocus() { emit form_.FocusRequested(); }

// The state is pulled first, so that the window's update works with the current counter and
// transfer flag.
void TForm1Bridge::UpdateToolButton()
{
    form_.PullTransferState();
    form_.UpdateToolButton();
}

std::optional<std::string> TForm1Bridge::AskUploadFile(const std::string& current)
{
    QString file = desktop_.AskOpenFile(QStringLiteral("SELECT UPLOAD FILE"), FolderOf(current),
                                        QStringLiteral("binary file (*.bin);;all (*)"));
    // A cancelled dialog and a name that is no existing file, such as a folder, both count as no
    // choice.
    if (file.isEmpty() || !QFileInfo(file).isFile())
        return std::nullopt;
    return file.toStdString();
}

// Unlike the upload question, this does not require the file to exist, as a download may create
// it.
std::optional<std::string> TForm1Bridge::AskDownloadFile(const std::string& last)
{
    QString file = desktop_.AskSaveFile(QStringLiteral("SELECT DOWNLOAD FILE"), FolderOf(last));
    if (file.isEmpty())
        return std::nullopt;
    return file.toStdString();
}

bool TForm1Bridge::AskCounterReset(const QString& text)
{
    return desktop_.AskOkCancel(text, QStringLiteral("INFORMATION"), TSound::Information);
}

void TForm1Bridge::Play(TSound kind)
{
    desktop_.Beep(kind);
}

// --- the window's side

void TForm1::createTransfer()
{
    taskbar_ = MakeTaskbarProgress();
    connect(this, &TForm1::ProgressChanged, this, [this](int percent) { progressPosition_ = percent; });
    // The bridge has to exist before the lines below, because Front() and Script() dereference
    // bridge_ without a check.
    bridge_ = std::make_unique<TForm1Bridge>(*this, desktop_);
    Script().FTDI_LoadFWEntries();
    connect(ActionFileTransmit, &QAction::triggered, this, &TForm1::ActionFileTransmitExecute);
    connect(ActionFileReceive, &QAction::triggered, this, &TForm1::ActionFileReceiveExecute);
    connect(ActionFileTransCancel, &QAction::triggered, this, &TForm1::ActionFileTransCancelExecute);
    connect(ActionTransmitCount, &QAction::triggered, this, &TForm1::ActionTransmitCountExecute);
    connect(ActionExecScript, &QAction::triggered, this, &TForm1::ActionExecScriptExecute);
    connect(ActionUSBReset, &QAction::triggered, this, &TForm1::ActionUSBResetExecute);
    // A transfer can end long after the command that started it has returned, so the final counter
    // and the cleared flag are fetched here.
    connect(&Front(), &TTransferFront::TransferEnded, this, [this](int) {
        PullTransferState();
        taskbar_->Clear();
    });
    // Bytes the front end hands back take the window's receive path, Comm1RxBuf.
    connect(&Front(), &TTransferFront::UnreadReceived, this,
            [this](const QByteArray& data) { Comm1RxBuf(data.constData(), data.size()); });
    ActionTransmitCount->setEnabled(true);
}

TTransferFront& TForm1::Front() { return bridge_->Front(); }

TScriptEngine& TForm1::Script() { return bridge_->Script(); }

// Copies the window's settings into the front end and the script engine. Commands that start work
// call it first, so a setting changed since the last command takes effect with the next one.
void TForm1::PushTransferState()
{
    TTransferFront& front = Front();
    // A stored protocol number beyond the last one is lowered to the last, so the cast gives a
    // value within the known protocols.
    front.Protocol = static_cast<TTransferProtocol>(std::min<int>(Prop.Protocol, kTransferProtocolCount - 1));
    // The counter only moves in the front end once the settings gave it its start value.
    if (!Shown)
        front.TotalTransmitCounter = TotalTransmitCounter;
    front.TransCountMessage = TransCountMessage;
    front.UploadFile = UploadFile.toStdString();
    Script().SCR_CommandScriptFile = SCR_CommandScriptFile.toStdString();
    Script().USBResetHoldingTime = USBResetHoldingTime;
}

// The way back from PushTransferState, but only for the counter and the transfer flag. The upload
// file is copied back by ActionFileTransmitExecute alone. Calls made before createTransfer has
// built the bridge do nothing.
void TForm1::PullTransferState()
{
    if (!bridge_)
        return;
    TTransferFront& front = Front();
    TotalTransmitCounter = front.TotalTransmitCounter;
    TransferExecuting = front.IsTransferring();
}

bool TForm1::RouteToTransfer(const char* data, qsizetype size)
{
    // Until the bridge exists no transfer can take the bytes, hence false.
    if (!bridge_)
        return false;
    return Front().RouteReceived(reinterpret_cast<const uint8_t*>(data), static_cast<size_t>(size));
}

void TForm1::TransferPortClosed()
{
    if (!bridge_)
        return;
    // The front end hears of the closing before its state is pulled; the other way round,
    // TransferExecuting would keep the value from before the close.
    Front().PortClosed();
    PullTransferState();
    taskbar_->Clear();
}

void TForm1::ActionFileTransmitExecute()
{
    PushTransferState();
    Front().ActionFileTransmitExecute();
    // The dialog's file is the session's upload file from now on.
    const QString upload = QString::fromStdString(Front().UploadFile);
    // An empty name leaves the window's own choice alone, for instance a file dropped on it
    // earlier.
    if (!upload.isEmpty())
        UploadFile = upload;
    PullTransferState();
    UpdateToolButton();
}

void TForm1::ActionFileReceiveExecute()
{
    PushTransferState();
    Front().ActionFileReceiveExecute();
    PullTransferState();
    UpdateToolButton();
}

// Nothing is pushed, as stopping needs no settings. The counter is pulled by the TransferEnded
// handler.
void TForm1::ActionFileTransCancelExecute()
{
    Front().ActionFileTransCancelExecute();
    UpdateToolButton();
}

void TForm1::ActionTransmitCountExecute()
{
    PushTransferState();
    Front().ActionTransmitCountExecute();
    // Brings the counter back to the window, including a reset the user has just confirmed.
    PullTransferState();
}

// The caption holds the running total, so it is rebuilt from the front end whenever the menu is
// about to open.
void TForm1::HelpMenuAboutToShow()
{
    PullTransferState();
    ActionTransmitCount->setText(Front().TransmitCountCaption(ActionTransmitCountCaption));
}

void TForm1::UpdateTransferCommands(bool serialConnected, bool scriptExists)
{
    if (!bridge_)
        return;
    TTransferFront& front = Front();
    TransferExecuting = front.IsTransferring();
    ActionFileTransmit->setEnabled(serialConnected);
    ActionFileReceive->setEnabled(serialConnected);
    ActionExecScript->setEnabled(serialConnected && scriptExists);
    ActionFileTransCancel->setEnabled(serialConnected && front.AnyActive());
    // setChecked emits toggled but not triggered, so showing the state here does not start the
    // commands connected in createTransfer.
    ActionFileTransmit->setChecked(front.TransmitChecked());
    ActionFileReceive->setChecked(front.ReceiveChecked());
    ActionExecScript->setChecked(Script().ScriptChecked());
    // Has to come last, because it reads the check marks set just above: a running script or
    // transfer blocks pasting. It asks Connected() rather than serialConnected.
    ActionPaste->setEnabled(ActionPasteEN && Connected() && !ActionExecScript->isChecked()
                            && !ActionFileTransmit->isChecked() && !ActionFileReceive->isChecked());
}

} // namespace brisel
