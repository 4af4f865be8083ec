// Start-up, settings, protocol switch, indicators, message boxes and shutdown.
#include "Form1.h"
#include "AutoUpdate.h"
#include "ModelMenu.h"
#include "Scan.h"

#include "catalogue/ModelTable.h"
#include "channel/PortMessage.h"
#include "channel/SendData.h"
#include "settings/SettingsPath.h"

#include <cerrno>
#include <sys/resource.h>

namespace tarvik {

namespace {
// The index is the bit number in a protocol 1 status byte, so these texts serve both as lamp hints
// and to name the faults of a refused write. Status 0x24 has bits 2 and 5 set and reads "Over
// Heat, Over Load".
const char* const kAlarmHints[7] = {"Over Voltage", "Angle", "Over Heat", "Range", "Check SUM", "Over Load", "Instruction"};

QStringList speeds(std::initializer_list<uint32_t> list)
{
    QStringList out;
    for (uint32_t s : list)
        out << QString::number(s);
    return out;
}

} // namespace

QString ProgramVersion() { return QStringLiteral(TARVIK_VERSION); }

TForm1::TForm1(Parts parts, QObject* parent)
    : QObject(parent), parts_(std::move(parts))
{
    deviceTimer_.setSingleShot(true);
    deviceTimer_.setInterval(300);
    connect(&deviceTimer_, &QTimer::timeout, this, &TForm1::PortDeviceTimer);
    scanStopTimer_.setSingleShot(true);
    scanStopTimer_.setInterval(1);
    connect(&scanStopTimer_, &QTimer::timeout, this, &TForm1::ActionScanStopExecute);
    // This timer repeats, unlike the others set up here, so its handler must stop it before
    // clearing the counter.
    cancelTimer_.setInterval(10);
    connect(&cancelTimer_, &QTimer::timeout, this, [this] {
        cancelTimer_.stop();
        cancelCnt_ = 0;
    });
    pause_.setSingleShot(true);
    connect(&pause_, &QTimer::timeout, this, [this] {
        // next_ is emptied before the step runs, so a step may begin another wait and store its
        // own next_ without this handler wiping it.
        if (auto next = std::exchange(next_, nullptr))
            next();
    });
    refusalHold_.setSingleShot(true);
    refusalHold_.setInterval(kRefusalHoldMs);
    // The order matters: showAlarms() combines the last status with the held one, so the held one
    // must be cleared first for the lamps to fall back to the last exchange alone.
    connect(&refusalHold_, &QTimer::timeout, this, [this] {
        endRefusalHold();
        showAlarms();
        emit Changed();
    });
    grid_.SetRowCount(1);
    Steps.OnFailure = [this](const QString& what) { showWarningLater("An operation failed: " + what); };
}

TForm1::~TForm1()
{
    // Covers a form that was created but never closed. If FormCreate() never reached created_,
    // there are no settings worth writing and the shutdown is skipped.
    if (!closed_ && created_)
        FormClose();
    endSequence();
    delete MMThreadScan;
    delete MMThreadAutoUpdate;
}

// Builds the session in a fixed order: settings file, hand-over channel, port list, settings, then
// the protocol with its library. False means the library did not load and the process must end.
bool TForm1::FormCreate()
{
    devid = 0;
    ifType_ = virelo::dxIF_ETC;
    pcount_ = 1000000000; // steady clock in nanoseconds
    // No protocol has this number, so the first SelectProtocol() cannot take its early return and
    // does load a library.
    NORVAN_VER = -1;
    const QString file = parts_.settingsFile.isEmpty() ? QString::fromStdString(virelo::SettingsFilePath("Virelo/Tarvik", "TARVIK.INI")) : parts_.settingsFile;
    ini_.SetFileName(file.toStdString());
    DoEdit = false;
    oldPortNum_ = -1;
    // creation step of port management: the channel for the port hand-over
    channel_ = std::make_unique<virelo::TSendData>();
    // The name and the handler are set before the receiver is created, so the first message
    // already finds both in place.
    channel_->UniqueName = virelo::kComSharingChannel;
    channel_->OnMessage = [this](virelo::TSendData* c) { PortMessage(c->DataKind, c->Str()); };
    channel_->CreateReceiver();
    EnableChildren(false);
    // The list must exist before readSettings(), which looks up the stored port by name among the
    // entries.
    RefreshPortList();
    readSettings();
    sysMaxBaudrate_ = over3M_ ? 12000000 : 3000000;
    // Set before the protocol is chosen, so the destructor still runs FormClose() when the library
    // fails to load.
    created_ = true;
    // A stored value other than 2 selects protocol 1.
    if (!SelectProtocol(Settings().ReadInt("SYS", "PROTOCOL VERSION", 1) == 2 ? 2 : 1))
        return false;
    formcap_ = QStringLiteral("Tarvik") + " Ver." + ProgramVersion();
    caption_ = formcap_ + (over3M_ ? " [OVER3M]" : "");
    // A higher priority is a wish: an ordinary user may not raise it.
    setpriority(PRIO_PROCESS, 0, -5);
    canEditCnt_ = 0;
    cancelCnt_ = 0;
    emit PortChanged();
    emit MenusChanged();
    emit Changed();
    return true;
}

// A value that cannot be read gives its default (the settings store never throws on a read).
void TForm1::readSettings()
{
    const virelo::TIniGT& ini = ini_;
    // The file stores only the number: 3 becomes "COM3" and is compared with the entry names. If
    // no entry matches, portIndex_ stays as it was.
    const QString name = "COM" + QString::number(ini.ReadInt("SYS", "COM", 1));
    for (size_t i = 0; i < portEntries_.size(); ++i)
        if (portEntries_[i].name == name)
            portIndex_ = static_cast<int>(i);
    speedText_ = QString::number(ini.ReadInt("SYS", "BAUD", 57143));
    // The numeric limits guard against a file edited by hand: an ID of 300 becomes 255, and an
    // interval of 0 becomes 1 below.
    targetId_ = std::clamp(ini.ReadInt("SYS", "ID", 1), 0, 255);
    advPing_ = ini.ReadBool("SYS", "ADVPING", false);
    timeOutOffset_ = std::clamp(ini.ReadInt("SYS", "TIMEOUTOFFSET", 50), 0, 5000);
    autoUpdateDelay_ = std::clamp(ini.ReadInt("SYS", "INTERVALTIME", 50), 1, 1000);
    over3M_ = ini.ReadBool("SYS", "OVER3M", false);
    leftPanel_.sysWriteVisible = ini.ReadBool("SYS", "SysWrite", false);
    quickScan_ = ini.ReadBool(kOwnSection, "QUICKSCAN", false);
}

// The first write that fails throws, which skips the remaining ones and leads to the single
// message in SettingsNotSaved().
void TForm1::writeSettings()
{
    virelo::TIniGT& ini = ini_;
    try {
        // With no port selected the stored number is left alone; likewise a speed text that is not
        // a number leaves the stored speed.
        if (portIndex_ >= 0)
            ini.WriteInt("SYS", "COM", portEntries_[static_cast<size_t>(portIndex_)].number);
        bool ok = false;
        const int speed = speedText_.toInt(&ok);
        if (ok)
            ini.WriteInt("SYS", "BAUD", speed);
        ini.WriteInt("SYS", "ID", targetId_);
        ini.WriteBool("SYS", "ADVPING", advPing_);
        ini.WriteInt("SYS", "TIMEOUTOFFSET", timeOutOffset_);
        ini.WriteInt("SYS", "INTERVALTIME", autoUpdateDelay_);
        ini.WriteBool("SYS", "OVER3M", over3M_);
        ini.WriteInt("SYS", "PROTOCOL VERSION", NORVAN_VER);
        ini.WriteBool(kOwnSection, "QUICKSCAN", quickScan_);
    } catch (const virelo::EIniGTWriteError& e) {
        SettingsNotSaved(e);
    }
}

void TForm1::SettingsNotSaved(const virelo::EIniGTWriteError& error)
{
    // the window's placement and the settings go to one file: one box says it
    if (settingsErrorShown_)
        return;
    // Set before the box opens, so a second failure reported while it is still showing does not
    // open another.
    settingsErrorShown_ = true;
    ShowError("The settings were not saved.\n" + QString::fromStdString(error.what()));
}

void TForm1::FormShow()
{
    terminatorAvailable_ = parts_.ftdiBackend.Available();
    // A function pointer that is null in the loaded library disables its button.
    leftPanel_.resetEnabled = Bus.Reset != nullptr;
    leftPanel_.scanEnabled = Bus.Ping != nullptr;
    if (portIndex_ >= 0) {
        selectedPortNumber_ = portEntries_[static_cast<size_t>(portIndex_)].number;
        // toUInt() gives 0 when the text is not a number.
        comUserBaudrate_ = speedText_.toUInt();
    }
    ClearCurrentDevice();
    BuildGrid(0);
    emit PortChanged();
    emit MenusChanged();
    emit Changed();
}

void TForm1::FormCloseQuery()
{
    // the window's placement is written by the widget, which knows it
}

// Runs once; closed_ is set first so that a nested call returns at once. The port is closed and
// the scan and monitoring are stopped before the library is freed, because they call through its
// function pointers.
void TForm1::FormClose()
{
    if (closed_)
        return;
    closed_ = true;
    setpriority(PRIO_PROCESS, 0, 0);
    // A non-zero devid is enough, so a port that no longer reports itself active is closed too.
    if (comactive() || devid != 0)
        PortClose();
    ActionScanStopExecute();
    ActionAutoUpdateStopExecute();
    writeSettings();
    Bus.FreeBusLibrary();
    // The handler captures this form, so it is detached before the form can go away.
    if (channel_)
        channel_->OnMessage = nullptr;
}

bool TForm1::comactive() const
{
    // The tests run left to right: Bus.Active is only called with a handle, a loaded library and a
    // non-null pointer.
    return devid != 0 && Bus.BusLibraryLoaded() && Bus.Active && Bus.Active(devid) != 0;
}

void TForm1::EnableChildren(bool enabled)
{
    leftPanel_.enabled = enabled;
    emit Changed();
}

bool TForm1::AssignedMMThreadAutUpdate() const
{
    // A thread that has been told to terminate counts as not assigned, even while its object still
    // exists.
    return MMThreadAutoUpdate != nullptr && !MMThreadAutoUpdate->Terminated();
}

// Protocol 1 gives bits 0 to 6 a lamp each. In protocol 2 those bits hold one error number, so
// their lamps are hidden and the error text is shown instead; lamp 7 stays visible in both.
void TForm1::setProtocolControls(int version)
{
    for (int k = 0; k < 7; ++k) {
        alarm_[k].visible = version != 2;
        alarm_[k].hint = version == 2 ? QString() : QString::fromLatin1(kAlarmHints[k]);
    }
    alarm_[7].hint = version == 2 ? QStringLiteral("Alart") : QString();
    leftPanel_.rebootVisible = version == 2;
    p2ErrorVisible_ = version == 2;
    p2ErrorText_ = QStringLiteral("-");
    emit StatusChanged();
}

// Leaves the current protocol and brings up the other: close the port, free the library, reset the
// indicators, load, then rebuild the speeds, grid, device list and model menu. Asking for the
// current version does nothing. After false there is no usable library, and the callers end the
// process.
bool TForm1::SelectProtocol(int version)
{
    if (version == NORVAN_VER)
        return true;
    if (Bus.BusLibraryLoaded()) {
        // The port has to be closed while the library that opened it is still loaded.
        if (devid != 0)
            PortClose();
        Bus.FreeBusLibrary();
    }
    const bool v2 = version == 2;
    setProtocolControls(v2 ? 2 : 1);
    // Dropped before ShowDeviceStatus(0), which would otherwise paint the held status of the old
    // protocol's device again.
    endRefusalHold();
    ShowDeviceStatus(0);
    // Clearing the indicators is no exchange: no port is open now, and the lamp says so.
    SetCommLed(QString(), colours::Green);
    // Set before the grid and model menu are rebuilt below, since the menu is looked up by this
    // number.
    NORVAN_VER = v2 ? 2 : 1;
    const bool loaded = v2 ? Bus.LoadBusLibrary("telvar", "TLV_") : Bus.LoadBusLibrary("norvan", "NRV_");
    if (loaded) {
        if (v2) {
            statusPanel_[0] = QStringLiteral("PROTOCOL2");
            speedList_ = over3M_ ? speeds({10500000, 4500000, 4000000, 3000000, 2000000, 1000000, 115200, 57600, 9600})
                                 : speeds({3000000, 2000000, 1000000, 115200, 57600, 9600});
        } else {
            statusPanel_[0].clear();
            speedList_ = speeds({4000000, 3500000, 3000000, 2500000, 2250000, 2000000, 1500000, 1000000, 500000,
                                 400000, 250000, 200000, 125000, 117647, 115200, 100000, 80000, 62500, 57600, 57143, 50000, 40000,
                                 38462, 38400, 25000, 20000, 12500, 10000, 9600, 8000, 7843});
            // Drops the first two entries, 4000000 and 3500000, so the list starts at 3000000, the
            // same as sysMaxBaudrate_.
            if (!over3M_)
                speedList_ = speedList_.mid(2);
        }
    }
    // The higher limit needs both protocol 2 and OVER3M; protocol 1 with OVER3M set still gets
    // 3000000.
    sysMaxBaudrate_ = v2 && over3M_ ? 12000000 : 3000000;
    if (!loaded) {
        emit PortChanged();
        emit MenusChanged();
        emit Changed();
        return false;
    }
    // Nothing of the other protocol's device stays on screen: a new layout keeps the texts its
    // rows held, so the values are emptied too.
    ClearTableValues();
    ClearCurrentDevice();
    BuildGrid(0);
    DevicelistColumnClear();
    modelMenu_ = ModelMenuNames(NORVAN_VER);
    emit PortChanged();
    emit MenusChanged();
    emit Changed();
    return true;
}

void TForm1::ProtocolMenuClicked(int version)
{
    if (!SelectProtocol(version)) {
        ShowError(QStringLiteral("Cannot load norvan.\nForce shut down."));
        emit ProcessEnd();
    }
}

void TForm1::SetCommLed(const QString& text, QColor colour)
{
    commLedColour_ = colour;
    commLedHint_ = text + "<P align=\"center\"></P>";
    emit StatusChanged();
    emit Changed();
}

namespace {
const char* const kP2ErrorTexts[] = {"-", "Result Fail", "Instruction Eror", "CRC Error", "Data Range Error",
                                     "Data Length Error", "Data Limit Error", "Accrss Error"};
// Bit 7 is masked off, as it is not part of the number: 0x84 gives 4, "Data Range Error". The
// range 1 to 7 also keeps the index inside kP2ErrorTexts, whose entry 0 means no error.
bool p2ErrorNumber(uint16_t status) { return (status & 0x7F) >= 1 && (status & 0x7F) <= 7; }
} // namespace

void TForm1::ShowDeviceStatus(uint16_t status)
{
    lastStatus_ = status;
    showAlarms();
    // A value below 256 is the status byte of an answer, so the lamp says OK even when the device
    // reports a fault: 0x20 lights alarm 5 but leaves OK. From 256 up the exchange itself failed.
    if (status < 256)
        SetCommLed(QStringLiteral("OK"), colours::Lime);
    else
        SetCommLed(QStringLiteral("FAIL"), colours::Red);
    emit Changed();
}

// The last exchange's status, plus a refused write's while it is held.
void TForm1::showAlarms()
{
    const uint16_t bits = lastStatus_ | heldStatus_;
    for (int k = 0; k < 8; ++k)
        alarm_[k].colour = (bits >> k) & 1 ? colours::Red : colours::Maroon;
    // The error number of the last exchange wins; the held one is shown only when the last has
    // none. With a last status of 0 and a held 0x04 the text is "Data Range Error".
    const uint16_t shown = p2ErrorNumber(lastStatus_) ? lastStatus_ : heldStatus_;
    p2ErrorText_ = QString::fromLatin1(kP2ErrorTexts[p2ErrorNumber(shown) ? shown & 0x7F : 0]);
    emit StatusChanged();
}

// Keeps a failed write visible for kRefusalHoldMs while later exchanges go on updating
// lastStatus_. Another failure in that time replaces the texts and restarts the full period.
void TForm1::holdRefusal(int address, uint16_t status)
{
    heldStatus_ = status;
    const bool lost = status >= 256; // the exchange failed: the device may not have heard it
    QString why;
    if (lost)
        why = QStringLiteral("no answer");
    else if (NORVAN_VER == 2)
        why = QString::fromLatin1(kP2ErrorTexts[p2ErrorNumber(status) ? status & 0x7F : 0]);
    else
        for (int k = 0; k < 7; ++k)
            if ((status >> k) & 1)
                why += (why.isEmpty() ? "" : ", ") + QString::fromLatin1(kAlarmHints[k]);
    refusalText_ = QString(lost ? "Write to %1 failed" : "Write to %1 refused").arg(address);
    refusalHint_ = QString(lost ? "The write to address %1 failed" : "The write to address %1 was refused").arg(address)
        + (why.isEmpty() ? QString() : ": " + why) + ". The item is then read back from the device.";
    refusalHold_.start();
    showAlarms();
    // Cleared rather than covered, so the saved-file notice does not come back when the hold ends.
    savedText_.clear();
    savedHint_.clear();
    updateStatusMessage();
    emit Changed();
}

// Clears the state and the message but does not repaint the lamps; the caller must follow with
// showAlarms() or ShowDeviceStatus().
void TForm1::endRefusalHold()
{
    refusalHold_.stop();
    heldStatus_ = 0;
    refusalText_.clear();
    refusalHint_.clear();
    updateStatusMessage();
}

// Greys the grid and keeps the reason until valuesCurrent() lifts both. A refusal being held stays
// in front of this text in the status bar.
void TForm1::ValuesStale(const QString& text, const QString& hint)
{
    staleText_ = text;
    staleHint_ = hint;
    grid_.SetStale(true);
    savedText_.clear();
    savedHint_.clear();
    updateStatusMessage();
    emit Changed();
}

void TForm1::valuesCurrent()
{
    // With nothing stale there is nothing to undo, and views are spared a needless StatusChanged.
    if (!grid_.Stale() && staleText_.isEmpty())
        return;
    grid_.SetStale(false);
    staleText_.clear();
    staleHint_.clear();
    updateStatusMessage();
}

// A held refusal is the newer news; stale values are said again when it ends. A saved file is
// said only while nothing is wrong, and a fault that comes later replaces it.
void TForm1::updateStatusMessage()
{
    // The order is refusal, stale values, saved file. The hint below must follow the same order as
    // the text, or the two would describe different events.
    statusMessageAlert_ = !refusalText_.isEmpty() || !staleText_.isEmpty();
    statusMessage_ = !refusalText_.isEmpty() ? refusalText_ : !staleText_.isEmpty() ? staleText_
                                                                                    : savedText_;
    statusMessageHint_ = !refusalText_.isEmpty() ? refusalHint_ : !staleText_.isEmpty() ? staleHint_
                                                                                        : savedHint_;
    emit StatusChanged();
}

// Removes only the saved-file notice; refusal and stale texts stay as they are.
void TForm1::clearSavedNotice()
{
    if (savedText_.isEmpty())
        return;
    savedText_.clear();
    savedHint_.clear();
    updateStatusMessage();
}

// The sound comes first because MessageBox() returns only with the user's answer.
TMsgResult TForm1::messageBox(const QString& text, const QString& title, TMsgKind kind, TMsgButtons buttons)
{
    switch (kind) {
    case TMsgKind::Warning: parts_.platform.Sound(TSound::Warning); break;
    case TMsgKind::Error: parts_.platform.Sound(TSound::Error); break;
    case TMsgKind::Information: parts_.platform.Sound(TSound::Information); break;
    }
    return parts_.platform.MessageBox(text, title, kind, buttons);
}

// The form is the timer's context object, so the warning is dropped if the form is destroyed
// before the event loop reaches it.
void TForm1::showWarningLater(const QString& text)
{
    // a posted call, not a main-thread step: no wait for a worker ever runs it
    QTimer::singleShot(0, this, [this, text] { ShowWarning(text); });
}

void TForm1::ShowInformation(const QString& text)
{
    messageBox(text, QStringLiteral("INFORMATION"), TMsgKind::Information, TMsgButtons::Ok);
}
// Offers Yes, No and Cancel, so callers must handle three answers; AskWarning() offers only OK and
// Cancel.
TMsgResult TForm1::AskInformation(const QString& text)
{
    return messageBox(text, QStringLiteral("INFORMATION"), TMsgKind::Information, TMsgButtons::YesNoCancel);
}
void TForm1::ShowWarning(const QString& text)
{
    messageBox(text, QStringLiteral("WARNING"), TMsgKind::Warning, TMsgButtons::Ok);
}
TMsgResult TForm1::AskWarning(const QString& text)
{
    return messageBox(text, QStringLiteral("WARNING"), TMsgKind::Warning, TMsgButtons::OkCancel);
}
void TForm1::ShowError(const QString& text)
{
    messageBox(text, QStringLiteral("ERROR"), TMsgKind::Error, TMsgButtons::Ok);
}

} // namespace tarvik
