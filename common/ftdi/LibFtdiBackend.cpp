// libftdi1 loaded at run time: its header gives the types, dlsym the functions.
#include "ftdi/FtdiBackend.h"

#include <ftdi.h>

#include <cstdio>
#include <dlfcn.h>
#include <unistd.h>

namespace virelo {

namespace {

// load() fills this table and stops at the first symbol it cannot find, so use a pointer only
// after Available() has returned true. Taking the types from the header lets the compiler check
// each call without linking the library.
struct LibFtdiApi {
    decltype(&ftdi_new) newContext = nullptr;
    decltype(&ftdi_free) freeContext = nullptr;
    decltype(&ftdi_usb_find_all) findAll = nullptr;
    decltype(&ftdi_list_free) listFree = nullptr;
    decltype(&ftdi_usb_get_strings) getStrings = nullptr;
    decltype(&ftdi_usb_open_bus_addr) openBusAddr = nullptr;
    decltype(&ftdi_usb_close) close = nullptr;
    decltype(&ftdi_set_bitmode) setBitMode = nullptr;
    decltype(&ftdi_read_pins) readPins = nullptr;
    decltype(&ftdi_set_latency_timer) setLatency = nullptr;
    // libusb comes with libftdi1; dlsym on libftdi1's handle finds it among its dependencies.
    uint8_t (*busNumber)(libusb_device*) = nullptr;
    uint8_t (*deviceAddress)(libusb_device*) = nullptr;
};

// F is deduced from the field, so the cast fits the field's type, but nothing checks that `name`
// is the function meant for it.
template <typename F>
bool bind(void* lib, const char* name, F& fn)
{
    fn = reinterpret_cast<F>(::dlsym(lib, name));
    return fn != nullptr;
}

// Owns one ftdi_context. Copying is off because two owners would free it twice. get() is null when
// the library could not create one, so callers check it before any other call.
class Context {
public:
    explicit Context(const LibFtdiApi& api)
        : api_(api)
        , ctx_(api.newContext())
    {
        // Give the port back to the kernel's serial driver when we close.
        if (ctx_)
            ctx_->module_detach_mode = AUTO_DETACH_REATACH_SIO_MODULE;
    }
    ~Context()
    {
        if (ctx_)
            api_.freeContext(ctx_);
    }
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;
    ftdi_context* get() const { return ctx_; }

private:
    const LibFtdiApi& api_;
    ftdi_context* ctx_;
};

// A device that is already open: Open() builds this only after the library's open succeeded, so
// the close in the destructor has its match. That close runs before ctx_ is destroyed, so the
// context is still alive for it.
class LibFtdiHandle : public TFtdiHandle {
public:
    LibFtdiHandle(const LibFtdiApi& api, std::unique_ptr<Context> ctx)
        : api_(api)
        , ctx_(std::move(ctx))
    {
    }
    ~LibFtdiHandle() override { api_.close(ctx_->get()); }

    bool SetBitMode(uint8_t mask, uint8_t mode) override { return api_.setBitMode(ctx_->get(), mask, mode) == 0; }
    std::optional<uint8_t> GetBitMode() override
    {
        // The result is the pin levels at this moment, not the mode last set. nullopt keeps a
        // failed read apart from 0, which means all pins low.
        unsigned char pins = 0;
        if (api_.readPins(ctx_->get(), &pins) != 0)
            return std::nullopt;
        return pins;
    }
    bool SetLatencyTimer(uint8_t ms) override { return api_.setLatency(ctx_->get(), ms) == 0; }

private:
    const LibFtdiApi& api_;
    std::unique_ptr<Context> ctx_;
};

class LibFtdiBackend : public TFtdiBackend {
public:
    explicit LibFtdiBackend(const char* library)
        : library_(library)
    {
    }
    ~LibFtdiBackend() override
    {
        // Unloading leaves the pointers in api_ dangling, so every handle from Open() must be
        // destroyed before its backend.
        if (lib_)
            ::dlclose(lib_);
    }

    bool Available() override
    {
        if (!tried_) {
            // Set before the attempt, so a failed load is remembered too: a library installed
            // later is not noticed by this object.
            tried_ = true;
            available_ = load();
        }
        return available_;
    }

    // nullopt means that listing was impossible, an empty vector that it found nothing. A device
    // whose strings cannot be read stays in the list, so the others keep their positions.
    std::optional<std::vector<TFtdiDevice>> ListDevices(uint16_t vendor, uint16_t product) override
    {
        if (!Available())
            return std::nullopt;
        Context ctx(api_);
        if (!ctx.get())
            return std::nullopt;
        ftdi_device_list* list = nullptr;
        // Vendor and product 0: every FTDI ID the library knows.
        if (api_.findAll(ctx.get(), &list, vendor, product) < 0)
            return std::nullopt;
        std::vector<TFtdiDevice> devices;
        for (ftdi_device_list* item = list; item; item = item->next) {
            TFtdiDevice device;
            device.bus = api_.busNumber(item->dev);
            device.address = api_.deviceAddress(item->dev);
            char node[32];
            // Bus 1, address 5 gives /dev/bus/usb/001/005. Even 255/255 takes only 21 of the 32
            // bytes, the end mark included.
            std::snprintf(node, sizeof node, "/dev/bus/usb/%03d/%03d", device.bus, device.address);
            device.usbNode = node;
            // Reading the strings opens the device, which needs write access to its node.
            char description[128] = {};
            if (api_.getStrings(ctx.get(), item->dev, nullptr, 0, description, sizeof description, nullptr, 0) == 0)
                device.description = description;
            else
                device.noAccess = ::access(node, R_OK | W_OK) != 0;
            devices.push_back(device);
        }
        api_.listFree(&list);
        return devices;
    }

    std::unique_ptr<TFtdiHandle> Open(const TFtdiDevice& device) override
    {
        if (!Available())
            return nullptr;
        auto ctx = std::make_unique<Context>(api_);
        // On failure the unique_ptr frees the context, and no handle exists that would close a
        // device never opened.
        if (!ctx->get()
            || api_.openBusAddr(ctx->get(), static_cast<uint8_t>(device.bus), static_cast<uint8_t>(device.address)) < 0)
            return nullptr;
        return std::make_unique<LibFtdiHandle>(api_, std::move(ctx));
    }

private:
    bool load()
    {
        // RTLD_NOW makes an unresolved symbol inside the library fail here instead of in a later
        // call.
        lib_ = ::dlopen(library_.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!lib_)
            return false;
        return bind(lib_, "ftdi_new", api_.newContext) && bind(lib_, "ftdi_free", api_.freeContext)
            && bind(lib_, "ftdi_usb_find_all", api_.findAll) && bind(lib_, "ftdi_list_free", api_.listFree)
            && bind(lib_, "ftdi_usb_get_strings", api_.getStrings)
            && bind(lib_, "ftdi_usb_open_bus_addr", api_.openBusAddr) && bind(lib_, "ftdi_usb_close", api_.close)
            && bind(lib_, "ftdi_set_bitmode", api_.setBitMode) && bind(lib_, "ftdi_read_pins", api_.readPins)
            && bind(lib_, "ftdi_set_latency_timer", api_.setLatency)
            && bind(lib_, "libusb_get_bus_number", api_.busNumber)
            && bind(lib_, "libusb_get_device_address", api_.deviceAddress);
    }

    std::string library_;
    void* lib_ = nullptr;
    bool tried_ = false;
    bool available_ = false;
    // Contexts and handles keep references to this member, so it must stay in place while they
    // live.
    LibFtdiApi api_;
};

} // namespace

std::unique_ptr<TFtdiBackend> MakeLibFtdiBackend(const char* library)
{
    return std::make_unique<LibFtdiBackend>(library);
}

TFtdiBackend& SystemFtdiBackend()
{
    // Built on the first call; the library itself is loaded only at the first Available().
    static const std::unique_ptr<TFtdiBackend> backend = MakeLibFtdiBackend();
    return *backend;
}

} // namespace virelo
