// The system's serial devices from udev: every tty with a real device behind it.
#include "ports/ComDevices.h"

#include <libudev.h>

#include <cstring>

namespace virelo {

namespace {

QString attribute(udev_device* device, const char* name)
{
    const char* value = device ? udev_device_get_sysattr_value(device, name) : nullptr;
    return value ? QString::fromUtf8(value).trimmed() : QString();
}

QString property(udev_device* device, const char* name)
{
    const char* value = udev_device_get_property_value(device, name);
    return value ? QString::fromUtf8(value).trimmed() : QString();
}

// ID_MODEL_ENC escapes blanks and the like as \xNN.
QString decodeUdevString(const QString& encoded)
{
    QByteArray out;
    const QByteArray in = encoded.toUtf8();
    for (qsizetype i = 0; i < in.size(); ++i) {
        if (in[i] == '\\' && i + 3 < in.size() && in[i + 1] == 'x') {
            bool ok = false;
            const int value = in.mid(i + 2, 2).toInt(&ok, 16);
            if (ok) {
                out.append(static_cast<char>(value));
                i += 3;
                continue;
            }
        }
        out.append(in[i]);
    }
    return QString::fromUtf8(out).trimmed();
}

// The USB product string first (an FTDI board's own name, such as "Z310"), then the names of
// the model database and of the driver's report; a built-in UART is a "Communications Port".
QString describe(udev_device* tty)
{
    udev_device* usb = udev_device_get_parent_with_subsystem_devtype(tty, "usb", "usb_device");
    for (const QString& candidate : {attribute(usb, "product"), property(tty, "ID_MODEL_FROM_DATABASE"),
                                     decodeUdevString(property(tty, "ID_MODEL_ENC")), property(tty, "ID_MODEL")}) {
        if (!candidate.isEmpty())
            return candidate;
    }
    return QStringLiteral("Communications Port");
}

bool isRealSerialDevice(udev_device* tty)
{
    const char* devpath = udev_device_get_devpath(tty);
    if (!devpath || std::strncmp(devpath, "/devices/virtual/", 17) == 0)
        return false;
    if (!udev_device_get_devnode(tty))
        return false;
    // The kernel keeps ttyS nodes for UARTs that are not fitted; their type is 0.
    const char* type = udev_device_get_sysattr_value(tty, "type");
    return !(type && std::strcmp(type, "0") == 0);
}

class UdevSource : public TDeviceSource {
public:
    std::optional<std::vector<TTtyDevice>> Enumerate() override
    {
        udev* ctx = udev_new();
        if (!ctx)
            return std::nullopt;
        udev_enumerate* en = udev_enumerate_new(ctx);
        if (!en || udev_enumerate_add_match_subsystem(en, "tty") < 0 || udev_enumerate_scan_devices(en) < 0) {
            if (en)
                udev_enumerate_unref(en);
            udev_unref(ctx);
            return std::nullopt;
        }
        std::vector<TTtyDevice> devices;
        udev_list_entry* entry = nullptr;
        udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(en))
        {
            udev_device* tty = udev_device_new_from_syspath(ctx, udev_list_entry_get_name(entry));
            if (tty && isRealSerialDevice(tty))
                devices.push_back({udev_device_get_devnode(tty), describe(tty)});
            if (tty)
                udev_device_unref(tty);
        }
        udev_enumerate_unref(en);
        udev_unref(ctx);
        return devices;
    }
};

} // namespace

std::unique_ptr<TDeviceSource> MakeSystemDeviceSource() { return std::make_unique<UdevSource>(); }

} // namespace virelo
