/*
 * Turns the model table into a grouped menu. ModelMenuNames collects one protocol's names;
 * ModelMenuGroups finds each name's row again with rowOf and files it under the family that
 * ModelFamily derives from the row's memory map and, for shared maps, from the name.
 */
#include "ModelMenu.h"

#include "catalogue/ModelTable.h"

#include <array>

namespace tarvik {

namespace {
// Fixes the menu order. Each non-empty family that ModelFamily returns must be listed here, or its
// names match no group and are left out.
constexpr std::array kFamilyOrder = {"AX", "DX", "RX", "EX", "MX", "XL", "X", "PRO", "PRO+", "Sensors", "Boards"};

// The first matching row wins when a name repeats. A result of -1 gives an empty family in
// ModelFamily, so an unknown name lands among the stand-alone entries.
int rowOf(const QString& name, int protocol)
{
    const auto& table = DXDeviceInfoTable();
    for (int i = 0; i < kDXDeviceInfoCount; ++i)
        if (table[static_cast<size_t>(i)].protocol == protocol && QString::fromStdString(table[static_cast<size_t>(i)].name) == name)
            return i;
    return -1;
}
} // namespace

QStringList ModelMenuNames(int protocol)
{
    QStringList names;
    for (const TDXDeviceInfo& row : DXDeviceInfoTable()) {
        const QString name = QString::fromStdString(row.name);
        if (row.protocol == protocol && !names.contains(name))
            names << name;
    }
    return names;
}

QString ModelFamily(int row)
{
    if (row < 0 || row >= kDXDeviceInfoCount)
        return {};
    switch (DeviceInfoMapName(row)) {
    case TMemMapName::MemMapUnknown1:
    case TMemMapName::MemMapUnknown2:
        return {};
    case TMemMapName::MemMapAXS1:
    case TMemMapName::MemMapIRArray:
        return QStringLiteral("Sensors");
    case TMemMapName::MemMapXL320:
        return QStringLiteral("XL");
    case TMemMapName::MemMapPRO:
        return QStringLiteral("PRO");
    case TMemMapName::MemMapPROP:
        return QStringLiteral("PRO+");
    case TMemMapName::MemMapAX:
    case TMemMapName::MemMapEX106:
    case TMemMapName::MemMapMX28:
    case TMemMapName::MemMapMX64:
    case TMemMapName::MemMapMX106:
    case TMemMapName::MemMapMX12W:
    case TMemMapName::MemMapX1:
    case TMemMapName::MemMapX2: {
        // the servo maps are shared across series: the name's series prefix decides
        const QString name = QString::fromStdString(DXDeviceInfoTable()[static_cast<size_t>(row)].name);
        // The hyphen is part of the test: "MX-28" gives "MX", while "XM430-W210" matches no prefix
        // and falls through to "X".
        for (const char* series : {"AX", "DX", "RX", "EX", "MX"})
            if (name.startsWith(QLatin1String(series) + '-'))
                return QString::fromLatin1(series);
        return QStringLiteral("X");
    }
    // Any map without a case above counts as a board, so a new servo or sensor map needs its own
    // case.
    default:
        return QStringLiteral("Boards");
    }
}

std::vector<TModelMenuGroup> ModelMenuGroups(const QStringList& names, int protocol)
{
    // Starts with one group whose family is empty, which keeps the stand-alone entries first.
    std::vector<TModelMenuGroup> groups(1);
    for (const char* family : kFamilyOrder)
        groups.push_back({QString::fromLatin1(family), {}});
    for (const QString& name : names) {
        const QString family = ModelFamily(rowOf(name, protocol));
        for (TModelMenuGroup& g : groups)
            if (g.family == family) {
                g.names << name;
                break;
            }
    }
    // Removes families without names for this protocol, and the leading group too if nothing
    // stands alone.
    std::erase_if(groups, [](const TModelMenuGroup& g) { return g.names.isEmpty(); });
    return groups;
}

} // namespace tarvik
