/*
 * Checks the CRC and checksum helpers against fixed values, and the naming of received files: the
 * numbering of taken names and the cutting of announced paths.
 */
#include <gtest/gtest.h>

#include "transfer/XfCrc.h"
#include "transfer/XfFile.h"
#include "XfTestSupport.h"

namespace brisel::test {
namespace {

TEST(CheckValues, MatchThePublishedCheckValues)
{
    const uint8_t text[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(Crc16(text, sizeof text), 0x31C3);
    // Crc32Register leaves out the final inversion, so it is applied here.
    EXPECT_EQ(~Crc32Register(text, sizeof text), 0xCBF43926u);
    // The nine digits add up to 477, 0x1DD, of which the low byte is kept.
    EXPECT_EQ(Checksum8(text, sizeof text), 0xDD);
    EXPECT_EQ(Crc16(text, 0), 0);
}

TEST(ReceivedNames, TakeTheFirstFreeNumberedName)
{
    TTempDir dir;
    EXPECT_EQ(UniqueFileName(dir / "a.txt"), dir / "a.txt");
    WriteFile(dir / "a.txt", {});
    EXPECT_EQ(UniqueFileName(dir / "a.txt"), dir / "a-1.txt");
    WriteFile(dir / "a-1.txt", {});
    EXPECT_EQ(UniqueFileName(dir / "a.txt"), dir / "a-2.txt");
    WriteFile(dir / "noext", {});
    EXPECT_EQ(UniqueFileName(dir / "noext"), dir / "noext-1");
}

TEST(ReceivedNames, KeepOnlyAPlainFileName)
{
    // Both slash styles separate folders; a name with nothing usable after the last one becomes
    // empty.
    const std::pair<const char*, const char*> cases[] = {
        {"plain.txt", "plain.txt"},
        {"../up.txt", "up.txt"},
        {"/abs/path.bin", "path.bin"},
        {"c:\\dos\\file.c", "file.c"},
        {"..", ""},
        {".", ""},
        {"dir/", ""},
        {"", ""},
    };
    for (auto [announced, kept] : cases)
        EXPECT_EQ(SafeReceivedName(announced), kept) << announced;
}

} // namespace
} // namespace brisel::test
