// The history rows in BRISEL.INI's [Extras], read from and written to a real file.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "HistorySetting.h"
#include "settings/IniGT.h"

namespace brisel {
namespace {

TEST(HistorySetting, StoredValuesReadBackAndBadOnesGiveTheDefault)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("BRISEL.INI");
    struct Case {
        const char* file;
        int rows;
    };
    const Case cases[] = {
        {"", kDefaultHistoryRows},
        {"[DEFAULT]\r\nHistoryRows=5\r\n", kDefaultHistoryRows},  // only [Extras] counts
        {"[Extras]\r\nHistoryRows=250\r\n", 250},
        {"[extras]\r\nhistoryrows = 0\r\n", 0},
        {"[Extras]\r\nHistoryRows=-3\r\n", kDefaultHistoryRows},
        {"[Extras]\r\nHistoryRows=lots\r\n", kDefaultHistoryRows},
        {"[Extras]\r\nHistoryRows=99999999\r\n", kMaxHistoryRows},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.file);
        f.close();
        virelo::TIniGT ini(path.toStdString());
        EXPECT_EQ(ReadHistoryRows(ini), c.rows);
    }
}

TEST(HistorySetting, AWriteKeepsTheRestOfTheFileAndAFailureIsToldNotThrown)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("BRISEL.INI");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[DEFAULT]\r\nBaudrate=115200\r\n");
    f.close();
    virelo::TIniGT ini(path.toStdString());
    EXPECT_EQ(WriteHistoryRows(ini, 1234), QString());
    EXPECT_EQ(ReadHistoryRows(ini), 1234);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    EXPECT_TRUE(text.startsWith("[DEFAULT]\r\nBaudrate=115200\r\n")) << text.toStdString();
    EXPECT_TRUE(text.endsWith("[Extras]\r\nHistoryRows=1234\r\n")) << text.toStdString();
    f.close();

    virelo::TIniGT nowhere(dir.filePath("missing/folder/BRISEL.INI").toStdString());
    EXPECT_FALSE(WriteHistoryRows(nowhere, 10).isEmpty());
}

} // namespace
} // namespace brisel
