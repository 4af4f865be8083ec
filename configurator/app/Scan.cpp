// The device scan, its thread and the device list.
#include "Scan.h"
#include "AutoUpdate.h"
#include "Form1.h"

#include "catalogue/Decode.h"
#include "catalogue/ModelTable.h"
#include "catalogue/QuickScanSpeeds.h"

#include <cstdlib>
#include <thread>

namespace tarvik {

// Any protocol other than 2 gets the 1.0 table. Both tables are built once and live until the
// program ends, so the scan thread can keep a pointer to the one it gets.
const std::vector<uint32_t>& ScanSpeedTable(int protocol)
{
    static const std::vector<uint32_t> p1 = [] {
        std::vector<uint32_t> t = {4000000, 3500000, 3000000, 2500000, 2250000};
        // Each entry is 2000000 / (n + 1) rounded to nearest by adding half the divisor first: n =
        // 34 gives 2000017 / 35 = 57143, where plain division would give 57142. n = 0 gives
        // 2000000, which continues the descending order of the five entries above.
        for (int n = 0; n <= 254; ++n)
            t.push_back(static_cast<uint32_t>((2000000 + (n + 1) / 2) / (n + 1)));
        return t;
    }();
    static const std::vector<uint32_t> p2 = {10500000, 4500000, 4000000, 3000000, 2000000, 1000000, 115200, 57600, 9600};
    return protocol == 2 ? p2 : p1;
}

int NearestSpeedIndex(const std::vector<uint32_t>& table, uint32_t speed)
{
    int best = 0;
    int64_t bestDistance = INT64_MAX;
    for (size_t k = 0; k < table.size(); ++k) {
        // Signed 64-bit, because an unsigned difference would wrap for entries below the wanted
        // speed. In the 1.0 table 57600 lies 457 from 57143 and 1224 from 58824, so index 39 wins.
        // An empty table gives 0, so the caller still has to check the range.
        const int64_t d = std::llabs(static_cast<int64_t>(table[k]) - static_cast<int64_t>(speed));
        if (d < bestDistance) {
            bestDistance = d;
            best = static_cast<int>(k);
        }
    }
    return best;
}

TMMThreadScan::TMMThreadScan(TForm1& form)
    : TWorkerThread(form.Steps), form_(form) {}

// Works comact out on the main thread, where the form's fields belong, without holding up the
// scan. The value the thread tests right after this call may therefore still be that of an earlier
// step.
void TMMThreadScan::refreshComact(bool sending)
{
    Queue([this, sending] {
        // a stop request counts as a released button, so it is seen within a ping or two
        comact = !Terminated() && form_.comactive() && form_.leftPanel_.scanDown;
        if (sending && comact)
            form_.SetCommLed(QStringLiteral("Sending"), colours::Yellow);
    });
}

// Sets the line to the entry at pingind and moves pingind on to the next one. It runs as one
// synchronized step, so no ping goes out before the speed change has finished. A false cntinu ends
// the loop in Execute.
void TMMThreadScan::nextSpeed()
{
    Synchronize([this] {
        comact = form_.comactive() && form_.leftPanel_.scanDown;
        // The range is tested before the entry is read. This is also the normal end of a scan, and
        // an empty quick list stops here at once, since 0 >= 0.
        if (pingind < 0 || pingind >= max_pingind || (*pbrarray)[static_cast<size_t>(pingind)] == 0) {
            cntinu = false;
            return;
        }
        const uint32_t entry = (*pbrarray)[static_cast<size_t>(pingind)];
        switch (form_.ChangeSpeed(entry)) {
        case TSpeedChange::Applied:
            // Dividing by the last index makes the final entry show 100: with 9 entries, index 4
            // gives 400 / 8 = 50. A table of one entry would divide by zero, so it shows 100
            // directly.
            form_.progress_ = max_pingind > 1 ? pingind * 100 / (max_pingind - 1) : 100;
            emit form_.StatusChanged();
            cntinu = true;
            ++pingind;
            break;
        case TSpeedChange::Refused:
            form_.leftPanel_.scanDown = false;
            // Shown once this step is over: the thread never waits for the user, or a port
            // close that waits for the thread would wait for the box too.
            form_.showWarningLater("Cannot change baudrate to " + QString::number(entry) + "[bps].");
            cntinu = false;
            break;
        case TSpeedChange::PortGone:
            // the adapter was pulled: the device-change step closes the port and says so
            form_.leftPanel_.scanDown = false;
            cntinu = false;
            break;
        }
        emit form_.Changed();
    });
}

// One Ping2 collects the devices that answer at this speed into alarm, three bytes to a device
// with the ID first. Each one's first 9 bytes are then read to identify it for the list.
void TMMThreadScan::scanBroadcast()
{
    TBusLibrary& bus = form_.Bus;
    int32_t count = form_.NORVAN_VER == 1 ? 254 : 253;
    if (bus.Ping2(devid, &count, alarm.data(), &dxerr)) {
        // Copied because a queued step may run after the next bus call has overwritten dxerr.
        const uint16_t status = dxerr;
        Queue([this, status] { form_.ShowDeviceStatus(status); });
        // alarm has room for 256 entries of three bytes, so the count the library hands back is
        // held to that before it is used as an index; a negative count becomes no devices.
        count = std::clamp(count, 0, 256);
        for (i = 0; i < count; ++i) {
            if (!comact)
                continue;
            refreshComact(true);
            const uint8_t id = alarm[static_cast<size_t>(i) * 3];
            if (bus.ReadBlockData(devid, id, 0, mem.Byte.data(), 9, &dxerr)) {
                // Synchronize rather than Queue: mem is reused for the next device, so the thread
                // has to wait until this one has been taken into the list.
                Synchronize([this] {
                    form_.ShowDeviceStatus(dxerr);
                    form_.DeviceListColumnAdd(mem);
                });
            } else {
                Synchronize([this, id] {
                    form_.ShowDeviceStatus(dxerr);
                    form_.deviceList_.push_back({QString::number(id), QStringLiteral("???"), QString::number(form_.comUserBaudrate_)});
                    emit form_.DeviceListChanged();
                });
            }
        }
    } else {
        const uint16_t status = dxerr;
        Queue([this, status] { form_.ShowDeviceStatus(status); });
    }
}

// Pings IDs 0 to 253 one after another and reads the header of each that answers. Outside the
// quick scan the pauses alone add at least 254 x 2 = 508 ms to every speed scanned in full.
void TMMThreadScan::scanIdById()
{
    TBusLibrary& bus = form_.Bus;
    for (i = 0; i <= 253; ++i) {
        refreshComact(false);
        // The pause only spares the window; the quick scan is there to be quick.
        if (!quick)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        if (!comact)
            break;
        if (bus.Ping(devid, static_cast<uint8_t>(i), &dxerr)) {
            uint16_t status = dxerr;
            Queue([this, status] { form_.ShowDeviceStatus(status); });
            // comact may have changed while the ping was waiting for its answer; a stop then skips
            // the header read.
            if (comact) {
                refreshComact(true);
                if (bus.ReadBlockData(devid, static_cast<uint8_t>(i), 0, mem.Byte.data(), 9, &dxerr)) {
                    Synchronize([this] {
                        form_.ShowDeviceStatus(dxerr);
                        form_.DeviceListColumnAdd(mem);
                    });
                } else {
                    // Unlike in scanBroadcast, a device whose header cannot be read is not listed
                    // here; only its status is shown.
                    status = dxerr;
                    Queue([this, status] { form_.ShowDeviceStatus(status); });
                }
            }
        } else {
            const uint16_t status = dxerr;
            Queue([this, status] { form_.ShowDeviceStatus(status); });
        }
    }
}

// Prepares the form and copies what the scan needs from it in one main-thread step, then
// alternates nextSpeed with a search for devices until the table ends, the port goes or the button
// is released.
void TMMThreadScan::Execute()
{
    Synchronize([this] {
        form_.leftPanel_.scanCaption = QStringLiteral("Scan Stop");
        form_.leftPanel_.resetEnabled = form_.leftPanel_.rebootEnabled = form_.leftPanel_.readAllEnabled = form_.leftPanel_.autoUpdateEnabled = false;
        form_.leftPanel_.sysWriteEnabled = false;
        form_.DevicelistColumnClear();
        form_.speedBoxEnabled_ = false;
        form_.ClearTableValues();
        devid = form_.devid;
        quick = form_.quickScan_;
        // One broadcast per speed finds every 2.0 device; 1.0 has no broadcast ping.
        AdvPing = form_.advPing_ || (quick && form_.NORVAN_VER == 2);
        if (quick)
            for (const uint32_t speed : QuickScanSpeeds(form_.NORVAN_VER))
                if (speed <= form_.sysMaxBaudrate_)
                    quickSpeeds.push_back(speed);
        // quickSpeeds has to be filled before this, as its size is taken on the next line. It is a
        // member, so the pointer stays valid for the whole scan.
        pbrarray = quick ? &quickSpeeds : &ScanSpeedTable(form_.NORVAN_VER);
        max_pingind = static_cast<int32_t>(pbrarray->size());
        // The tables run from fast to slow and pingind only goes up, so entries faster than the
        // starting one are not tried.
        pingind = quick ? 0 : NearestSpeedIndex(*pbrarray, form_.speedText_.toUInt());
        emit form_.PortChanged();
        emit form_.Changed();
    });
    do {
        nextSpeed();
        if (!comact || !cntinu)
            break;
        if (AdvPing)
            scanBroadcast();
        else
            scanIdById();
    } while (!Terminated() && comact);
    Queue([this] { form_.scanThreadEnded(); });
}

// ---- main thread

void TForm1::scanThreadEnded()
{
    // MMThreadScan stays set here; ActionScanStopExecute is what waits for the thread and deletes
    // it.
    parts_.platform.BusyCursor(false);
    scanStopTimer_.start();
}

void TForm1::ScanToggleClicked(bool down)
{
    // Set first, because ActionScanStartExecute returns at once when the button is not down.
    leftPanel_.scanDown = down;
    if (down)
        ActionScanStartExecute();
    else
        ActionScanStopExecute();
}

void TForm1::ActionScanStartExecute()
{
    if (!leftPanel_.scanDown)
        return;
    endSequence();
    if (comactive() && MMThreadAutoUpdate)
        ActionAutoUpdateStopExecute();
    // One scan at a time: a thread that has not been deleted yet blocks a new start.
    if (MMThreadScan)
        return;
    if (quickScan_) {
        // its speeds are fixed, fastest first: the question of where to start does not arise
        startScanThread();
        return;
    }
    const TMsgResult answer = AskInformation(QStringLiteral("Do you scan it from the max baudrate?"));
    // Any answer but Yes or No cancels the scan and releases the button.
    if (answer != TMsgResult::Yes && answer != TMsgResult::No) {
        parts_.platform.Sound(TSound::Error);
        leftPanel_.scanDown = false;
        emit Changed();
        return;
    }
    // the port may have gone while the question was up
    if (!comactive() || !leftPanel_.scanDown) {
        leftPanel_.scanDown = false;
        emit Changed();
        return;
    }
    // Has to come before the thread starts, since its first step picks the starting entry from the
    // form's speed text. After No the scan starts at the entry nearest to the speed already there.
    if (answer == TMsgResult::Yes)
        changecombaud(sysMaxBaudrate_);
    startScanThread();
}

void TForm1::startScanThread()
{
    ClearTableValues();
    ClearCurrentDevice();
    BuildGrid(0);
    parts_.platform.BusyCursor(true);
    MMThreadScan = new TMMThreadScan(*this);
    MMThreadScan->Start();
}

// Also called when no scan is running, as DeviceListSelect does; then it only resets the scan
// controls and the progress.
void TForm1::ActionScanStopExecute()
{
    leftPanel_.scanCaption = QStringLiteral("Scan Start");
    speedBoxEnabled_ = true;
    if (MMThreadScan) {
        // The order matters: Terminate makes the thread's loops give up, and WaitFor lets it
        // finish with its own members before delete frees them.
        MMThreadScan->Terminate();
        MMThreadScan->WaitFor();
        delete MMThreadScan;
        MMThreadScan = nullptr;
        parts_.platform.BusyCursor(false);
    }
    progress_ = 0;
    leftPanel_.scanDown = false;
    applyActionsAfterScan();
    emit PortChanged();
    emit StatusChanged();
    emit Changed();
}

// Undoes the disabling done at the start of TMMThreadScan::Execute. Reset and scan are offered
// only when the library provides the function they need.
void TForm1::applyActionsAfterScan()
{
    leftPanel_.readAllEnabled = leftPanel_.autoUpdateEnabled = leftPanel_.rebootEnabled = leftPanel_.sysWriteEnabled = true;
    leftPanel_.resetEnabled = Bus.Reset != nullptr;
    leftPanel_.scanEnabled = Bus.Ping != nullptr;
}

int TForm1::CheckDeviceByHeader(const uint8_t* header, THeaderIdentity& out)
{
    // header must hold at least 9 bytes, the number the scan reads from each device.
    return tarvik::CheckDeviceByHeader(header, 9, NORVAN_VER, out);
}

// Adds a device once: a row equal in ID, name and speed is only selected again, and a header that
// cannot be identified is dropped.
void TForm1::DeviceListColumnAdd(const TDXAXRXMemoryMap& header)
{
    THeaderIdentity found;
    if (CheckDeviceByHeader(header.Byte.data(), found) < 0)
        return;
    const TDeviceListRow row{QString::number(found.id), QString::fromStdString(found.name), QString::number(found.baudrate)};
    for (size_t k = 0; k < deviceList_.size(); ++k) {
        if (deviceList_[k] == row) {
            deviceListIndex_ = static_cast<int>(k);
            emit DeviceListChanged();
            return;
        }
    }
    size_t at = deviceList_.size();
    for (size_t k = 0; k < deviceList_.size(); ++k) {
        bool speedOk = false, idOk = false;
        const uint32_t speed = deviceList_[k].speed.toUInt(&speedOk);
        const int id = deviceList_[k].id.toInt(&idOk);
        // The new row goes before the first one that is no faster and has no lower ID, or else at
        // the end. With ID 1 and ID 5 listed at 1000000, ID 3 at the same speed stops at ID 5 and
        // lands between them. Rows whose speed or ID is not a number are passed over.
        if (speedOk && idOk && speed <= found.baudrate && id >= found.id) {
            at = k;
            break;
        }
    }
    deviceList_.insert(deviceList_.begin() + static_cast<std::ptrdiff_t>(at), row);
    deviceListIndex_ = static_cast<int>(at);
    emit DeviceListChanged();
}

void TForm1::DevicelistColumnClear()
{
    deviceList_.clear();
    deviceListIndex_ = -1;
    emit DeviceListChanged();
}

// Stops whatever is using the bus, then sets the line to the chosen row's speed and starts a Read
// All for its ID. Does nothing for a row out of range or a closed port.
void TForm1::DeviceListSelect(int row)
{
    if (row < 0 || row >= static_cast<int>(deviceList_.size()) || !comactive())
        return;
    // a choice made while the last one is still read takes over its monitoring to resume
    const bool resume = monitoringStarting_;
    endSequence();
    deviceListIndex_ = row;
    ActionScanStopExecute();
    // Noted before the next call ends the monitoring, as it decides whether to resume it.
    const bool monitoring = AssignedMMThreadAutUpdate() || resume;
    ActionAutoUpdateStopExecute();
    ReleaseEditorLock(); // the reads take the bus lock on their own thread
    // A copy, so the ID and speed stay usable whatever the calls below do to the list.
    const TDeviceListRow selected = deviceList_[static_cast<size_t>(row)];
    targetId_ = selected.id.toInt();
    changecombaud(selected.speed.toUInt());
    startReadAll(TReadAllStage::Header);
    if (monitoring && comactive()) {
        monitoringStarting_ = true;
        // Left for later, because the read has only just started on its own thread.
        next_ = [this] { ActionAutoUpdateStartExecute(); };
    }
    emit DeviceListChanged();
    emit Changed();
}

void TForm1::DeviceListDeleteKey(int row)
{
    // Rows stay put while a scan or a Read All is running.
    if (readAll_ || MMThreadScan || row < 0 || row >= static_cast<int>(deviceList_.size()))
        return;
    deviceList_.erase(deviceList_.begin() + row);
    deviceListIndex_ = -1;
    emit DeviceListChanged();
}

// Replaces the whole list and leaves no row selected, since an old index would mean nothing in the
// new rows.
void TForm1::ShowDeviceList(std::vector<TDeviceListRow> rows)
{
    deviceList_ = std::move(rows);
    deviceListIndex_ = -1;
    emit DeviceListChanged();
}

} // namespace tarvik
