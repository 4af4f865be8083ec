/*
 * Sets up the terminal session, carries it from start to close and settles what happens when a
 * second instance starts. The constructor creates the commands and wires port, Telnet, timers and
 * channels; FormShow then loads the profile's settings, lays the command line over them and opens
 * the channels. FormClose silences the port, collects the state back from the transfer parts and
 * writes the settings. With -D, a timer and OnDualBoot exchange a record over the dual boot
 * channel, after which the new instance either closes or carries on.
 */
#include "Form1.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QClipboard>
#include <QMimeData>

#include "CommandLine.h"
#include "Form1Transfer.h"
#include "ModemLines.h"
#include "SerialComm.h"
#include "ShippedFiles.h"
#include "TelnetClient.h"
#include "channel/PortMessage.h"
#include "channel/SendData.h"
#include "ports/ComDevices.h"
#include "ports/DeviceWatcher.h"
#include "screen-widget/TMJWcrt.h"
#include "settings/IniGT.h"
#include "settings/IniGTError.h"
#include "settings/SettingsPath.h"

namespace brisel {

TForm1::TForm1(TMJWcrt& screen, TDesktop& desktop, QObject* parent)
    : QObject(parent)
    , screen_(screen)
    , desktop_(desktop)
    , comm_(std::make_unique<TSerialComm>())
    , telnet_(std::make_unique<TTelnetClient>())
    , ini_(std::make_unique<virelo::TIniGT>())
    , comSharing_(std::make_unique<virelo::TSendData>())
    , dualBoot_(std::make_unique<virelo::TSendData>())
{
    setObjectName("TForm1");
    createActions();
    createModemActions();
    // Read after createActions, since the action pointers have no value before it.
    ActionExecScriptCaption = ActionExecScript->text();
    ActionTransmitCountCaption = ActionTransmitCount->text();

    ini_->SetDefaultDir(virelo::TIniGTDefaultDir::ddNone);
    ini_->SetFence(virelo::TIniGTFence::fnNone);
    ini_->SetFileName(virelo::SettingsFilePath("Virelo/Quessa", "BRISEL.INI"));

    AttachReceive();
    connect(comm_.get(), &TSerialComm::Comm1Open, this, &TForm1::Comm1Open);
    connect(comm_.get(), &TSerialComm::Comm1Close, this, &TForm1::Comm1Close);
    connect(telnet_.get(), &TTelnetClient::SessionConnected, this, &TForm1::TnCnx1SessionConnected);
    connect(telnet_.get(), &TTelnetClient::SessionClosed, this, &TForm1::TnCnx1SessionClosed);
    connect(telnet_.get(), &TTelnetClient::DataAvailable, this, &TForm1::TnCnx1DataAvailable);

    dotTimer_.setInterval(250);
    connect(&dotTimer_, &QTimer::timeout, this, &TForm1::DotTimerTimer);
    // A single shot: five seconds after its last restart the upload file's name returns to the
    // message field.
    fileNameTimer_.setSingleShot(true);
    fileNameTimer_.setInterval(5000);
    connect(&fileNameTimer_, &QTimer::timeout, this, &TForm1::ShowUploadFileName);
    // Repeats, because DualBootTimerTimer needs two ticks: the first asks, the second, 10 ms
    // later, gives up waiting.
    dualBootTimer_.setInterval(10);
    connect(&dualBootTimer_, &QTimer::timeout, this, &TForm1::DualBootTimerTimer);
    // No interval here; the device event handler passes USBEventDelay with each start, since that
    // value is read from the settings later.
    deviceTimer_.setSingleShot(true);
    connect(&deviceTimer_, &QTimer::timeout, this, &TForm1::DeviceCheck);

    // The handlers are in place before FormShow creates the receivers, so no message can arrive
    // without one.
    comSharing_->UniqueName = virelo::kComSharingChannel;
    comSharing_->OnMessage = [this](virelo::TSendData*) { OnComSharing(); };
    dualBoot_->UniqueName = virelo::kDualBootChannel;
    dualBoot_->OnMessage = [this](virelo::TSendData*) { OnDualBoot(); };

    if (auto* clipboard = QGuiApplication::clipboard())
        connect(clipboard, &QClipboard::dataChanged, this, &TForm1::ClipboardChanged);
    hex_.MaxColCount = Prop.MaxColCount;
    createTransfer();
}

// Members are destroyed after this body but before QObject drops its connections. Without the
// disconnects, a signal sent while the port or the Telnet client goes down would run a slot on a
// half-destroyed form.
TForm1::~TForm1()
{
    comm_->OnRxBuf = nullptr;
    comm_->disconnect(this);
    telnet_->disconnect(this);
}

// The form is the action's parent and deletes it, so the raw pointers in the class need no
// cleanup. The object name equals the member name and stays the same whatever the caption says.
QAction* TForm1::makeAction(const char* name, const QString& caption, const QKeySequence& shortcut)
{
    auto* action = new QAction(caption, this);
    action->setObjectName(QString::fromLatin1(name));
    if (!shortcut.isEmpty())
        action->setShortcut(shortcut);
    return action;
}

void TForm1::createActions()
{
    ActionSetProperty = makeAction("ActionSetProperty", QStringLiteral("プロパティ(&P)..."), QKeySequence(Qt::ALT | Qt::Key_Return));
    ActionLogToFile = makeAction("ActionLogToFile", QStringLiteral("ログファイル(&L)..."));
    ActionExit = makeAction("ActionExit", QStringLiteral("終了(&X)"), QKeySequence(Qt::ALT | Qt::Key_F4));
    ActionCopy = makeAction("ActionCopy", QStringLiteral("コピー"), QKeySequence(Qt::ALT | Qt::Key_C));
    ActionCopy->setEnabled(false); // enabled by a selection, like every later state without one
    ActionPaste = makeAction("ActionPaste", QStringLiteral("貼り付け"), QKeySequence(Qt::ALT | Qt::Key_V));
    ActionSelectAll = makeAction("ActionSelectAll", QStringLiteral("全選択"), QKeySequence(Qt::ALT | Qt::Key_A));
    ActionFixToolbar = makeAction("ActionFixToolbar", QStringLiteral("ツールバーを固定"));
    ActionEchoBack = makeAction("ActionEchoBack", QStringLiteral("ローカルエコー(&L)"));
    ActionBinaryMode = makeAction("ActionBinaryMode", QStringLiteral("バイナリモード(&B)"));
    ActionShoeHexEditor = makeAction("ActionShoeHexEditor", QStringLiteral("&HEXエディタ..."));
    ActionConnect = makeAction("ActionConnect", QStringLiteral("ポートオープン(&C)"));
    ActionDisconnect = makeAction("ActionDisconnect", QStringLiteral("ポートクローズ(&D)"));
    // The remote pair carries the same captions as the local pair but runs RemoteOpen and
    // RemoteClose directly, so the two pairs can be told apart by object name, not by text.
    ActionConnectRemote = makeAction("ActionConnectRemote", QStringLiteral("ポートオープン(&C)"));
    ActionDisconnectRemote = makeAction("ActionDisconnectRemote", QStringLiteral("ポートクローズ(&D)"));
    ActionTelnetConnect = makeAction("ActionTelnetConnect", QStringLiteral("TELNETポートオープン(&C)"));
    ActionTelnetDisconnect = makeAction("ActionTelnetDisconnect", QStringLiteral("TELNETポートクローズ(&D)"));
    ActionUSBReset = makeAction("ActionUSBReset", QStringLiteral("リセット(only ftdi chip)"), QKeySequence(Qt::ALT | Qt::Key_R));
    ActionFileTransmit = makeAction("ActionFileTransmit", QStringLiteral("ファイル送信(&T)..."));
    ActionFileReceive = makeAction("ActionFileReceive", QStringLiteral("ファイル受信(&R)..."));
    ActionFileTransCancel = makeAction("ActionFileTransCancel", QStringLiteral("送受信キャンセル(&C)"));
    ActionExecScript = makeAction("ActionExecScript", QStringLiteral("スクリプト実行(&S)"), QKeySequence(Qt::ALT | Qt::Key_S));
    ActionTransmitCount = makeAction("ActionTransmitCount", QStringLiteral("トータル転送回数(&T)..."), QKeySequence(Qt::ALT | Qt::Key_I));
    ActionVersion = makeAction("ActionVersion", QStringLiteral("バージョン情報(&A)..."));
    ActionHelp = makeAction("ActionHelp", QStringLiteral("ヘルプ"), QKeySequence(Qt::Key_F1));
    ActionNewSesstion = makeAction("ActionNewSesstion", QStringLiteral("Create New Sesstion"), QKeySequence(Qt::CTRL | Qt::Key_N));

    // Qt flips a checkable action before it emits triggered, so a handler that looks at isChecked
    // sees the new state.
    for (QAction* a : {ActionFixToolbar, ActionEchoBack, ActionBinaryMode, ActionShoeHexEditor, ActionLogToFile,
                       ActionTelnetConnect, ActionExecScript, ActionFileTransmit, ActionFileReceive})
        a->setCheckable(true);

    connect(ActionLogToFile, &QAction::triggered, this, &TForm1::ActionLogToFileExecute);
    connect(ActionCopy, &QAction::triggered, this, &TForm1::ActionCopyExecute);
    connect(ActionPaste, &QAction::triggered, this, &TForm1::ActionPasteExecute);
    connect(ActionSelectAll, &QAction::triggered, this, &TForm1::ActionSelectAllExecute);
    connect(ActionEchoBack, &QAction::triggered, this, &TForm1::ActionEchoBackExecute);
    connect(ActionBinaryMode, &QAction::triggered, this, &TForm1::ActionBinaryModeExecute);
    connect(ActionConnect, &QAction::triggered, this, &TForm1::ActionConnectExecute);
    connect(ActionDisconnect, &QAction::triggered, this, &TForm1::ActionDisconnectExecute);
    connect(ActionConnectRemote, &QAction::triggered, this, &TForm1::RemoteOpen);
    connect(ActionDisconnectRemote, &QAction::triggered, this, &TForm1::RemoteClose);
    connect(ActionTelnetConnect, &QAction::triggered, this, &TForm1::ActionTelnetConnectExecute);
    connect(ActionTelnetDisconnect, &QAction::triggered, this, &TForm1::ActionTelnetDisconnectExecute);
    connect(ActionVersion, &QAction::triggered, this, &TForm1::ActionVersionExecute);
    connect(ActionNewSesstion, &QAction::triggered, this, &TForm1::ActionNewSesstionExecute);
    // Forwards to a signal: the form does not close itself, it asks whoever shows the window to do
    // it.
    connect(ActionExit, &QAction::triggered, this, &TForm1::CloseRequested);
    // Places for the transfer front end, the script engine and the hex editor: shown, disabled
    // until those parts are wired in.
    for (QAction* a : {ActionUSBReset, ActionFileTransmit, ActionFileReceive, ActionFileTransCancel,
                       ActionExecScript, ActionTransmitCount, ActionShoeHexEditor, ActionHelp})
        a->setEnabled(false);
}

// A hand-kept list: a new action must be added here as well, or callers that go through the list
// will miss it. The last three come from createModemActions.
QList<QAction*> TForm1::Actions() const
{
    return {ActionSetProperty, ActionLogToFile, ActionExit, ActionCopy, ActionPaste, ActionSelectAll,
            ActionFixToolbar, ActionEchoBack, ActionBinaryMode, ActionShoeHexEditor, ActionConnect, ActionDisconnect,
            ActionConnectRemote, ActionDisconnectRemote, ActionTelnetConnect, ActionTelnetDisconnect, ActionUSBReset,
            ActionFileTransmit, ActionFileReceive, ActionFileTransCancel, ActionExecScript, ActionTransmitCount,
            ActionVersion, ActionHelp, ActionNewSesstion, ActionDtr, ActionRts, ActionSendBreak};
}

QString TForm1::SettingsPath() const { return QString::fromStdString(ini_->FileName()); }

// Takes ownership. FormShow already refreshes the port list through ComboUpdate, so a source meant
// for the first list has to be set before that.
void TForm1::SetDeviceSource(std::unique_ptr<virelo::TDeviceSource> source) { deviceSource_ = std::move(source); }

// Takes a snapshot for the startup and shutdown writes. Columns and rows come from the screen
// itself, so what gets stored is the size in use, after clamping and resizing, not the size that
// was read.
TStoredState TForm1::StoredState() const
{
    TStoredState state;
    state.Prop = Prop;
    state.Columns = screen_.Columns();
    state.Rows = screen_.Rows();
    state.UploadFile = UploadFile;
    state.TransCounter = TotalTransmitCounter;
    state.USBEventDelay = USBEventDelay;
    state.USBResetHoldingTime = USBResetHoldingTime;
    return state;
}

void TForm1::ApplyScreenSettings()
{
    // The stored number is capped before the cast: a 7 becomes 2.
    screen_.SetLineBreak(static_cast<TLineBreak>(std::min<int>(Prop.LineBreak, 2)));
    QFont font = screen_.font();
    // Qt requires a point size above zero, so a stored 0 or a negative size becomes 1.
    font.setPointSize(std::max(1, Prop.FontSize));
    screen_.setFont(font);
    // Colours are stored with red in the lowest byte: 0xFF8040 gives red 0x40, green 0x80 and blue
    // 0xFF. Swapping the shifts would exchange red and blue.
    screen_.SetTextColor(QColor(Prop.TextColor & 0xFF, (Prop.TextColor >> 8) & 0xFF, (Prop.TextColor >> 16) & 0xFF));
    screen_.SetBackColor(QColor(Prop.BackColor & 0xFF, (Prop.BackColor >> 8) & 0xFF, (Prop.BackColor >> 16) & 0xFF));
    // The blanked cells are no longer the text that was selected.
    ScreenDeselect();
    screen_.ClrScr();
    screen_.Paint();
    hex_.MaxColCount = Prop.MaxColCount;
}

// The order matters: profile, stored settings, startup write, port list, command line, channels.
// The arguments are parsed twice because the profile is needed before anything is read, while -C
// needs the port list, which ComboUpdate fills later.
void TForm1::FormShow(const QStringList& arguments)
{
    const QString programDir = ShippedFilesDirectory();
    // The profile first: it names the section everything else is read from.
    auto listed = [this](const QString& name) { return virelo::IndexOfPort(portList_, name) >= 0; };
    // Only Profile is used from this pass, so a port check that always says no does no harm.
    TCommandLine early = ParseCommandLine(
        arguments, [](const QString&) { return false; }, programDir);
    if (early.Profile && !early.Profile->isEmpty())
        profile = *early.Profile;

    // Reads do not throw: an unreadable file or a stored text that is no number gives the defaults.
    if (FormPlacement)
        ini_->ReadWinPos(profile.toStdString(), "FORM-POS", *FormPlacement);
    TStoredState state;
    ReadSettings(*ini_, profile, state);
    Prop = state.Prop;
    Extras = ReadExtras(*ini_);
    screen_.SetHistoryRows(Extras.HistoryRows);
    // A stored 0 becomes 2 and a stored 1000 becomes 512, so damaged settings cannot give the
    // screen an unusable size.
    screen_.SetColumns(std::clamp(state.Columns, 2, 512));
    screen_.SetRows(std::clamp(state.Rows, 2, 512));
    if (!state.UploadFile.isEmpty())
        UploadFile = state.UploadFile;
    TotalTransmitCounter = state.TransCounter;
    USBEventDelay = state.USBEventDelay;
    USBResetHoldingTime = state.USBResetHoldingTime;
    emit BaudrateTextChanged(QString::number(Prop.Baudrate));
    // Runs before the command line is applied, so -B and -C are not part of this write. A failure
    // is shown and the start goes on. FormClose later passes Prop with those overrides in it.
    try {
        WriteStartupSettings(*ini_, profile, StoredState());
    } catch (const std::exception&) {
        desktop_.ShowMessage(QStringLiteral("You are unauthorized person."), QStringLiteral("ERROR"), TSound::Error);
    }
    ApplyScreenSettings();
    SetConnectionMode(HostModeOf(Prop.PortNum));
    ComboUpdate();

    // Only options that were given replace stored values; an unset optional leaves the setting
    // alone.
    TCommandLine line = ParseCommandLine(arguments, listed, programDir);
    for (const QString& complaint : line.Complaints)
        std::fprintf(stderr, "brisel: %s\n", qPrintable(complaint));
    if (line.Baudrate) {
        Prop.Baudrate = *line.Baudrate;
        emit BaudrateTextChanged(QString::number(Prop.Baudrate));
    }
    if (line.PortNum)
        Prop.PortNum = *line.PortNum;
    if (line.ScriptFile)
        SCR_CommandScriptFile = *line.ScriptFile;
    if (line.UploadFile)
        UploadFile = *line.UploadFile;
    DPFlag = line.DPFlag;
    // Set a second time because -C may have changed PortNum since the call above.
    SetConnectionMode(HostModeOf(Prop.PortNum));

    emit CaptionChanged(QStringLiteral("- [") + profile + "]");
    ShowConnectionText();
    emit FitWindowRequested();
    emit FocusRequested();
    ShowUploadFileName();

    // The channels listen from now on.
    comSharing_->CreateReceiver();
    dualBoot_->CreateReceiver();
    watcher_ = std::make_unique<virelo::TDeviceWatcher>();
    // Each event restarts the single-shot timer, so a burst leads to one check. With a delay of 50
    // ms, events at 0, 20 and 40 ms give one DeviceCheck at about 90 ms.
    connect(watcher_.get(), &virelo::TDeviceWatcher::DeviceEvent, this,
            [this](virelo::TDeviceEvent, const QString&) { deviceTimer_.start(USBEventDelay); });

    if (DPFlag) {
        KeepDualBootMess = {};
        // -1 tells the receiver that the option was not given. The values come from line, not from
        // Prop, so settings merely stored for the profile are not forced on the running instance.
        KeepDualBootMess.portnumber = line.PortNum ? static_cast<int32_t>(*line.PortNum) : -1;
        KeepDualBootMess.baudrate = line.Baudrate ? static_cast<int32_t>(*line.Baudrate) : -1;
        virelo::SetDualBootText(KeepDualBootMess.profile, profile);
        virelo::SetDualBootText(KeepDualBootMess.filenmae, line.UploadFile.value_or(QString()));
        // Without an existing script the field stays empty from the reset above, and the receiver
        // keeps its own script.
        if (QFileInfo(SCR_CommandScriptFile).isFile())
            virelo::SetDualBootText(KeepDualBootMess.scriptfillename, SCR_CommandScriptFile);
        dualBootTimer_.start();
    }
    ActionFixToolbar->setChecked(true);
    // The transfer front end and the script engine work on their own copies, so they get the state
    // after the command line has had its say.
    PushTransferState();
    Shown = true;
    UpdateToolButton();
}

void TForm1::FormClose()
{
    // FormCloseQuery
    DisconnectFlag = true;
    // From here received bytes no longer reach the form while it is being taken down.
    comm_->OnRxBuf = nullptr;
    Shown = false;
    SetLogging(false);
    // FormClose
    handOver_.Forget();
    // Must come before the writes: the transfer parts hold the current counter and upload file in
    // their own copies, and StoredState reads the form's.
    PullTransferState();
    telnet_->Close();
    if (FormPlacement) {
        try {
            ini_->WriteWinPos(profile.toStdString(), "FORM-POS", *FormPlacement);
        } catch (const std::exception&) {
            return;
        }
    }
    // The Extras section is written only when the main settings report success.
    if (WriteShutdownSettings(*ini_, profile, StoredState())) {
        try {
            WriteExtras(*ini_, Extras);
        } catch (const std::exception& e) {
            // The window is going; the last place left to say it.
            std::fprintf(stderr, "brisel: the Extras settings were not saved: %s\n", e.what());
        }
    }
    comm_->Close();
}

// The path is stored even if no such file exists; in that case the message field keeps its text.
void TForm1::SetUploadFile(const QString& path)
{
    UploadFile = LongPath(path);
    ShowUploadFileName();
}

// Checks the disk again on every call, since the file may have been removed after it was chosen.
// It also serves as the file name timer's slot.
void TForm1::ShowUploadFileName()
{
    if (!UploadFile.isEmpty() && QFileInfo(UploadFile).isFile())
        SetMessage(QFileInfo(UploadFile).fileName(), TMessageIcon::UploadFile);
}

// Stopping first means that false cancels a pending return of the file name, while true starts a
// full new wait.
void TForm1::RestartFileNameTimer(bool restart)
{
    fileNameTimer_.stop();
    if (restart)
        fileNameTimer_.start();
}

// Text and icon are kept as well as sent, so MessageField and MessageIcon can answer at any time.
void TForm1::SetMessage(const QString& text, TMessageIcon icon)
{
    messageField_ = text;
    messageIcon_ = icon;
    emit MessageChanged(text, icon);
}

// Milliseconds since the first call, not the time of day, so only differences between two results
// mean something. The clock starts at the latest when a form is constructed, because the
// initialiser of wheel_ calls this.
uint64_t TForm1::getms()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return static_cast<uint64_t>(clock.elapsed());
}

void TForm1::ActionVersionExecute()
{
    QStringList parts = QCoreApplication::applicationVersion().split('.');
    while (parts.size() < 4)
        parts << "0";
    QStringList four;
    for (int i = 0; i < 4; ++i)
        four << parts[i].trimmed();
    desktop_.ShowMessage(QStringLiteral("Brisel Ver.") + four.join('.') + "\r\rCopyright (C) Virelo",
                         QStringLiteral("INFORMATION"), TSound::Information);
}

// Passes no arguments, so the new process starts with the DEFAULT profile and not with this
// session's.
void TForm1::ActionNewSesstionExecute() { desktop_.StartProgram(QCoreApplication::applicationFilePath()); }

// Paste needs both text on the clipboard and a connection. The result depends on the connection at
// this moment, so it goes stale when the connection changes, until it is worked out again.
void TForm1::ClipboardChanged()
{
    const QClipboard* clipboard = QGuiApplication::clipboard();
    ActionPasteEN = clipboard && clipboard->mimeData() && clipboard->mimeData()->hasText() && Connected();
    UpdateToolButton();
}

// --- second instance

void TForm1::DualBootTimerTimer()
{
    // First tick: ask whether another instance is there. CheckDualboot is set before sending, so
    // that OnDualBoot accepts an answer however soon it comes. The handle in hwd lets this
    // instance recognise its own record.
    if (!CheckDualboot) {
        CheckDualboot = true;
        KeepDualBootMess.mes = virelo::msIsThereSomeone;
        KeepDualBootMess.hwd = dualBoot_->Handle();
        dualBoot_->DataKind = 0;
        dualBoot_->SendMemory = virelo::EncodeDualBootMess(KeepDualBootMess);
        dualBoot_->SendData();
        return;
    }
    // Second tick without an answer: the waiting ends and this instance stays open as an ordinary
    // one.
    dualBootTimer_.stop();
    CheckDualboot = false;
}

// Handles both sides of the exchange. The record's handle separates an instance's own messages
// from those of others, and mes separates an answer from a question.
void TForm1::OnDualBoot()
{
    virelo::TDualBootMess record = virelo::DecodeDualBootMess(dualBoot_->ReceiveMemory);
    const uint32_t own = dualBoot_->Handle();
    // The own question coming back is ignored. The own answer coming back means that this instance
    // has just replied to a newcomer, so it raises its window.
    if (record.hwd == own) {
        if (record.mes == virelo::msImHere)
            emit BringToFrontRequested();
        return;
    }
    if (record.mes == virelo::msImHere) {
        // Only an instance still waiting for an answer closes; a late one, or one meant for
        // another newcomer, changes nothing.
        if (CheckDualboot) {
            CheckDualboot = false;
            dualBootTimer_.stop();
            emit CloseRequested();
        }
        return;
    }
    // What remains is a question. Its values are taken over only for the same profile and while no
    // transfer runs, so a running transfer does not have its file or baud rate changed under it.
    if (virelo::DualBootText(record.profile) == profile && !TransferExecuting) {
        QString file = virelo::DualBootText(record.filenmae);
        if (!file.isEmpty() && QFileInfo(file).isFile()) {
            UploadFile = LongPath(file);
            ShowUploadFileName();
            Front().StartBlink();
        }
        // Skips the -1 that stands for no -B; cast to unsigned it would be 4294967295.
        if (record.baudrate != -1)
            ApplyBaudrate(static_cast<uint32_t>(record.baudrate));
        QString script = virelo::DualBootText(record.scriptfillename);
        if (!script.isEmpty() && QFileInfo(script).isFile())
            SCR_CommandScriptFile = script;
        UpdateToolButton();
    }
    // The received record is reused as the answer. Putting the own handle in hwd makes the
    // newcomer see it as foreign, and sends this instance into the first branch above if the
    // answer comes back to it.
    record.mes = virelo::msImHere;
    record.hwd = own;
    dualBoot_->DataKind = 0;
    dualBoot_->SendMemory = virelo::EncodeDualBootMess(record);
    dualBoot_->SendData();
}

} // namespace brisel
