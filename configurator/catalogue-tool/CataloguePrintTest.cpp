/*
 * Checks the hex-dump parser, the printed model table, map lookup and control-table decoding
 * against the real catalogue data. The expected counts, names and texts therefore change when the
 * catalogue does.
 */
#include "CataloguePrint.h"
#include "HexDump.h"

#include <gtest/gtest.h>
#include <sstream>

using namespace tarvik;

TEST(ParseHexDump, AcceptsCommonDumpShapesAndNamesTheBadToken)
{
    // A good case compares the parsed bytes; a bad one requires only that the message mentions a
    // line. Empty input is valid and gives no bytes.
    struct Case {
        const char* text;
        std::vector<uint8_t> bytes;
        bool ok;
    } cases[] = {
        {"0C 00 1A", {0x0C, 0x00, 0x1A}, true},
        {"0x0c,0x00,\r\n0xff", {0x0C, 0x00, 0xFF}, true},
        {"0c001a01\n", {0x0C, 0x00, 0x1A, 0x01}, true},
        {"0000: 0c 00\n0002: 1a", {0x0C, 0x00, 0x1A}, true},
        {"", {}, true},
        {"0c 0g", {}, false},
        {"0c 123", {}, false},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> bytes;
        std::string error;
        EXPECT_EQ(ParseHexDump(c.text, bytes, error), c.ok) << c.text;
        if (c.ok)
            EXPECT_EQ(bytes, c.bytes) << c.text;
        else
            EXPECT_NE(error.find("line"), std::string::npos) << error;
    }
}

TEST(CataloguePrint, ModelTableHasAHeaderAndNinetyOneRows)
{
    std::ostringstream out;
    PrintModels(out, TPrintFormat::Tsv);
    const std::string text = out.str();
    // 91 model rows plus the header line make 92 line ends. The tabs around the name below make it
    // match a whole cell, not part of a longer name.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 92);
    EXPECT_NE(text.find("\tAX-12\t"), std::string::npos);
}

TEST(CataloguePrint, JsonEscapesAndKeepsNumbersBare)
{
    EXPECT_EQ(JsonString("a\"b\\c\n\x01"), "\"a\\\"b\\\\c\\n\\u0001\"");
    std::ostringstream out;
    PrintModels(out, TPrintFormat::Json);
    EXPECT_NE(out.str().find("\"name\": \"#40917263\""), std::string::npos);
    EXPECT_NE(out.str().find("\"modelno\": 16437"), std::string::npos);
}

TEST(CataloguePrint, FindsMapsByName)
{
    EXPECT_EQ(MapByName("memmapax"), TMemMapName::MemMapAX);
    EXPECT_FALSE(MapByName("MemMapAXX"));
}

TEST(CataloguePrint, DecodesAControlTableIntoValueTexts)
{
    const int row = FindDeviceInfoRowByModel("AX-12", 1);
    // Low byte first: 0x00, 0x02 reads as 0x0200, which is 512. The dump covers addresses 30 and
    // 31 only, so exactly one item fits.
    std::vector<uint8_t> bytes = {0x00, 0x02}; // goal position at 30
    const auto rows = DecodeControlTable(row, bytes, 30);
    // Stops the test here on a mismatch, so that rows[0] is not read from an empty result.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].address, 30);
    EXPECT_EQ(rows[0].text, "512 (150.15º)");
}
