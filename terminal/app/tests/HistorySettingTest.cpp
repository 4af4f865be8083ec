// The history rows in BRISEL.INI's [Extras], read from a real file.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "app/Extras.h"
#include "settings/IniGT.h"

namespace brisel {
namespace {

TEST(ExtrasHistoryRows, StoredCountsReadBackAndBadOnesGiveTheDefaultOrTheMost)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("BRISEL.INI");
    struct Case {
        const char* file;
        int rows;
    };
    const Case cases[] = {
        {"", kDefaultHistoryRows},
        {"[DEFAULT]\r\nHISTORY-ROWS=5\r\n", kDefaultHistoryRows}, // only [Extras] counts
        {"[Extras]\r\nHISTORY-ROWS=250\r\n", 250},
        {"[extras]\r\nhistory-rows = 0\r\n", 0},
        {"[Extras]\r\nHISTORY-ROWS=-3\r\n", kDefaultHistoryRows},
        {"[Extras]\r\nHISTORY-ROWS=lots\r\n", kDefaultHistoryRows},
        {"[Extras]\r\nHISTORY-ROWS=99999999\r\n", kMaxHistoryRows},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.file);
        f.close();
        const virelo::TIniGT ini(path.toStdString(), virelo::TIniGTDefaultDir::ddNone);
        EXPECT_EQ(ReadExtras(ini).HistoryRows, c.rows);
    }
}

} // namespace
} // namespace brisel
