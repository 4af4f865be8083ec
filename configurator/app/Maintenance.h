#pragma once
// The whole-device commands of the main window: factory reset, reboot and system write. They
// work on the window's state through TForm1's public operations and run on the main thread
// with the monitoring stopped.
#include <QObject>

#include <cstdint>
#include <functional>

namespace tarvik {

class TForm1;

class TMaintenance : public QObject {
    Q_OBJECT
public:
    explicit TMaintenance(TForm1& form, QObject* parent = nullptr);

    void ActionDXResetExecute();   // "Reset"
    void ActionDXRebootExecute();  // "Reboot" (protocol 2)
    void SysWriteButtonClick();    // "SysWrite"

    // The pauses the commands make while a device restarts; replaceable so that a benchmark
    // or a tool can count them.
    std::function<void(int ms)> Sleep;

private:
    bool ping(uint8_t id, uint16_t& status);
    // Sends one instruction and receives the reply; false when either step fails.
    bool exchange(uint8_t id, uint8_t instruction, const uint8_t* params, int32_t count, int32_t timeoutMs,
        uint8_t (&reply)[21], int32_t& length);

    TForm1& form_;
};

} // namespace tarvik
