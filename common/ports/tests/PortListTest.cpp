/*
 * Tests the list rules, the column widths and the name lookup on made-up names and devices, so no
 * serial hardware or ports folder is involved. Each test feeds BuildPortList with names and a
 * device walk, then checks the rows or passes them on to the function under test. Rows are
 * compared as one line of text to keep the case table readable.
 */
#include "ports/PortList.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace virelo;

namespace {

// Lets the case tables write plain literals where BuildPortList wants QStrings.
std::vector<QString> names(std::initializer_list<const char*> list)
{
    std::vector<QString> out;
    for (const char* n : list)
        out.emplace_back(n);
    return out;
}

// Gives "COM3=abc, TELNET=Socket" for two rows and an empty string for none, so one comparison
// covers the order, the names and the descriptions.
QString show(const TPortList& list)
{
    QStringList rows;
    for (const TPortRow& r : list.rows)
        rows << r.name + "=" + r.device;
    return rows.join(", ");
}

} // namespace

TEST(PortList, KeepsOnlyPortsBothSourcesKnowInAscendingOrder)
{
    // Shared by all cases. COM7 is missing here and COM4 is missing from the system names, so each
    // of the two sources has a port the other lacks, and neither port may appear.
    tcomdevicelist devices{
        {10, "FT232R USB UART"},
        {3, "First|Adapter"},
        {3, "Second adapter"}, // same number: the first enumerated names the row
        {-1, "Device without a port"},
        {300, "Out of range"},
        {4, "No system port"},
    };
    const struct {
        const char* name;
        std::vector<QString> system;
        TPortListStyle style;
        const char* rows;
        bool failed;
    } cases[] = {
        {"configurator replaces bars", names({"COM10", "COM3", "COM7"}), TPortListStyle::Configurator,
         "COM3=First Adapter, COM10=FT232R USB UART", false},
        {"terminal keeps bars and adds TELNET", names({"COM10", "COM3", "COM7"}), TPortListStyle::Terminal,
         "COM3=First|Adapter, COM10=FT232R USB UART, TELNET=Socket", false},
        {"numbers outside 1..255 and other names are ignored",
         names({"COM0", "COM256", "COM300", "COMx", "LPT1", "com3", "COM", "COM 10", "COM-3"}),
         TPortListStyle::Configurator, "", true},
        {"duplicate system names give one row", names({"COM3", "COM3"}), TPortListStyle::Configurator,
         "COM3=First Adapter", false},
        {"no system port: only TELNET", names({}), TPortListStyle::Terminal, "TELNET=Socket", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TPortList list = BuildPortList(
            c.system, [&] { return devices; }, c.style);
        EXPECT_EQ(show(list).toStdString(), c.rows);
        // The flag follows the names alone: it is true when none of them yields a usable number,
        // even though the terminal style still has its TELNET row.
        EXPECT_EQ(list.FailToGetComList, c.failed);
    }
}

TEST(PortList, DeviceWalkRunsOnlyWhenThereArePorts)
{
    // Counts the calls, because walking the devices is to be skipped when there is nothing to
    // name.
    int walks = 0;
    auto walk = [&walks] {
        ++walks;
        return tcomdevicelist{};
    };
    // Names that could not be read end up like an empty list: the flag is set and TELNET remains.
    const TPortList unreadable = BuildPortList(std::nullopt, walk, TPortListStyle::Terminal);
    EXPECT_EQ(show(unreadable), "TELNET=Socket");
    EXPECT_TRUE(unreadable.FailToGetComList);
    EXPECT_EQ(walks, 0);

    // With no device at all every COM row goes.
    const TPortList noDevice = BuildPortList(names({"COM1", "COM2"}), walk, TPortListStyle::Configurator);
    EXPECT_TRUE(noDevice.rows.empty());
    // Two names were usable, so this is not a failure although no row is left.
    EXPECT_FALSE(noDevice.FailToGetComList);
    EXPECT_EQ(walks, 1);
}

TEST(PortList, ColumnWidthsFollowTheWidestTexts)
{
    TPortList list = BuildPortList(
        names({"COM3", "COM12"}),
        [] { return tcomdevicelist{{3, "abc"}, {12, "abcdefgh"}}; }, TPortListStyle::Configurator);
    // Seven pixels per character: "COM12" measures 35 and "abcdefgh" 56, the widest texts of their
    // columns.
    const auto charWidth7 = [](const QString& s) { return 7 * static_cast<int>(s.size()); };
    const TPortColumnWidths w = PortColumnWidths(list.rows, charWidth7, kConfiguratorColumnFactor);
    EXPECT_EQ(w.name, 42);   // 1.2 * 35
    EXPECT_EQ(w.device, 77); // 1.2 * 56 = 67.2 -> 67, + 10
    EXPECT_EQ(w.dropDown, 119);
    const TPortColumnWidths t = PortColumnWidths(list.rows, charWidth7, kTerminalColumnFactor);
    EXPECT_EQ(t.name, 39);   // 1.1 * 35 = 38.5, half away from zero
    EXPECT_EQ(t.device, 72); // 1.1 * 56 = 61.6 -> 62, + 10
    // With no rows both maxima are 0, which leaves the 10 added to the device column.
    EXPECT_EQ(PortColumnWidths({}, charWidth7, kConfiguratorColumnFactor).dropDown, 10);
}

TEST(PortList, FindsRowsByExactName)
{
    // One name is the beginning of the other, so a lookup by prefix would be noticed.
    const TPortList list = BuildPortList(
        names({"COM3", "COM30"}),
        [] { return tcomdevicelist{{3, "a"}, {30, "b"}}; }, TPortListStyle::Terminal);
    EXPECT_EQ(IndexOfPort(list, "COM3"), 0);
    EXPECT_EQ(IndexOfPort(list, "COM30"), 1);
    EXPECT_EQ(IndexOfPort(list, "TELNET"), 2);
    EXPECT_EQ(IndexOfPort(list, "com3"), -1);
    EXPECT_EQ(IndexOfPort(list, "COM4"), -1);
}
