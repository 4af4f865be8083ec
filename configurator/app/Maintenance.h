#pragma once
// The whole-device commands of the main window: factory reset, reboot and system write. They
// work on the window's state through TForm1's public operations with the monitoring stopped.
// Their bus exchanges, Read Alls and pauses are the form's foreground sequence: the window stays
// responsive meanwhile, and a newer action or closing the port ends the command where it waits.
#include <QObject>

#include <cstdint>

namespace tarvik {

class TForm1;

// Where a command waits; each stage names what has just ended when the step runs.
enum class TMaintenanceStage {
    Idle,
    ResetRead,        // Read All: the device's row gives its factory ID and speed
    ResetFactoryPing, // a ping of the factory ID at the factory speed
    ResetFactoryPingAgain,
    ResetSettle, // back at the working speed
    ResetPing,
    ResetPause,
    ResetCommand,
    ResetRestart, // the device restarts at its factory address
    ResetReadBack,
    RebootPing,
    RebootExchange, // the reboot packet and its status reply
    SysWriteRead,
    SysWritePing,
    SysWriteExchange,
};

class TMaintenance : public QObject {
    Q_OBJECT
public:
    explicit TMaintenance(TForm1& form, QObject* parent = nullptr);

    void ActionDXResetExecute();  // "Reset"
    void ActionDXRebootExecute(); // "Reboot" (protocol 2)
    void SysWriteButtonClick();   // "SysWrite"

    // A command waits on the bus, a Read All or a device's restart.
    bool Busy() const;
    TMaintenanceStage Waiting() const { return Busy() ? stage_ : TMaintenanceStage::Idle; }

    static constexpr int kSettleMs = 200; // after the speed is set back
    static constexpr int kPingToResetMs = 100;
    static constexpr int kRestartMs = 1000;

private:
    // Runs when the wait of `stage_` is over: the result of an exchange (ok and status; true and
    // 0 after a pause or a Read All) decides the next stage, which `wait` then starts.
    TMaintenanceStage step(TMaintenanceStage ended, bool ok, uint16_t status);
    void advance(bool ok, uint16_t status);
    void wait(TMaintenanceStage stage);
    void ping(uint8_t id);
    // Sends one instruction to the target and receives its reply into reply_; the exchange's
    // status is the send's.
    void sendAndReceive(uint8_t instruction, const uint8_t* params, int32_t count, int32_t timeoutMs);
    bool sysWriteAccepted() const;

    TForm1& form_;
    TMaintenanceStage stage_ = TMaintenanceStage::Idle;
    uint64_t sequence_ = 0; // the form's sequence this command waits in
    // the command's facts, taken as it goes
    uint32_t workingSpeed_ = 0;
    uint8_t target_ = 0;
    uint8_t factoryId_ = 0;
    uint32_t factorySpeed_ = 0;
    bool occupied_ = false;
    struct TReply {
        bool sent = false, received = false;
        uint8_t bytes[21] = {};
        int32_t length = 0;
    };
    TReply reply_;
};

} // namespace tarvik
