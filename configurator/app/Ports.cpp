// The serial port: list, open and close, line speed, timeout offset, FTDI latency, terminator,
// hand-over with the terminal and devices coming and going.
#include "AutoUpdate.h"
#include "Form1.h"
#include "Scan.h"

#include "channel/PortMessage.h"
#include "channel/SendData.h"
#include "ftdi/AdapterChecks.h"
#include "ports/PortList.h"
#include "serial/PortMap.h"
#include "serial/PortPermission.h"


namespace tarvik {

TSystemPortSource::TSystemPortSource()
    : devices_(virelo::MakeSystemDeviceSource()) {}

std::optional<std::vector<QString>> TSystemPortSource::SystemPortNames() { return virelo::SystemPortNames(); }

void TForm1::RefreshPortList()
{
    // the port list reports an unusable source as an empty list; it throws nothing
    std::vector<TPortEntry> entries;
    // The device list is handed over as a function, so BuildPortList decides when the devices are
    // enumerated.
    const virelo::TPortList list = virelo::BuildPortList(
        parts_.ports.SystemPortNames(), [this] {
            virelo::tcomdevicelist devices;
            virelo::GetComDeviceList(devices, parts_.ports.Devices());
            return devices;
        },
        virelo::TPortListStyle::Configurator);
    for (const virelo::TPortRow& row : list.rows)
        entries.push_back({row.name, row.device, row.number});
    ShowPorts(std::move(entries));
}

void TForm1::ShowPorts(std::vector<TPortEntry> entries)
{
    // The selection is kept by name because positions shift: if COM4 stood at index 1 and COM3
    // before it vanishes, COM4 is found again at 0. The name must be copied before the entries are
    // replaced.
    const QString remembered = portIndex_ >= 0 ? portEntries_[static_cast<size_t>(portIndex_)].name : QString();
    portEntries_ = std::move(entries);
    // A port that has vanished leaves no selection. selectedPortNumber_ is left alone, so
    // PortStillPresent can still tell that the open port is missing.
    portIndex_ = -1;
    for (size_t i = 0; i < portEntries_.size(); ++i)
        if (!remembered.isEmpty() && portEntries_[i].name == remembered)
            portIndex_ = static_cast<int>(i);
    emit PortChanged();
    emit Changed();
}

void TForm1::SelectPort(int index)
{
    // An index outside the list clears the selection and sets the number to 0, so the other
    // methods need only test portIndex_ >= 0.
    portIndex_ = index >= 0 && index < static_cast<int>(portEntries_.size()) ? index : -1;
    selectedPortNumber_ = portIndex_ >= 0 ? portEntries_[static_cast<size_t>(portIndex_)].number : 0;
    emit PortChanged();
}

bool TForm1::SelectPortNamed(const QString& name)
{
    for (size_t i = 0; i < portEntries_.size(); ++i)
        if (portEntries_[i].name == name) {
            SelectPort(static_cast<int>(i));
            return true;
        }
    return false;
}

void TForm1::SetSpeedText(const QString& text) { speedText_ = text; }

bool TForm1::PortStillPresent() const
{
    // Compared by number and not by index, since ShowPorts may already have reset the index to -1.
    for (const TPortEntry& e : portEntries_)
        if (e.number == selectedPortNumber_)
            return true;
    return false;
}

void TForm1::UpdatePopupZ310Term()
{
    // While a port is open its number stays fixed, even if the selection moves. Only a closed port
    // follows the list.
    if (!comactive() && portIndex_ >= 0)
        selectedPortNumber_ = portEntries_[static_cast<size_t>(portIndex_)].number;
    virelo::TTerminatorItem item{terminatorEnabled_, terminatorVisible_, terminatorChecked_, terminatorCaption_};
    // the FTDI module reports its driver's failures as plain failures
    virelo::UpdateTerminatorItem(item, ifType_, comactive(), selectedPortNumber_, parts_.ftdi);
    terminatorEnabled_ = item.enabled;
    terminatorVisible_ = item.visible;
    terminatorChecked_ = item.checked;
    terminatorCaption_ = item.caption;
    emit MenusChanged();
    emit Changed();
}

void TForm1::TerminatorClicked()
{
    virelo::TTerminatorItem item{terminatorEnabled_, terminatorVisible_, terminatorChecked_, terminatorCaption_};
    if (virelo::ClickTerminatorItem(item, ifType_, comactive(), selectedPortNumber_, parts_.ftdi) == virelo::TTerminatorClick::Beep)
        parts_.platform.Sound(TSound::Beep);
    terminatorChecked_ = item.checked;
    emit MenusChanged();
    emit Changed();
}

void TForm1::PortOpen()
{
    // A handle of 0 means not open. It stays 0 when no port is selected, which leads to the same
    // failure branch as an open that failed.
    devid = 0;
    statusText_ = QStringLiteral("[]");
    statusPanel_[0].clear();
    ActionScanStopExecute();
    ActionAutoUpdateStopExecute();
    UpdatePopupZ310Term();
    if (portIndex_ >= 0) {
        const TPortEntry entry = portEntries_[static_cast<size_t>(portIndex_)];
        selectedPortNumber_ = entry.number;
        bool ok = false;
        // Text that is no unsigned number ends the attempt before the peer is asked for the port
        // and before comUserBaudrate_ changes.
        const uint32_t speed = speedText_.trimmed().toUInt(&ok);
        if (!ok) {
            ShowError("'" + speedText_ + "' is not a valid integer value");
            emit PortChanged();
            emit Changed();
            return;
        }
        comUserBaudrate_ = speed;
        // The request goes out before the open, so that a peer holding the port hears of it first.
        virelo::SendPortMessage(*channel_, virelo::kPortOpenRequest, entry.name);
        // The check may return a larger offset. It is only stored here, as the library can take it
        // only once there is a handle, after the open.
        timeOutOffset_ = virelo::CheckLatencyOnOpen(parts_.ftdi, entry.name.toStdString(), entry.number, timeOutOffset_,
                                                    [this](const QString& message) { ShowInformation(message); });
        emit MenusChanged(); // the offset may have been raised
        // The port map gives the device path behind the COM name.
        devid = Bus.OpenPort(virelo::comDevicePath(entry.number).c_str(), speed);
    }
    if (devid != 0) {
        portButtonCaption_ = QStringLiteral("Port &Close");
        portButtonDown_ = true;
        EnableChildren(true);
        portBoxEnabled_ = false;
        SetCommLed(QString(), colours::Lime);
        Bus.SetTimeOutOffset(devid, timeOutOffset_);
        progress_ = 0;
        DevicelistColumnClear();
        ClearTableValues();
        DoEdit = false;
        // PortDeviceTimer reselects a returning port only while this is not -1.
        oldPortNum_ = selectedPortNumber_;
        emit PortChanged();
        emit StatusChanged();
        emit Changed();
    } else {
        // PortClose puts the button, the port box and the lamp back to the closed state and sends
        // the release notice for a selected port, so the request sent above is followed by a
        // release. The warning comes last, over a window that is already consistent.
        PortClose();
        QString text = QStringLiteral("Cannot open COM port.");
        // The library says only that it failed; a port the user may not open is the usual
        // first-day reason on a real machine, and it has a fix.
        if (portIndex_ >= 0) {
            const std::string problem = virelo::PortPermissionProblem(virelo::comDevicePath(selectedPortNumber_));
            if (!problem.empty())
                text += QStringLiteral("\n\n") + QString::fromStdString(problem);
        }
        ShowWarning(text);
    }
}

void TForm1::PortClose()
{
    // Sequence, editor lock, monitoring and scan are ended before the handle is closed, because
    // they work on the open port. With no handle the close is skipped and the rest still runs,
    // which lets PortOpen use this method after a failure.
    endSequence();
    ReleaseEditorLock();
    statusText_ = QStringLiteral("[]");
    ActionAutoUpdateStopExecute();
    portButtonCaption_ = QStringLiteral("Port &Open");
    ActionScanStopExecute();
    if (devid != 0 && Bus.ClosePort)
        Bus.ClosePort(devid);
    devid = 0;
    // Sent after the close, so the port is already free when a peer hears of it. If the selected
    // entry has vanished there is no name to send and no notice goes out.
    if (portIndex_ >= 0 && channel_)
        virelo::SendPortMessage(*channel_, virelo::kPortReleaseNotice, portEntries_[static_cast<size_t>(portIndex_)].name);
    portButtonDown_ = false;
    EnableChildren(false);
    portBoxEnabled_ = true;
    SetCommLed(QString(), colours::Green);
    leftPanel_.scanDown = false;
    leftPanel_.readAllEnabled = true;
    emit PortChanged();
    emit Changed();
}

void TForm1::PortToggleClicked()
{
    if (!portButtonDown_) {
        // A click by the user overrides what the hand-over has remembered, so that is dropped
        // before the port is opened or closed.
        handOver_.Forget();
        PortOpen();
        return;
    }
    ReleaseEditorLock();
    ActionScanStopExecute();
    ActionAutoUpdateStopExecute();
    handOver_.Forget();
    PortClose();
}

bool TForm1::changecombaud(uint32_t speed) { return ChangeSpeed(speed) == TSpeedChange::Applied; }

TSpeedChange TForm1::ChangeSpeed(uint32_t speed)
{
    // `b` is the speed in force and changes only after the library accepted the new one. Asking
    // for the current speed counts as Applied without touching the bus.
    uint32_t b = comUserBaudrate_;
    TSpeedChange result = TSpeedChange::Applied;
    if (speed != b) {
        // The range is checked before the library is called: 199 or anything above sysMaxBaudrate_
        // is refused without being sent. With the port closed the result is PortGone, as the old
        // speed cannot be set either.
        const bool applied = speed >= 200 && speed <= sysMaxBaudrate_ && comactive() && Bus.SetBaudrate(devid, speed) != 0;
        if (applied) {
            b = speed;
        } else {
            // A line that cannot take back its old speed has gone (the adapter was pulled).
            const bool restored = comactive() && Bus.SetBaudrate(devid, b) != 0;
            result = restored ? TSpeedChange::Refused : TSpeedChange::PortGone;
        }
    }
    comUserBaudrate_ = b;
    // Written in every case, so after a refusal the speed box goes back from the rejected value to
    // the real one.
    speedText_ = QString::number(b);
    emit PortChanged();
    emit Changed();
    return result;
}

void TForm1::SpeedBoxExit()
{
    if (!comactive())
        return;
    // A running sequence is ended first, as its remaining exchanges would otherwise go on at the
    // new speed.
    endSequence();
    bool ok = false;
    uint32_t speed = speedText_.trimmed().toUInt(&ok);
    // Text that is not a number is treated as the current speed, so the branch below merely
    // restores the box.
    if (!ok)
        speed = comUserBaudrate_;
    if (speed == comUserBaudrate_) {
        speedText_ = QString::number(comUserBaudrate_);
        emit PortChanged();
        emit Changed();
        return;
    }
    switch (ChangeSpeed(speed)) {
    case TSpeedChange::Applied:
        // The values shown were read at the old speed and may belong to a device that no longer
        // answers, so they are cleared.
        ClearTableValues();
        DoEdit = false;
        break;
    case TSpeedChange::Refused:
        ShowWarning("Cannot change baudrate to " + QString::number(speed) + "[bps].");
        break;
    case TSpeedChange::PortGone:
        break; // the device-change step closes the port and says so
    }
}

void TForm1::SetTimeOutOffsetMenu(int ms)
{
    // Values outside the range are pulled to its ends: -5 becomes 0 and 6000 becomes 5000. The
    // stored value also serves a closed port, since PortOpen passes it on at the next open.
    timeOutOffset_ = std::clamp(ms, 0, 5000);
    if (comactive())
        Bus.SetTimeOutOffset(devid, timeOutOffset_);
    emit MenusChanged();
    emit Changed();
}

void TForm1::SetAutoUpdateDelayMenu(int ms)
{
    // The lower bound is 1, so a delay of 0 is stored as 1.
    autoUpdateDelay_ = std::clamp(ms, 1, 1000);
    emit MenusChanged();
    emit Changed();
}

// A peer names the port as it likes (a COM name, the device node, a link to it): the device
// behind the names decides.
void TForm1::PortMessage(int kind, const QString& name)
{
    const QString selected = portIndex_ >= 0 ? portEntries_[static_cast<size_t>(portIndex_)].name : QString();
    switch (handOver_.Received(kind, name, selected, comactive())) {
    case virelo::THandOverStep::ClosePort:
        // The status text must be set after the call, because PortClose and PortOpen both reset it
        // to "[]".
        PortClose();
        statusText_ = "[Remote]" + selected + " Close";
        break;
    case virelo::THandOverStep::ReopenPort:
        PortOpen();
        statusText_ = "[Remote]" + selected + " Open";
        break;
    case virelo::THandOverStep::None:
        return;
    }
    emit PortChanged();
    emit Changed();
}

void TForm1::DeviceChangeNotification() { deviceTimer_.start(); }

void TForm1::PortDeviceTimer()
{
    RefreshPortList();
    // The refreshed list decides: an open port whose number is no longer listed is closed. The
    // message uses the number, as the index may already be -1.
    if (portButtonDown_ && !PortStillPresent()) {
        PortClose();
        statusText_ = "[Device] COM" + QString::number(selectedPortNumber_) + " Close";
        emit PortChanged();
        emit Changed();
    } else if (oldPortNum_ != -1) {
        oldPortNum_ = selectedPortNumber_;
        // Reselects by number what ShowPorts could not keep by name. A port that was unplugged has
        // lost its index; once its number is listed again, the selection returns to it, but the
        // port is not reopened here.
        for (size_t i = 0; i < portEntries_.size(); ++i)
            if (portEntries_[i].number == selectedPortNumber_)
                portIndex_ = static_cast<int>(i);
        emit PortChanged();
        emit Changed();
    }
}

} // namespace tarvik
