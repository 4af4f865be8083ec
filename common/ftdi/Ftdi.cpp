/*
 * Finds the FTDI adapter behind a COM number by way of sysfs and works on it along two paths. The
 * latency calls stay with the port: its folder must be bound to ftdi_sio before the timer there is
 * read or set. The board calls go through find(), which climbs from the port folder to the USB
 * device, takes its bus and device number and looks for that pair in the backend's list. Reading
 * or switching the terminator then needs the port to be free before the board is opened. An
 * exception on either path becomes the operation's ordinary failure value in orFailure.
 */
#include "ftdi/Ftdi.h"

#include "ftdi/PortInUse.h"
#include "serial/PortMap.h"

#include <algorithm>
#include <cctype>
#include <fcntl.h>
#include <filesystem>
#include <cstdio>
#include <exception>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace virelo {

namespace {

// Takes the leading decimal number and ignores what follows it, such as the newline. A missing
// file or text without a number gives nullopt.
std::optional<int> readInt(const fs::path& file)
{
    std::ifstream in(file);
    int value = 0;
    if (!(in >> value))
        return std::nullopt;
    return value;
}

// The ID files hold bare hex digits: "0403" gives 0x0403. A larger number is refused, not cut down
// to 16 bits.
std::optional<uint16_t> readHexId(const fs::path& file)
{
    std::ifstream in(file);
    unsigned value = 0;
    if (!(in >> std::hex >> value) || value > 0xFFFF)
        return std::nullopt;
    return static_cast<uint16_t>(value);
}

std::string trimUpper(std::string s)
{
    // The unsigned char parameter matters: isspace and toupper are undefined for negative char
    // values.
    const auto notSpace = [](unsigned char c) { return !std::isspace(c); };
    s.erase(s.begin(), std::find_if(s.begin(), s.end(), notSpace));
    s.erase(std::find_if(s.rbegin(), s.rend(), notSpace).base(), s.end());
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

// Follows links, so a COM number registered as a link still gives the name of the real tty, which
// is what class/tty lists. A path that does not resolve gives its own last part.
std::string deviceName(const std::string& path)
{
    std::error_code ec;
    const fs::path real = fs::canonical(path, ec);
    return (ec ? fs::path(path) : real).filename().string();
}

// Adapter control is optional: an operation that meets a library error (no memory, a
// filesystem or driver binding fault) fails like a missing device, and says why where FTDI
// trouble is reported.
template <typename F, typename R>
R orFailure(F&& f, R failure, const char* operation)
{
    // R comes from the failure argument, so that value also fixes the return type; ReadTerminator
    // therefore passes a typed empty optional.
    try {
        return f();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "virelo: FTDI %s failed: %s\n", operation, e.what());
        return failure;
    }
}

} // namespace

void TFtdiBackend::ReportNoAccess(const TFtdiDevice& device)
{
    // The flag belongs to the backend, not to the device: after one report, a second adapter
    // without access stays unmentioned.
    if (noAccessReported_)
        return;
    noAccessReported_ = true;
    std::fprintf(stderr,
                 "virelo: no access to the FTDI adapter %s, so its board name cannot be read; the udev rule %s grants it\n",
                 device.usbNode.c_str(), kFtdiUdevRule);
}

// dxIF_ETC has no row in the table and gives nullptr, on which the board operations fail before
// any lookup.
const TBoardPins* BoardPins(TIFType board)
{
    for (const TBoardPins& pins : kBoardPins)
        if (pins.type == board)
            return &pins;
    return nullptr;
}

// The backend is kept by reference and must outlive this object.
TFtdi::TFtdi(TFtdiBackend& backend, std::string sysfsRoot, LowLatencyRequest lowLatency)
    : backend_(backend)
    , sysfs_(std::move(sysfsRoot))
    , lowLatency_(std::move(lowLatency))
{
}

std::string TFtdi::ttyOfCom(int com) const { return deviceName(comDevicePath(com)); }

std::string TFtdi::portFolder(const std::string& tty) const
{
    // An empty name would otherwise drop out of the path and look up class/tty/device.
    if (tty.empty())
        return {};
    std::error_code ec;
    const fs::path folder = fs::canonical(fs::path(sysfs_) / "class" / "tty" / tty / "device", ec);
    return ec ? std::string() : folder.string();
}

bool TFtdi::isFtdiPort(const std::string& folder) const
{
    std::error_code ec;
    const fs::path driver = fs::canonical(fs::path(folder) / "driver", ec);
    return !ec && driver.filename() == "ftdi_sio";
}

TLatencyLookup TFtdi::LatencyLookup(const std::string& portName) const
{
    return orFailure([&] {
        TLatencyLookup result;
        const std::string name = trimUpper(portName);
        // The upper-cased copy serves only the COM number. A device path is case sensitive, so it
        // is resolved from portName as given.
        const auto com = comNumber(name);
        const std::string folder = portFolder(com ? ttyOfCom(*com) : deviceName(portName));
        if (folder.empty() || !isFtdiPort(folder))
            return result;
        const auto latency = readInt(fs::path(folder) / "latency_timer");
        if (!latency)
            return result;
        result.found = true;
        result.latency = *latency;
        result.deviceKey = folder;
        return result;
    },
                     TLatencyLookup{}, "latency lookup");
}

bool TFtdi::SetLatency1ms(int com) const
{
    return orFailure([&] {
        const std::string folder = portFolder(ttyOfCom(com));
        if (folder.empty() || !isFtdiPort(folder))
            return false;
        const std::string file = folder + "/latency_timer";
        const int fd = ::open(file.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (fd >= 0) {
            const bool written = ::write(fd, "1", 1) == 1;
            if (::close(fd) == 0 && written)
                return true;
        }
        // The file is root's; the driver maps a port's low-latency flag to a 1 ms timer.
        if (!lowLatency_ || !lowLatency_(comDevicePath(com)))
            return false;
        // The request speaks only for the flag, so the timer is read back: a 16 here is a failure.
        // If it cannot be read, the driver's answer stands.
        const auto latency = readInt(file);
        return !latency || *latency == 1;
    },
                     false, "latency setting");
}

TFtdi::Found TFtdi::find(int com, const char* description) const
{
    if (!backend_.Available())
        return {};
    // The USB device behind the port: the nearest parent folder with a bus and device number.
    const std::string folder = portFolder(ttyOfCom(com));
    if (folder.empty())
        return {};
    std::optional<int> bus, address;
    fs::path usb;
    // From .../1-5/1-5:1.0/ttyUSB0 the climb ends at 1-5, where both files exist. The length test
    // stops it at the sysfs root.
    for (fs::path p = folder; !p.empty() && p.string().size() > sysfs_.size() && p != p.parent_path(); p = p.parent_path()) {
        bus = readInt(p / "busnum");
        address = readInt(p / "devnum");
        if (bus && address) {
            usb = p;
            break;
        }
    }
    if (!bus || !address)
        return {};
    // A board with a product ID of its own is listed only when asked for by that ID.
    const auto vendor = readHexId(usb / "idVendor");
    const auto product = readHexId(usb / "idProduct");
    const auto devices = vendor && product ? backend_.ListDevices(*vendor, *product) : backend_.ListDevices(0, 0);
    if (!devices)
        return {};
    for (size_t i = 0; i < devices->size(); ++i) {
        const TFtdiDevice& d = (*devices)[i];
        if (d.bus != *bus || d.address != *address)
            continue;
        // This must precede the name test: a device whose description could not be read would be
        // skipped there without a word.
        if (description && d.noAccess)
            backend_.ReportNoAccess(d);
        if (description && d.description != description)
            continue;
        // The index counts within the list for these IDs, so the same number can mean different
        // boards; callers open the device record instead.
        return {static_cast<int>(i), d};
    }
    return {};
}

int TFtdi::FindDeviceByCom(int com) const
{
    return orFailure([&] { return find(com, nullptr).index; }, -1, "device lookup");
}

int TFtdi::FindBoardByCom(int com, TIFType board) const
{
    const TBoardPins* pins = BoardPins(board);
    if (!pins)
        return -1;
    return orFailure([&] { return find(com, pins->name).index; }, -1, "board lookup");
}

bool TFtdi::PortInUse(int com) const { return TtyInUse(comDevicePath(com)); }

std::optional<bool> TFtdi::ReadTerminator(int com, TIFType board) const
{
    const TBoardPins* pins = BoardPins(board);
    if (!pins)
        return std::nullopt;
    return orFailure([&]() -> std::optional<bool> {
        const Found found = find(com, pins->name);
        if (found.index < 0 || PortInUse(com))
            return std::nullopt;
        const auto handle = backend_.Open(found.device);
        if (!handle)
            return std::nullopt;
        const auto levels = handle->GetBitMode();
        if (!levels)
            return std::nullopt;
        // For a Z310 the bit is 3: levels 0x08 give 1, on, and 0xF7 give 0, off.
        return ((*levels >> pins->stateBit) & 1) != 0;
    },
                     std::optional<bool>{}, "terminator read");
}

bool TFtdi::SwitchTerminator(bool on, int com, TIFType board) const
{
    const TBoardPins* pins = BoardPins(board);
    if (!pins)
        return false;
    return orFailure([&] {
        const Found found = find(com, pins->name);
        if (found.index < 0 || PortInUse(com))
            return false;
        const auto handle = backend_.Open(found.device);
        // For a Z310, 0x88 drives CBUS3 high and 0x80 keeps it an output but drives it low. The
        // handle closes the board on return, whether or not the driver took the mask.
        return handle && handle->SetBitMode(on ? pins->onMask : pins->offMask, kCbusBitBangMode);
    },
                     false, "terminator switch");
}

} // namespace virelo
