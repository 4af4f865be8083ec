/*
 * Joins two views of the machine's serial ports: numbers parsed from COM names and a device list
 * that carries those numbers. BuildPortList does the joining from its arguments alone, so callers
 * can feed it fixed data, and ReadPortList connects it to the port map and a device source. The
 * finished rows then serve the width calculation and the lookup by name.
 */
#include "ports/PortList.h"

#include "serial/PortMap.h"

#include <algorithm>
#include <cmath>

namespace virelo {

namespace {

// "COM" is matched in capitals, so "com3" keeps its letters and is rejected, as are "COM-3" and
// "COM 10".
std::optional<int> portNumberOf(const QString& name)
{
    QString digits = name;
    digits.remove(QLatin1String("COM"));
    if (digits.isEmpty())
        return std::nullopt;
    // isDigit also accepts digits of other scripts, hence the ASCII limit.
    for (const QChar ch : digits)
        if (!ch.isDigit() || ch.unicode() > 127)
            return std::nullopt;
    bool ok = false;
    const int n = digits.toInt(&ok, 10);
    if (!ok || n < kMinComNumber || n > kMaxComNumber)
        return std::nullopt;
    return n;
}

} // namespace

std::vector<QString> SystemPortNames()
{
    std::vector<QString> names;
    for (const int n : existingComPorts())
        names.push_back(QString::fromStdString(comName(n)));
    return names;
}

TPortList BuildPortList(const std::optional<std::vector<QString>>& systemNames,
                        const std::function<tcomdevicelist()>& deviceWalk, TPortListStyle style)
{
    TPortList list;
    std::vector<int> numbers;
    if (systemNames)
        for (const QString& name : *systemNames)
            if (const auto n = portNumberOf(name))
                numbers.push_back(*n);
    // unique drops only neighbouring duplicates, so the sort must come first.
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    // Set before devices are looked up: ports that merely lack a device do not count as a failure.
    list.FailToGetComList = numbers.empty();

    if (!numbers.empty()) {
        const tcomdevicelist devices = deviceWalk ? deviceWalk() : tcomdevicelist{};
        for (const int n : numbers) {
            // Devices without a port carry -1 and cannot match, because n is at least
            // kMinComNumber.
            const auto device = std::find_if(devices.begin(), devices.end(),
                                             [n](const ttcomdevice& d) { return d.com == n; });
            if (device == devices.end())
                continue; // a port no device backs is not offered
            QString description = device->devicename;
            if (style == TPortListStyle::Configurator)
                description.replace('|', ' ');
            list.rows.push_back({QStringLiteral("COM%1").arg(n), description, n});
        }
    }
    if (style == TPortListStyle::Terminal)
        list.rows.push_back({QStringLiteral("TELNET"), QStringLiteral("Socket"), 0});
    return list;
}

TPortList ReadPortList(TPortListStyle style, TDeviceSource& source)
{
    return BuildPortList(
        SystemPortNames(), [&source] {
            // If the source cannot be enumerated, this stays empty and the COM rows drop out.
            tcomdevicelist devices;
            GetComDeviceList(devices, source);
            return devices;
        },
        style);
}

TPortColumnWidths PortColumnWidths(const std::vector<TPortRow>& rows,
                                   const std::function<int(const QString&)>& textWidth, double factor)
{
    int widestName = 0;
    int widestDevice = 0;
    for (const TPortRow& row : rows) {
        widestName = std::max(widestName, textWidth(row.name));
        widestDevice = std::max(widestDevice, textWidth(row.device));
    }
    TPortColumnWidths w;
    w.name = static_cast<int>(std::lround(factor * widestName));
    // Without rows the result is still 10, from the fixed addition.
    w.device = static_cast<int>(std::lround(factor * widestDevice + 10));
    w.dropDown = w.name + w.device;
    return w;
}

int IndexOfPort(const TPortList& list, const QString& name)
{
    for (size_t i = 0; i < list.rows.size(); ++i)
        if (list.rows[i].name == name)
            return static_cast<int>(i);
    return -1;
}

} // namespace virelo
