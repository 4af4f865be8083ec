// The quick-scan choice and "Measure", the timeout offset taken from the replies of a device.
#include "Form1.h"
#include "ReplyAllowance.h"

namespace tarvik {

void TForm1::QuickScanClicked(bool on)
{
    quickScan_ = on;
    emit Changed();
}

bool TForm1::MeasureOffsetEnabled() const
{
    // Measuring needs an open port, no scan running and a library that offers Ping. The action
    // checks this again itself, so it does not rely on the menu being disabled.
    return comactive() && !MMThreadScan && Bus.Ping != nullptr;
}

void TForm1::ActionMeasureOffsetExecute()
{
    if (!MeasureOffsetEnabled())
        return;
    // A device that answered: the selected row of the list, else its first, else the target ID
    // at the current speed.
    uint8_t id = static_cast<uint8_t>(targetId_);
    uint32_t speed = comUserBaudrate_;
    if (!deviceList_.empty()) {
        // An index of -1, or one past the end of the list, falls back to row 0. With three rows,
        // index 2 is used as it is and index 3 gives the first row.
        const size_t row = deviceListIndex_ >= 0 && deviceListIndex_ < static_cast<int>(deviceList_.size())
            ? static_cast<size_t>(deviceListIndex_)
            : 0;
        id = static_cast<uint8_t>(deviceList_[row].id.toInt());
        speed = deviceList_[row].speed.toUInt();
    }
    // Remembered before the stop, so that the monitoring is resumed only if it was running.
    const bool monitoring = Monitoring();
    ActionAutoUpdateStopExecute();
    TReplyMeasurement m;
    {
        // The bus stays locked from the speed change to its restoration, so that no other user of
        // the lock sends at the wrong speed. The block ends before any message box opens.
        std::lock_guard lock(BusLock);
        // back to the shown device's speed afterwards, where the monitoring goes on
        const uint32_t before = comUserBaudrate_;
        if (speed != before)
            changecombaud(speed);
        // The change may have been refused, so the speed now in force is read back. The
        // measurement and the message then name the real one.
        speed = comUserBaudrate_;
        SetCommLed(QStringLiteral("Sending"), colours::Yellow);
        // Without a selected port the lookup stays empty, and -1 is passed on as the latency.
        const virelo::TLatencyLookup latency = PortIndex() >= 0
            ? parts_.ftdi.LatencyLookup(portEntries_[static_cast<size_t>(PortIndex())].name.toStdString())
            : virelo::TLatencyLookup{};
        m = MeasureReplyDelay(Bus, devid, id, NORVAN_VER, speed, timeOutOffset_, latency.found ? latency.latency : -1);
        if (comUserBaudrate_ != before)
            changecombaud(before);
        SetCommLed(QString(), colours::Lime);
    }
    if (monitoring) {
        leftPanel_.autoUpdateDown = true;
        ActionAutoUpdateStartExecute();
    }
    const QString where = "ID " + QString::number(id) + " at " + QString::number(speed) + " bps";
    // Without a single answer there is no delay to derive an offset from, so the current offset is
    // kept.
    if (m.answers == 0) {
        ShowWarning(where + " did not answer: nothing was measured.\n"
                            "Scan the bus, pick a device that answers and measure again.");
        return;
    }
    QString text = where + " answered " + QString::number(m.answers) + " of " + QString::number(kMeasurePings)
        + " pings.\n";
    // The sign decides the wording: 1.5 is reported as 1.50 ms after the allowance, -0.25 as 0.25
    // ms to spare.
    text += m.worstBeyondMs > 0
        ? "The latest reply came " + QString::number(m.worstBeyondMs, 'f', 2) + " ms after the computed allowance.\n"
        : "Every reply came within the computed allowance (" + QString::number(-m.worstBeyondMs, 'f', 2)
            + " ms to spare at the latest).\n";
    if (m.latencyMs >= 0)
        text += "The adapter's latency timer is " + QString::number(m.latencyMs) + " ms.\n";
    text += "\nOffered timeout offset: " + QString::number(m.offeredOffsetMs) + " ms (with a "
        + QString::number(kMeasureMarginMs) + " ms margin; now " + QString::number(timeOutOffset_) + " ms).\n"
        + "Use it?";
    if (messageBox(text, QStringLiteral("INFORMATION"), TMsgKind::Information, TMsgButtons::YesNo) == TMsgResult::Yes)
        SetTimeOutOffsetMenu(m.offeredOffsetMs);
}

} // namespace tarvik
