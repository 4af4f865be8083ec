/*
 * Runs factory reset, reboot and system write as one state machine that never blocks the main
 * thread. An action checks its preconditions and calls wait, which stores the stage and starts its
 * exchange, pause or Read All on the form. When that ends, the callback calls advance, step judges
 * the result and names the next stage, and wait starts that one, until Idle ends the command. The
 * target, speeds and last reply are kept in members between stages, so one command runs at a time.
 */
#include "Maintenance.h"
#include "Form1.h"

#include "link/SystemWrite.h"

#include <QPointer>

#include <memory>

namespace tarvik {

namespace {
constexpr uint8_t kRebootInstruction = 0x08;
constexpr uint8_t kSystemWriteInstruction = 0x0D;
// Protocol 1.0 error bits that mean the instruction was not carried out: instruction,
// checksum and range.
constexpr uint8_t kRefusedBits1 = 0x58;
} // namespace

TMaintenance::TMaintenance(TForm1& form, QObject* parent)
    : QObject(parent), form_(form) {}

bool TMaintenance::Busy() const
{
    // A stored stage alone does not prove the command is alive: a newer action may have replaced
    // the form's sequence, so the number must still be the one recorded in wait.
    return stage_ != TMaintenanceStage::Idle && form_.SequencePending() && form_.SequenceNumber() == sequence_;
}

void TMaintenance::ping(uint8_t id)
{
    TBusLibrary& bus = form_.Bus;
    const uint64_t devid = form_.devid;
    // The callback may come after this object is gone; the guarded pointer turns it into a no-op
    // then. The worker's lambda uses copies and the bus reference, not `this`.
    QPointer<TMaintenance> self(this);
    form_.ExchangeThen(
        [&bus, devid, id](uint16_t& status) { return bus.Ping && bus.Ping(devid, id, &status) != 0; },
        [self](bool ok, uint16_t status) {
            if (self)
                self->advance(ok, status);
        });
}

void TMaintenance::sendAndReceive(uint8_t instruction, const uint8_t* params, int32_t count, int32_t timeoutMs)
{
    TBusLibrary& bus = form_.Bus;
    const uint64_t devid = form_.devid;
    const uint8_t id = target_;
    // filled on the worker, taken here once it has ended
    auto reply = std::make_shared<TReply>();
    QPointer<TMaintenance> self(this);
    // `params` is captured as a bare pointer, so the bytes must outlive the exchange. The callers
    // pass nullptr or a constant block.
    form_.ExchangeThen(
        [&bus, devid, id, instruction, params, count, timeoutMs, reply](uint16_t& status) {
            reply->sent = bus.TxPacket(devid, id, instruction, params, count, &status) != 0;
            if (reply->sent) {
                // The receive status goes into a local and is dropped, so the status handed to
                // advance stays the one TxPacket wrote. The result is true only if both the send
                // and the receive succeeded.
                uint16_t rxStatus = 0;
                reply->received = bus.RxPacket(devid, reply->bytes, sizeof reply->bytes, &reply->length, timeoutMs, &rxStatus) != 0;
            }
            return reply->received;
        },
        [self, reply](bool ok, uint16_t status) {
            if (!self)
                return;
            self->reply_ = *reply;
            self->advance(ok, status);
        });
}

bool TMaintenance::sysWriteAccepted() const
{
    // Nothing received means not accepted. In the protocol 2.0 check the mask 0x7F ignores the top
    // bit of the error byte: 0x80 still counts as accepted, 0x81 does not.
    if (!reply_.received)
        return false;
    // Protocol 1.0: FF FF ID LEN ERR ...; protocol 2.0: FF FF FD 00 ID LEN LEN INST ERR ...
    if (form_.NORVAN_VER == 2)
        return reply_.length >= 9 && reply_.bytes[4] == target_ && (reply_.bytes[8] & 0x7F) == 0;
    // The mask 0x58 covers bits 3, 4 and 6. An error byte of 0x20 therefore passes as accepted,
    // while 0x40 or 0x08 is a refusal.
    return reply_.length >= 5 && reply_.bytes[2] == target_ && (reply_.bytes[4] & kRefusedBits1) == 0;
}

void TMaintenance::wait(TMaintenanceStage stage)
{
    // Stored before the work starts, because a callback that comes at once goes through advance,
    // which reads stage_ to know what ended.
    stage_ = stage;
    QPointer<TMaintenance> self(this);
    auto resume = [self] {
        if (self)
            self->advance(true, 0);
    };
    switch (stage) {
    case TMaintenanceStage::Idle:
        return;
    case TMaintenanceStage::ResetRead:
    case TMaintenanceStage::ResetReadBack:
    case TMaintenanceStage::SysWriteRead:
        form_.ReadAllThen(resume);
        break;
    case TMaintenanceStage::ResetFactoryPing:
    case TMaintenanceStage::ResetFactoryPingAgain:
        ping(factoryId_);
        break;
    case TMaintenanceStage::ResetSettle:
        form_.PauseThen(kSettleMs, resume);
        break;
    case TMaintenanceStage::ResetPing:
    case TMaintenanceStage::RebootPing:
    case TMaintenanceStage::SysWritePing:
        ping(target_);
        break;
    case TMaintenanceStage::ResetPause:
        form_.PauseThen(kPingToResetMs, resume);
        break;
    case TMaintenanceStage::ResetCommand: {
        TBusLibrary& bus = form_.Bus;
        const uint64_t devid = form_.devid;
        const uint8_t id = target_;
        form_.ExchangeThen([&bus, devid, id](uint16_t& status) { return bus.Reset(devid, id, &status) != 0; },
                           [self](bool ok, uint16_t status) {
                               if (self)
                                   self->advance(ok, status);
                           });
        break;
    }
    case TMaintenanceStage::ResetRestart:
        form_.PauseThen(kRestartMs, resume);
        break;
    case TMaintenanceStage::RebootExchange:
        sendAndReceive(kRebootInstruction, nullptr, 0, 100);
        break;
    case TMaintenanceStage::SysWriteExchange: {
        const auto& block = virelo::bus::kSystemWriteBlock;
        sendAndReceive(kSystemWriteInstruction, block.data(), static_cast<int32_t>(block.size()), 500);
        break;
    }
    }
    // When the callback has already run inside the call above, a nested wait has moved stage_ on
    // and recorded its own sequence. Going on here would overwrite what the nested call decided.
    if (stage_ != stage)
        return; // the wait was over at once (Read All beside an open editor)
    // Read only after the exchange or pause has been started, so that it is the number of the
    // sequence this stage waits in.
    sequence_ = form_.SequenceNumber();
    // The port went meanwhile (a box was up): the command ends here.
    if (!form_.SequencePending())
        stage_ = TMaintenanceStage::Idle;
}

void TMaintenance::advance(bool ok, uint16_t status)
{
    wait(step(stage_, ok, status));
}

TMaintenanceStage TMaintenance::step(TMaintenanceStage ended, bool ok, uint16_t status)
{
    using S = TMaintenanceStage;
    switch (ended) {
    case S::Idle:
        break;

    // ---- factory reset
    case S::ResetRead:
        // The factory values come from the current device after the Read All, and the target is
        // fixed here so that later stages keep addressing the same device.
        factoryId_ = form_.CurrentDevice.DeviceInfo.FactoryDefault.ID;
        factorySpeed_ = form_.CurrentDevice.DeviceInfo.FactoryDefault.Baudrate;
        target_ = static_cast<uint8_t>(form_.TargetID());
        // Cleared for each run, since the ping stages that set it are skipped when the factory
        // speed cannot be applied.
        occupied_ = false;
        // Another device at the factory address would share its ID with the reset device.
        if (form_.changecombaud(factorySpeed_))
            return S::ResetFactoryPing;
        form_.changecombaud(workingSpeed_);
        return S::ResetSettle;
    // One missed answer is not taken as proof that the address is free, so a second ping follows.
    // An answer to the first falls through and is judged at once.
    case S::ResetFactoryPing:
        if (!ok)
            return S::ResetFactoryPingAgain;
        [[fallthrough]];
    case S::ResetFactoryPingAgain:
        // An answer means another device only if the target is not already at the factory address.
        // With target 1 at 57600 and factory 1 at 57600 the answer is the target's own; with
        // target 5 and factory 1 it is a different device.
        occupied_ = ok && !(factoryId_ == target_ && workingSpeed_ == factorySpeed_);
        form_.changecombaud(workingSpeed_);
        return S::ResetSettle;
    case S::ResetSettle:
        // The questions come once the line is back at the working speed, so a refusal leaves the
        // line as it was before the command. An occupied address is asked about first, then the
        // reset itself.
        if (occupied_
            && form_.AskWarning(QStringLiteral("Device is found with the same ID as the factory setting.\n\nDo you continue?"))
                != TMsgResult::Ok)
            return S::Idle;
        if (form_.AskWarning(QStringLiteral("Parameters are changed into the default.\n\n** Are you sure?")) != TMsgResult::Ok)
            return S::Idle;
        return S::ResetPing;
    case S::ResetPing:
        // The device is checked again after the boxes, which may have stood open for long. Without
        // an answer the command ends before anything has been changed on the device.
        if (!ok) {
            form_.ShowDeviceStatus(status);
            return S::Idle;
        }
        return S::ResetPause;
    case S::ResetPause:
        return S::ResetCommand;
    case S::ResetCommand:
        form_.ShowDeviceStatus(status);
        // Only a successful reset leads on to the restart pause. After a failure the shown ID and
        // the line speed stay as they are.
        return ok ? S::ResetRestart : S::Idle;
    case S::ResetRestart:
        // The reset device now answers at its factory ID and speed, so the window and the line
        // must follow it before the Read All, which would otherwise look at the old address.
        form_.ShowTargetId(factoryId_);
        form_.changecombaud(factorySpeed_);
        form_.DevicelistColumnClear();
        return S::ResetReadBack;
    case S::ResetReadBack:
        emit form_.Changed();
        return S::Idle;

    // ---- reboot
    case S::RebootPing:
        form_.ShowDeviceStatus(status);
        if (!ok) {
            form_.ShowError(QStringLiteral("Fail"));
            return S::Idle;
        }
        return S::RebootExchange;
    case S::RebootExchange:
        // Success needs a reply of at least 9 bytes, enough to reach the error byte, and the
        // target's ID in it. The error byte itself is not looked at here, unlike in
        // sysWriteAccepted.
        form_.ShowDeviceStatus(status);
        // A protocol 2.0 status packet carries the sender's ID in byte 4.
        if (ok && reply_.length >= 9 && reply_.bytes[4] == target_)
            form_.ShowInformation(QStringLiteral("Success"));
        else
            form_.ShowError(QStringLiteral("Fail"));
        return S::Idle;

    // ---- system write
    case S::SysWriteRead:
        // SysWriteButtonClick starts its Read All without stopping the monitoring, so it is
        // stopped here, before the question and the exchanges.
        form_.ActionAutoUpdateStopExecute();
        if (form_.AskWarning(QStringLiteral("Press a device for software reset.\n\n** Are you sure?")) != TMsgResult::Ok)
            return S::Idle;
        target_ = static_cast<uint8_t>(form_.TargetID());
        return S::SysWritePing;
    case S::SysWritePing:
        form_.ShowDeviceStatus(status);
        if (!ok) {
            form_.ShowError(QStringLiteral("Fail"));
            return S::Idle;
        }
        return S::SysWriteExchange;
    case S::SysWriteExchange:
        form_.ShowDeviceStatus(status);
        // `ok` is false both when the packet never left and when no reply came, so `sent` tells
        // the two apart. Only a failed send leaves the device list standing.
        if (!reply_.sent) {
            form_.ShowError(QStringLiteral("Fail"));
            return S::Idle;
        }
        // The device restarts after the packet whatever it answers and may come back differently.
        form_.DevicelistColumnClear();
        if (sysWriteAccepted())
            form_.ShowInformation(QStringLiteral("Success"));
        else
            form_.ShowError(QStringLiteral("Fail"));
        return S::Idle;
    }
    return S::Idle;
}

void TMaintenance::ActionDXResetExecute()
{
    // Bus.Reset is checked here because the ResetCommand stage calls it without a check of its
    // own.
    if (!form_.comactive() || !form_.Bus.Reset)
        return;
    // Taken before the first wait, since the command changes the form's speed on its way and needs
    // this value to return to.
    workingSpeed_ = form_.COMUserBaudrate();
    form_.ActionAutoUpdateStopExecute();
    form_.ReleaseEditorLock(); // the exchanges take the bus lock on their own thread
    wait(TMaintenanceStage::ResetRead);
}

void TMaintenance::ActionDXRebootExecute()
{
    if (!form_.comactive() || form_.NORVAN_VER != 2)
        return;
    form_.ActionAutoUpdateStopExecute();
    form_.ReleaseEditorLock();
    stage_ = TMaintenanceStage::Idle; // a command still waiting ends with the box's answer
    if (form_.AskWarning(QStringLiteral("Press a device for reboot.\n\n** Are you sure?")) != TMsgResult::Ok)
        return;
    target_ = static_cast<uint8_t>(form_.TargetID());
    wait(TMaintenanceStage::RebootPing);
}

void TMaintenance::SysWriteButtonClick()
{
    if (!form_.comactive())
        return;
    form_.ReleaseEditorLock();
    wait(TMaintenanceStage::SysWriteRead);
}

} // namespace tarvik
