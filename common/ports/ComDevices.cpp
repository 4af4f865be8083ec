#include "ports/ComDevices.h"

#include "serial/PortMap.h"

#include <filesystem>
#include <map>
#include <set>

namespace fs = std::filesystem;

namespace virelo {

namespace {

std::string canonicalOrSelf(const std::string& path)
{
    std::error_code ec;
    const fs::path c = fs::canonical(path, ec);
    return ec ? path : c.string();
}

// Decimal conversion as the display-name rule wants it: optional leading blanks and sign,
// then digits only; anything else (or an overflow) fails.
std::optional<int> toDecimal(const QString& text)
{
    QString t = text;
    while (t.startsWith(' '))
        t.remove(0, 1);
    bool ok = false;
    const int value = t.toInt(&ok, 10);
    if (!ok || t.contains(' '))
        return std::nullopt;
    return value;
}

} // namespace

int ComToken(const QString& name)
{
    QString piece;  // text since the last delimiter
    QString closed; // the last piece that a delimiter ended
    bool anyClosed = false;
    for (const QChar ch : name) {
        if (ch == '(' || ch == ')') {
            closed = piece;
            anyClosed = true;
            piece.clear();
        } else {
            piece += ch;
        }
    }
    const bool endsWithDelimiter = name.endsWith('(') || name.endsWith(')');
    const QString token = (anyClosed && endsWithDelimiter) ? closed : piece;
    if (!token.contains(QLatin1String("COM")))
        return -1;
    QString digits = token;
    digits.remove(QLatin1String("COM"));
    return toDecimal(digits).value_or(-1);
}

QString PortsFolderDescription(const std::string& target)
{
    const std::string path = canonicalOrSelf(target);
    if (path.rfind("/dev/pts/", 0) == 0)
        return QStringLiteral("Pseudo terminal");
    return QString::fromStdString(fs::path(path).filename().string());
}

int GetComDeviceList(tcomdevicelist& list, TDeviceSource& source)
{
    const auto devices = source.Enumerate();
    if (!devices)
        return 0;
    list.clear();

    // One COM name per device, so that the two programs never offer one adapter under two
    // names: a ports-folder entry hides the fixed name, the lowest of two entries wins.
    const std::vector<TListedPort> ports = listedComPorts();
    std::map<std::string, int> comOfDevice;
    for (const TListedPort& port : ports)
        comOfDevice[port.device] = port.number;

    std::set<std::string> known;
    for (const TTtyDevice& device : *devices) {
        const std::string path = canonicalOrSelf(device.devNode);
        if (!known.insert(path).second)
            continue;
        const auto it = comOfDevice.find(path);
        const QString displayName = it == comOfDevice.end()
            ? device.description
            : device.description + " (" + QString::fromStdString(comName(it->second)) + ")";
        list.push_back({ComToken(displayName), device.description});
    }

    // Ports-folder entries whose target the source does not know (a pty of the simulator).
    for (const TListedPort& port : ports) {
        if (known.count(port.device) || !port.fromPortsFolder)
            continue;
        const QString description = PortsFolderDescription(port.device);
        list.push_back({ComToken(description + " (" + QString::fromStdString(comName(port.number)) + ")"), description});
    }
    return static_cast<int>(list.size());
}

int GetComDeviceList(tcomdevicelist& list)
{
    auto source = MakeSystemDeviceSource();
    return GetComDeviceList(list, *source);
}

} // namespace virelo
