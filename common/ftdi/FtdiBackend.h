#pragma once
// The FTDI driver calls the adapter control needs: list the FTDI devices, open one, set and
// read its bit mode, set its latency timer. The real one is libftdi1, loaded at run time.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace virelo {

constexpr uint16_t kFtdiVendorId = 0x0403;

struct TFtdiDevice {
    int bus = 0;
    int address = 0;
    std::string description; // the USB product string ("Z310" on the maker's boards)
    uint16_t vendor = kFtdiVendorId;
    uint16_t product = 0x6001;
    std::string usbNode;   // /dev/bus/usb/BBB/DDD
    bool noAccess = false; // the description could not be read: this user may not open usbNode
};

// An open device; closed (kernel driver given back) when destroyed.
class TFtdiHandle {
public:
    virtual ~TFtdiHandle() = default;
    virtual bool SetBitMode(uint8_t mask, uint8_t mode) = 0;
    // The pins' current levels.
    virtual std::optional<uint8_t> GetBitMode() = 0;
    virtual bool SetLatencyTimer(uint8_t ms) = 0;
};

class TFtdiBackend {
public:
    virtual ~TFtdiBackend() = default;
    // The library and every entry point are there.
    virtual bool Available() = 0;
    // The FTDI devices with this USB vendor and product ID (both 0: FTDI's own IDs), in the
    // driver's order (the index of a device is its place here); nullopt when the driver reports
    // an error.
    virtual std::optional<std::vector<TFtdiDevice>> ListDevices(uint16_t vendor, uint16_t product) = 0;
    // Null when the device cannot be opened (gone, no permission).
    virtual std::unique_ptr<TFtdiHandle> Open(const TFtdiDevice& device) = 0;

    // Says on standard error, once for this backend (for the process-wide one: once per run),
    // that a device cannot be opened by this user and which udev rule grants it.
    void ReportNoAccess(const TFtdiDevice& device);

private:
    bool noAccessReported_ = false;
};

// The udev rule that lets the logged-in user open FTDI adapters, as installed from the source.
inline constexpr const char* kFtdiUdevRule = "packaging/udev/70-virelo-ftdi.rules";

// libftdi1 through dlopen of `library`, bound on first use. A missing library or entry point
// makes the backend unavailable; nothing else is affected.
std::unique_ptr<TFtdiBackend> MakeLibFtdiBackend(const char* library = "libftdi1.so.2");

// The process-wide libftdi1 binding, released when the program ends.
TFtdiBackend& SystemFtdiBackend();

} // namespace virelo
