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


namespace tarvik {

TSystemPortSource::TSystemPortSource() : devices_(virelo::MakeSystemDeviceSource()) {}

std::optional<std::vector<QString>> TSystemPortSource::SystemPortNames() { return virelo::SystemPortNames(); }

void TForm1::RefreshPortList()
{
    const QString remembered = PortIndex >= 0 ? PortEntries[static_cast<size_t>(PortIndex)].name : QString();
    PortEntries.clear();
    PortIndex = -1;
    try {
        const virelo::TPortList list = virelo::BuildPortList(parts_.ports.SystemPortNames(), [this] {
            virelo::tcomdevicelist devices;
            virelo::GetComDeviceList(devices, parts_.ports.Devices());
            return devices;
        }, virelo::TPortListStyle::Configurator);
        for (const virelo::TPortRow& row : list.rows)
            PortEntries.push_back({row.name, row.device, row.number});
    } catch (...) {
    }
    for (size_t i = 0; i < PortEntries.size(); ++i)
        if (!remembered.isEmpty() && PortEntries[i].name == remembered)
            PortIndex = static_cast<int>(i);
    emit Changed();
}

bool TForm1::PortStillPresent() const
{
    for (const TPortEntry& e : PortEntries)
        if (e.number == SelectedPortNumber)
            return true;
    return false;
}

void TForm1::UpdatePopupZ310Term()
{
    if (!comactive() && PortIndex >= 0)
        SelectedPortNumber = PortEntries[static_cast<size_t>(PortIndex)].number;
    virelo::TTerminatorItem item{TerminatorEnabled, TerminatorVisible, TerminatorChecked, TerminatorCaption};
    try {
        virelo::UpdateTerminatorItem(item, IFType, comactive(), SelectedPortNumber, parts_.ftdi);
    } catch (...) {
    }
    TerminatorEnabled = item.enabled;
    TerminatorVisible = item.visible;
    TerminatorChecked = item.checked;
    TerminatorCaption = item.caption;
    emit Changed();
}

void TForm1::TerminatorClicked()
{
    virelo::TTerminatorItem item{TerminatorEnabled, TerminatorVisible, TerminatorChecked, TerminatorCaption};
    if (virelo::ClickTerminatorItem(item, IFType, comactive(), SelectedPortNumber, parts_.ftdi) == virelo::TTerminatorClick::Beep)
        parts_.platform.Sound(TSound::Beep);
    TerminatorChecked = item.checked;
    emit Changed();
}

void TForm1::PortOpen()
{
    devid = 0;
    StatusText = QStringLiteral("[]");
    StatusPanel[0].clear();
    ActionScanStopExecute();
    ActionAutoUpdateStopExecute();
    UpdatePopupZ310Term();
    if (PortIndex >= 0) {
        const TPortEntry entry = PortEntries[static_cast<size_t>(PortIndex)];
        SelectedPortNumber = entry.number;
        bool ok = false;
        const uint32_t speed = SpeedText.trimmed().toUInt(&ok);
        if (!ok) {
            ShowError("'" + SpeedText + "' is not a valid integer value");
            emit Changed();
            return;
        }
        COMUserBaudrate = speed;
        try {
            virelo::SendPortMessage(*channel_, virelo::kPortOpenRequest, entry.name);
            TimeOutOffset = virelo::CheckLatencyOnOpen(parts_.ftdi, entry.name.toStdString(), entry.number, TimeOutOffset,
                [this](const QString& message) { ShowInformation(message); });
            // The port map gives the device path behind the COM name.
            devid = Bus.OpenPort(virelo::comDevicePath(entry.number).c_str(), speed);
        } catch (...) {
            devid = 0;
        }
    }
    if (devid != 0) {
        PortButtonCaption = QStringLiteral("Port &Close");
        PortButtonDown = true;
        EnableChildren(true);
        PortBoxEnabled = false;
        SetCommLed(QString(), colours::Lime);
        Bus.SetTimeOutOffset(devid, TimeOutOffset);
        Progress = 0;
        DevicelistColumnClear();
        ClearTableValues();
        DoEdit = false;
        OldPortNum = SelectedPortNumber;
        emit Changed();
    } else {
        PortClose();
        ShowWarning(QStringLiteral("Cannot open COM port."));
    }
}

void TForm1::PortClose()
{
    try {
        ReleaseEditorLock();
        StatusText = QStringLiteral("[]");
        ActionAutoUpdateStopExecute();
        PortButtonCaption = QStringLiteral("Port &Open");
        OldPortOpen = comactive();
        ActionScanStopExecute();
        if (devid != 0 && Bus.ClosePort)
            Bus.ClosePort(devid);
        devid = 0;
        if (PortIndex >= 0 && channel_)
            virelo::SendPortMessage(*channel_, virelo::kPortReleaseNotice, PortEntries[static_cast<size_t>(PortIndex)].name);
        PortButtonDown = false;
        EnableChildren(false);
        PortBoxEnabled = true;
        SetCommLed(QString(), colours::Green);
        ScanButtonDown = false;
        ReadAllEnabled = true;
    } catch (...) {
    }
    emit Changed();
}

void TForm1::PortToggleClicked()
{
    if (!PortButtonDown) {
        PortOpen();
        return;
    }
    ReleaseEditorLock();
    ActionScanStopExecute();
    ActionAutoUpdateStopExecute();
    RemotePortCloseAction = false;
    PortClose();
}

bool TForm1::changecombaud(uint32_t speed) { return ChangeSpeed(speed) == TSpeedChange::Applied; }

TSpeedChange TForm1::ChangeSpeed(uint32_t speed)
{
    uint32_t b = COMUserBaudrate;
    TSpeedChange result = TSpeedChange::Applied;
    if (speed != b) {
        bool applied = false;
        try {
            applied = speed >= 200 && speed <= SysMaxBaudrate && comactive() && Bus.SetBaudrate(devid, speed) != 0;
        } catch (...) {
            applied = false;
        }
        if (applied) {
            b = speed;
        } else {
            // A line that cannot take back its old speed has gone (the adapter was pulled).
            bool restored = false;
            try {
                restored = comactive() && Bus.SetBaudrate(devid, b) != 0;
            } catch (...) {
            }
            result = restored ? TSpeedChange::Refused : TSpeedChange::PortGone;
        }
    }
    COMUserBaudrate = b;
    SpeedText = QString::number(b);
    emit Changed();
    return result;
}

void TForm1::SpeedBoxExit()
{
    if (!comactive())
        return;
    bool ok = false;
    uint32_t speed = SpeedText.trimmed().toUInt(&ok);
    if (!ok)
        speed = COMUserBaudrate;
    if (speed == COMUserBaudrate) {
        SpeedText = QString::number(COMUserBaudrate);
        emit Changed();
        return;
    }
    switch (ChangeSpeed(speed)) {
    case TSpeedChange::Applied:
        ClearTableValues();
        DoEdit = false;
        break;
    case TSpeedChange::Refused:
        ShowWarning("Cannot change baudrate to " + QString::number(speed) + "[bps].");
        break;
    case TSpeedChange::PortGone:
        break;   // the device-change step closes the port and says so
    }
}

void TForm1::SetTimeOutOffsetMenu(int ms)
{
    TimeOutOffset = std::clamp(ms, 0, 5000);
    if (comactive())
        Bus.SetTimeOutOffset(devid, TimeOutOffset);
    emit Changed();
}

void TForm1::SetAutoUpdateDelayMenu(int ms)
{
    AutoUpdateDelay = std::clamp(ms, 1, 1000);
    emit Changed();
}

// A peer names the port as it likes (a COM name, the device node, a link to it): the device
// behind the names decides.
void TForm1::PortMessage(int kind, const QString& name)
{
    const QString selected = PortIndex >= 0 ? PortEntries[static_cast<size_t>(PortIndex)].name : QString();
    const bool samePort = !selected.isEmpty() && virelo::IsSamePortName(name, selected);
    if (kind == virelo::kPortOpenRequest) {
        OldPortOpen = comactive();
        if (samePort && comactive()) {
            RemotePortCloseAction = true;
            PortClose();
            StatusText = "[Remote]" + selected + " Close";
            emit Changed();
        }
    } else if (kind == virelo::kPortReleaseNotice) {
        if (samePort && !comactive() && OldPortOpen && RemotePortCloseAction) {
            PortOpen();
            StatusText = "[Remote]" + selected + " Open";
            emit Changed();
        }
        RemotePortCloseAction = false;
    }
}

void TForm1::DeviceChangeNotification() { deviceTimer_.start(); }

void TForm1::PortDeviceTimer()
{
    try {
        RefreshPortList();
        if (PortButtonDown && !PortStillPresent()) {
            PortClose();
            StatusText = "[Device] COM" + QString::number(SelectedPortNumber) + " Close";
            emit Changed();
        } else if (OldPortNum != -1) {
            OldPortNum = SelectedPortNumber;
            for (size_t i = 0; i < PortEntries.size(); ++i)
                if (PortEntries[i].number == SelectedPortNumber)
                    PortIndex = static_cast<int>(i);
            emit Changed();
        }
    } catch (...) {
    }
}

} // namespace tarvik
