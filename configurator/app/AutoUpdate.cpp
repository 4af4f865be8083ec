// Live monitoring and "Save To File".
#include "AutoUpdate.h"
#include "Form1.h"
#include "Scan.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalBlocker>
#include <QStandardPaths>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <system_error>
#include <thread>
#include <vector>

namespace tarvik {

namespace {
double nowSeconds(int64_t pcount_)
{
    const auto ticks = std::chrono::duration_cast<std::chrono::nanoseconds>(
                           std::chrono::steady_clock::now().time_since_epoch())
                           .count();
    return static_cast<double>(ticks) / static_cast<double>(pcount_);
}

// Monitoring ended without the user: the grid keeps the last values, greyed, and says why.
void staleAfterAutoUpdate(TForm1& form, bool failures)
{
    const QString why = failures ? QStringLiteral("21 failed reads") : QStringLiteral("port lost");
    form.ValuesStale("Auto Update: " + why,
                     QStringLiteral("Auto Update stopped after %1. The values shown are those of the last good read; "
                                    "Read All or Auto Update reads them again.")
                         .arg(failures ? QStringLiteral("21 failed reads in a row") : QStringLiteral("the port was lost")));
}
} // namespace

TMMThreadAutoUpdate::TMMThreadAutoUpdate(TForm1& form)
    : TWorkerThread(form.Steps), form_(form) {}

void TMMThreadAutoUpdate::refresh()
{
    comact = form_.comactive();
    devid = form_.devid;
    TargetID = static_cast<uint32_t>(form_.targetId_);
    AutoUpdateInterval = std::clamp(form_.autoUpdateDelay_, 1, 1000);
}

void TMMThreadAutoUpdate::Execute()
{
    AutoUpdateErrCount = 0;
    Synchronize([this] {
        form_.leftPanel_.autoUpdateDown = true;
        refresh();
        TotalByteNum = form_.CurrentDevice.DeviceInfo.MemMapInfoLength;
        emit form_.Changed();
    });
    const int64_t pcount_ = form_.pcount_;
    double previous = nowSeconds(pcount_);
    // The main thread shows and edits the device's table meanwhile, so each cycle reads into a
    // buffer of this thread's own and hands the main thread a copy.
    std::vector<uint8_t> reading(static_cast<size_t>(std::max(TotalByteNum, 0)));
    do {
        const double now = nowSeconds(pcount_);
        diftt = now - previous;
        previous = now;
        Queue([this] { refresh(); });
        if (!comact)
            break;
        bool ok = false;
        uint64_t writesBefore = 0;
        {
            std::lock_guard lock(form_.BusLock);
            writesBefore = form_.tableWrites_;
            // "Sending" only once the bus is ours: an open cell editor holds it, and meanwhile
            // the indicator keeps the last exchange's result.
            Queue([this] {
                if (comact)
                    form_.SetCommLed(QStringLiteral("Sending"), colours::Yellow);
            });
            uint16_t err = 0;
            ok = TotalByteNum > 0 && form_.Bus.ReadBlockData(devid, static_cast<uint8_t>(TargetID.load()), 0, reading.data(), TotalByteNum, &err) != 0;
            dxerr = err;
        }
        const uint16_t status = dxerr;
        if (ok) {
            AutoUpdateErrCount = 0;
            const double cycle = diftt;
            Queue([this, status, cycle, writesBefore, values = reading] {
                // Read before the user's latest write: the next cycle shows the device as it is.
                if (form_.tableWrites_ == writesBefore) {
                    // The step changes several controls; the window hears of them once, below.
                    // (No list row is added here, so no other signal is held back.)
                    const QSignalBlocker oneChange(form_);
                    form_.DoEdit = true;
                    form_.valuesCurrent();
                    form_.AcceptReceived(static_cast<uint8_t>(TargetID.load()), values.data(), 0,
                                         static_cast<int>(values.size()), status, true, true, false);
                }
                form_.diftt_ = cycle;
                form_.statusPanel_[1] = QString::asprintf("%.1f", cycle * 1000) + "ms";
                emit form_.StatusChanged();
                emit form_.Changed();
            });
        } else {
            ++AutoUpdateErrCount;
            Queue([this, status] { form_.ShowDeviceStatus(status); });
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(AutoUpdateInterval.load()));
    } while (!Terminated() && AutoUpdateErrCount <= 20);
    // Ended by itself: what the grid shows is no longer current, and the user must see that.
    const bool byItself = !Terminated();
    const bool failures = AutoUpdateErrCount > 20;
    Synchronize([this, byItself, failures] {
        form_.statusPanel_[1].clear();
        emit form_.StatusChanged();
        form_.leftPanel_.autoUpdateDown = false;
        if (byItself)
            staleAfterAutoUpdate(form_, failures);
        emit form_.Changed();
    });
    Terminate();
}

void TForm1::AutoUpdateToggleClicked(bool down)
{
    leftPanel_.autoUpdateDown = down;
    if (down)
        ActionAutoUpdateStartExecute();
    else
        ActionAutoUpdateStopExecute();
}

void TForm1::ActionAutoUpdateStartExecute()
{
    if (!comactive()) {
        leftPanel_.autoUpdateDown = false;
        emit Changed();
        return;
    }
    if (AssignedMMThreadAutUpdate()) {
        MMThreadAutoUpdate->Terminate();
        ReleaseEditorLock();
        MMThreadAutoUpdate->WaitFor();
        delete MMThreadAutoUpdate;
        MMThreadAutoUpdate = nullptr;
        startMonitoringThread();
        return;
    }
    if (MMThreadAutoUpdate) {
        MMThreadAutoUpdate->WaitFor();
        delete MMThreadAutoUpdate;
        MMThreadAutoUpdate = nullptr;
    }
    // The thread reads as many bytes as the current row says: the Read All makes it the device's.
    leftPanel_.autoUpdateDown = true;
    ReadAllThen([this] { startMonitoringThread(); });
    monitoringStarting_ = SequencePending();
    emit Changed();
}

void TForm1::startMonitoringThread()
{
    monitoringStarting_ = false;
    if (!comactive()) {
        leftPanel_.autoUpdateDown = false;
        emit Changed();
        return;
    }
    leftPanel_.autoUpdateDown = true;
    MMThreadAutoUpdate = new TMMThreadAutoUpdate(*this);
    MMThreadAutoUpdate->Start();
    emit Changed();
}

void TForm1::ActionAutoUpdateStopExecute()
{
    if (monitoringStarting_)
        endSequence();
    if (!MMThreadAutoUpdate)
        return;
    const bool running = !MMThreadAutoUpdate->Terminated();
    // An open editor holds the bus lock the thread may be waiting for.
    ReleaseEditorLock();
    MMThreadAutoUpdate->Terminate();
    MMThreadAutoUpdate->WaitFor();
    delete MMThreadAutoUpdate;
    MMThreadAutoUpdate = nullptr;
    leftPanel_.autoUpdateDown = false;
    // stopped because its adapter went away
    if (running && devid != 0 && !PortStillPresent())
        staleAfterAutoUpdate(*this, false);
    emit Changed();
}

void TForm1::SaveToFile()
{
    if (!comactive()) {
        parts_.platform.Sound(TSound::Beep);
        return;
    }
    ReadAllThen([this] { saveGrid(); });
}

void TForm1::saveGrid()
{
    const QString desktop = desktopFolder_.isEmpty()
        ? QStandardPaths::writableLocation(QStandardPaths::DesktopLocation)
        : desktopFolder_;
    const QString folder = desktop + "/tarviklog";
    std::error_code made;
    std::filesystem::create_directories(folder.toStdString(), made);
    if (made || !QFileInfo(folder).isDir()) {
        ShowError("Cannot make the folder " + folder + ": "
                  + QString::fromStdString(made ? made.message() : std::string("a file of that name is in the way")));
        return;
    }
    const QString path = folder + "/" + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss.zzz")) + ".csv";
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        ShowError("Cannot make the file " + path + ": " + file.errorString());
        return;
    }
    auto field = [](const QString& text) {
        if (text.contains(',') || text.contains('"') || text.contains('\n'))
            return '"' + QString(text).replace('"', "\"\"") + '"';
        return text;
    };
    QByteArray out;
    for (int r = 0; r < grid_.RowCount(); ++r) {
        const bool following = r > 0 && grid_.MergeLeader(r) != r;
        out += (field(grid_.Cell(0, r)) + ',' + field(grid_.Cell(1, r)) + ',' + (following ? QString() : field(grid_.Cell(2, r))))
                   .toUtf8()
            + "\r\n";
    }
    if (file.write(out) != out.size() || !file.flush()) {
        ShowError("Cannot write the file " + path + ": " + file.errorString());
        file.close();
        file.remove(); // a part of the table would pass for all of it
        return;
    }
    // the name is made up here: without this the user would have to go and look for it
    savedText_ = "Saved to " + path;
    savedHint_ = path;
    updateStatusMessage();
}

} // namespace tarvik
