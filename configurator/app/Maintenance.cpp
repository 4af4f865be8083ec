#include "Maintenance.h"
#include "Form1.h"

#include "link/SystemWrite.h"

#include <QThread>

namespace tarvik {

namespace {
constexpr uint8_t kRebootInstruction = 0x08;
constexpr uint8_t kSystemWriteInstruction = 0x0D;
// Protocol 1.0 error bits that mean the instruction was not carried out: instruction,
// checksum and range.
constexpr uint8_t kRefusedBits1 = 0x58;
} // namespace

TMaintenance::TMaintenance(TForm1& form, QObject* parent) : QObject(parent), form_(form)
{
    Sleep = [](int ms) { QThread::msleep(static_cast<unsigned long>(ms)); };
}

bool TMaintenance::ping(uint8_t id, uint16_t& status)
{
    status = 0;
    return form_.Bus.Ping && form_.Bus.Ping(form_.devid, id, &status) != 0;
}

bool TMaintenance::exchange(uint8_t id, uint8_t instruction, const uint8_t* params, int32_t count,
    int32_t timeoutMs, uint8_t (&reply)[21], int32_t& length)
{
    uint16_t status = 0;
    const bool sent = form_.Bus.TxPacket(form_.devid, id, instruction, params, count, &status) != 0;
    form_.ShowDeviceStatus(status);
    if (!sent)
        return false;
    length = 0;
    return form_.Bus.RxPacket(form_.devid, reply, sizeof reply, &length, timeoutMs, &status) != 0 && length >= 9;
}

void TMaintenance::ActionDXResetExecute()
{
    if (!form_.comactive() || !form_.Bus.Reset)
        return;
    const uint32_t b = form_.COMUserBaudrate();
    form_.ActionAutoUpdateStopExecute();
    form_.ActionReadAllExecute();
    const uint8_t fid = form_.CurrentDevice.DeviceInfo.FactoryDefault.ID;
    const uint32_t fbaud = form_.CurrentDevice.DeviceInfo.FactoryDefault.Baudrate;
    const auto target = static_cast<uint8_t>(form_.TargetID());

    // Another device at the factory address would share its ID with the reset device.
    bool occupied = false;
    if (form_.changecombaud(fbaud)) {
        uint16_t status = 0;
        const bool answered = ping(fid, status) || ping(fid, status);
        occupied = answered && !(fid == target && b == fbaud);
    }
    form_.changecombaud(b);
    Sleep(200);
    if (occupied
        && form_.AskWarning(QStringLiteral("Device is found with the same ID as the factory setting.\n\nDo you continue?"))
            != TMsgResult::Ok)
        return;
    if (form_.AskWarning(QStringLiteral("Parameters are changed into the default.\n\n** Are you sure?")) != TMsgResult::Ok)
        return;

    uint16_t status = 0;
    bool ok = ping(target, status);
    if (ok) {
        Sleep(100);
        ok = form_.Bus.Reset(form_.devid, target, &status) != 0;
    }
    form_.ShowDeviceStatus(status);
    if (!ok)
        return;
    Sleep(1000);
    form_.ShowTargetId(fid);
    form_.changecombaud(fbaud);
    form_.DevicelistColumnClear();
    form_.ActionReadAllExecute();
    emit form_.Changed();
}

void TMaintenance::ActionDXRebootExecute()
{
    if (!form_.comactive() || form_.NORVAN_VER != 2)
        return;
    form_.ActionAutoUpdateStopExecute();
    if (form_.AskWarning(QStringLiteral("Press a device for reboot.\n\n** Are you sure?")) != TMsgResult::Ok)
        return;
    const auto target = static_cast<uint8_t>(form_.TargetID());
    uint16_t status = 0;
    const bool answered = ping(target, status);
    form_.ShowDeviceStatus(status);
    uint8_t reply[21] = {};
    int32_t length = 0;
    // A protocol 2.0 status packet carries the sender's ID in byte 4.
    if (answered && exchange(target, kRebootInstruction, nullptr, 0, 100, reply, length) && reply[4] == target)
        form_.ShowInformation(QStringLiteral("Success"));
    else
        form_.ShowError(QStringLiteral("Fail"));
}

void TMaintenance::SysWriteButtonClick()
{
    if (!form_.comactive())
        return;
    form_.ActionReadAllExecute();
    form_.ActionAutoUpdateStopExecute();
    if (form_.AskWarning(QStringLiteral("Press a device for software reset.\n\n** Are you sure?")) != TMsgResult::Ok)
        return;
    const auto target = static_cast<uint8_t>(form_.TargetID());
    uint16_t status = 0;
    const bool answered = ping(target, status);
    form_.ShowDeviceStatus(status);
    if (!answered) {
        form_.ShowError(QStringLiteral("Fail"));
        return;
    }
    const auto& block = virelo::bus::kSystemWriteBlock;
    uint16_t sendStatus = 0;
    const bool sent = form_.Bus.TxPacket(form_.devid, target, kSystemWriteInstruction, block.data(),
                          static_cast<int32_t>(block.size()), &sendStatus) != 0;
    form_.ShowDeviceStatus(sendStatus);
    if (!sent) {
        form_.ShowError(QStringLiteral("Fail"));
        return;
    }
    uint8_t reply[21] = {};
    int32_t length = 0;
    uint16_t rxStatus = 0;
    const bool received = form_.Bus.RxPacket(form_.devid, reply, sizeof reply, &length, 500, &rxStatus) != 0;
    bool success = false;
    if (received) {
        // Protocol 1.0: FF FF ID LEN ERR ...; protocol 2.0: FF FF FD 00 ID LEN LEN INST ERR ...
        if (form_.NORVAN_VER == 2)
            success = length >= 9 && reply[4] == target && (reply[8] & 0x7F) == 0;
        else
            success = length >= 5 && reply[2] == target && (reply[4] & kRefusedBits1) == 0;
    }
    // The device restarts after the packet whatever it answers and may come back differently.
    form_.DevicelistColumnClear();
    if (success)
        form_.ShowInformation(QStringLiteral("Success"));
    else
        form_.ShowError(QStringLiteral("Fail"));
}

} // namespace tarvik
