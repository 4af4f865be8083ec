#pragma once
// FTDI adapter control: the latency timer of an FTDI port (through sysfs), finding the FTDI
// device and the maker's Z310 / Z420 boards behind a COM number, and their RS-485 terminator
// (a CBUS pin in bit-bang mode). Every operation fails quietly: without the library, the
// device or the permission it just reports failure; a library error on the way also says
// why on standard error.
#include "ftdi/FtdiBackend.h"
#include "ftdi/LowLatency.h"

#include <functional>
#include <optional>
#include <string>

namespace virelo {

enum TIFType {
    dxIF_ETC,
    dxcIF_Z310,
    dxcIF_Z420,
};

struct TLatencyLookup {
    bool found = false;
    int latency = 0;       // ms
    std::string deviceKey; // the port's device folder in sysfs
};

// The terminator pin of each board: the CBUS bit-bang masks (high nibble = output, low nibble
// = level) and the pin's bit in the read-back levels.
struct TBoardPins {
    TIFType type;
    const char* name; // the board's USB product string
    uint8_t onMask;
    uint8_t offMask;
    int stateBit;
};
constexpr uint8_t kCbusBitBangMode = 0x20;
constexpr TBoardPins kBoardPins[] = {
    {.type = dxcIF_Z310, .name = "Z310", .onMask = 0x88, .offMask = 0x80, .stateBit = 3}, // CBUS3
    {.type = dxcIF_Z420, .name = "Z420", .onMask = 0x22, .offMask = 0x20, .stateBit = 1}, // CBUS1
};
const TBoardPins* BoardPins(TIFType board);

class TFtdi {
public:
    // Asks the port's driver for low latency through the tty; true when it took.
    using LowLatencyRequest = std::function<bool(const std::string& devicePath)>;

    // `sysfsRoot` stands for /sys (tests give a fixture folder).
    explicit TFtdi(TFtdiBackend& backend = SystemFtdiBackend(), std::string sysfsRoot = "/sys",
                   LowLatencyRequest lowLatency = RequestLowLatency);

    // The latency timer of the FTDI port behind a COM name (trimmed, any letter case) or a
    // device path; found only for a port of the ftdi_sio driver.
    TLatencyLookup LatencyLookup(const std::string& portName) const;
    // Sets the port's latency timer to 1 ms: through sysfs, or where that is refused (a normal
    // user), by asking the driver for low latency through the port. False when it is not an
    // FTDI port, or neither way took (the timer does not read 1 afterwards).
    bool SetLatency1ms(int com) const;

    // Index (in the backend's list) of the FTDI device serving COM `com`, or -1. Opens nothing.
    int FindDeviceByCom(int com) const;
    // The same, only among devices whose description is exactly the board's name.
    int FindBoardByCom(int com, TIFType board) const;

    // Some program (this one included) holds the port open. The terminator operations leave
    // such a port alone: opening the board detaches the kernel's serial driver under it.
    bool PortInUse(int com) const;

    // Both fail, without opening the board, while the port is in use.
    std::optional<bool> ReadTerminator(int com, TIFType board) const;
    bool SwitchTerminator(bool on, int com, TIFType board) const;

private:
    struct Found {
        int index = -1;
        TFtdiDevice device;
    };
    Found find(int com, const char* description) const;
    std::string ttyOfCom(int com) const;
    std::string portFolder(const std::string& tty) const;
    bool isFtdiPort(const std::string& folder) const;

    TFtdiBackend& backend_;
    std::string sysfs_;
    LowLatencyRequest lowLatency_;
};

} // namespace virelo
