// The front end's pure rules: protocol names, progress texts, the raw format and the staging of
// received files.
#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <thread>

#include "transfer-front/RawData.h"
#include "transfer-front/ReceiveStaging.h"
#include "transfer/test/XfTestSupport.h"
#include "transfer-front/TransferProgress.h"
#include "transfer-front/TransferTypes.h"

namespace brisel::test {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

TEST(TransferProtocolNames, ScriptNamesMatchInAnyCaseAndNothingElse)
{
    EXPECT_EQ(ProtocolFromScriptName("XMODEM"), tranpXModem);
    EXPECT_EQ(ProtocolFromScriptName("xmodem1k"), tranpXModem1K);
    EXPECT_EQ(ProtocolFromScriptName("XModemG"), tranpXModemG);
    EXPECT_EQ(ProtocolFromScriptName("ymodem"), tranpYModem);
    EXPECT_EQ(ProtocolFromScriptName("YMODEMG"), tranpYModemG);
    EXPECT_EQ(ProtocolFromScriptName("zmodem"), tranpZModem);
    EXPECT_EQ(ProtocolFromScriptName("Raw"), tranpRAW);
    // Near misses must give no protocol: the whole name has to match, so a hyphen, a trailing
    // space or a longer name that starts with "RAW" is refused.
    for (const char* bad : {"", "XMODEM-1K", "ZMODEM ", "KERMIT", "RAWDATA"})
        EXPECT_FALSE(ProtocolFromScriptName(bad)) << bad;
    // The enum value is used as the index, so the order of kTransferProtocols has to follow the
    // enum.
    EXPECT_STREQ(kTransferProtocols[tranpRAW].dialogText, "RawData(CM-5)");
}

// One call of ProgressFor and its expected answer. When shown is false, percent and text are not
// compared.
struct TProgressCase {
    const char* name;
    TTransferEngineKind kind;
    bool receiving;
    int64_t packet, bytes;
    int32_t size;
    bool shown;
    int percent;
    const char* text;
};

TEST(TransferProgress, TextsAndPercentFollowTheEngineAndDirection)
{
    using K = TTransferEngineKind;
    // Percent is bytes * 100 / size, so 3072 of 4096 gives 75. Without a size, some rows expect no
    // progress at all and others a packet count with percent 0; an XMODEM receive uses the packet
    // form even when a size is passed. In the last row 1024 of 1000 would be 102 percent, so the
    // percent is capped while the text keeps the true count.
    const TProgressCase cases[] = {
        {"x send", K::XModem, false, 3, 3072, 4096, true, 75, "3072/4096 byte"},
        {"x send, no size", K::XModem, false, 3, 3072, 0, false, 0, ""},
        {"x receive", K::XModem, true, 5, 640, 0, true, 0, "P:5/640 byte"},
        {"x receive ignores a size", K::XModem, true, 5, 640, 1000, true, 0, "P:5/640 byte"},
        {"y receive, sized", K::YModem, true, 2, 1024, 2048, true, 50, "1024/2048 byte"},
        {"y receive, no size", K::YModem, true, 2, 2048, 0, true, 0, "P:2/2048 byte"},
        {"y send", K::YModem, false, 1, 1000, 1000, true, 100, "1000/1000 byte"},
        {"z receive, sized", K::ZModem, true, 0, 250, 1000, true, 25, "250/1000 byte"},
        {"z receive, no size", K::ZModem, true, 0, 250, 0, false, 0, ""},
        {"z send", K::ZModem, false, 0, 16777216, 16777216, true, 100, "16777216/16777216 byte"},
        {"padding past the size stays at 100", K::XModem, false, 9, 1024, 1000, true, 100, "1024/1000 byte"},
    };
    for (const auto& c : cases) {
        auto got = ProgressFor(c.kind, c.receiving, c.packet, c.bytes, c.size);
        ASSERT_EQ(got.has_value(), c.shown) << c.name;
        if (got) {
            EXPECT_EQ(got->percent, c.percent) << c.name;
            EXPECT_EQ(got->text, c.text) << c.name;
        }
    }
    EXPECT_EQ(FailText(3), "FAIL! (3)");
    EXPECT_EQ(AnnouncedSize(0x7FFFFFFF), 0); // the YMODEM engine's "no size"
    // A negative size also becomes 0, the value the cases above use for "no size".
    EXPECT_EQ(AnnouncedSize(-1), 0);
    EXPECT_EQ(AnnouncedSize(5000), 5000);
}

TEST(RawFormat, SumAndTheSizeLimit)
{
    TTempDir dir;
    std::vector<uint8_t> data;
    EXPECT_EQ(LoadRawData(dir / "missing.bin", data), TRawLoad::Missing);
    // The path exists but holds no readable bytes, so the result has to differ from Missing.
    EXPECT_EQ(LoadRawData(dir.path().string(), data), TRawLoad::ReadFailed); // a folder

    // The limit itself is still allowed; one byte more, below, is refused.
    WriteFile(dir / "limit.bin", std::vector<uint8_t>(kRawDataMax, 0xFF));
    ASSERT_EQ(LoadRawData(dir / "limit.bin", data), TRawLoad::Ok);
    EXPECT_EQ(data.size(), 524288u);
    // The sum keeps only the low eight bits. 524288 is a multiple of 256, so this many equal bytes
    // add up to 0 whatever their value.
    EXPECT_EQ(RawSum(data), static_cast<uint8_t>((524288u * 0xFF) & 0xFF));

    WriteFile(dir / "over.bin", std::vector<uint8_t>(kRawDataMax + 1, 1));
    EXPECT_EQ(LoadRawData(dir / "over.bin", data), TRawLoad::TooLarge);
    // The vector still held the bytes of limit.bin, so a refused load has to empty it.
    EXPECT_TRUE(data.empty());

    // A file whose size says nothing (it grows while read): what is read counts.
    for (size_t size : {size_t{1000}, kRawDataMax + 1}) {
        // Opening a fifo blocks until the other end is opened too, so the writer needs its own
        // thread, started before the load. It captures the loop's variables by reference, which
        // the join in the same pass makes valid.
        const std::string fifo = dir / ("growing" + std::to_string(size));
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        std::thread writer([&] { WriteFile(fifo, Bytes(size, 2)); });
        TRawLoad result = LoadRawData(fifo, data);
        writer.join();
        EXPECT_EQ(result, size > kRawDataMax ? TRawLoad::TooLarge : TRawLoad::Ok) << size;
        EXPECT_EQ(data.size(), size > kRawDataMax ? 0u : size) << size;
    }

    // 0x80 + 0x80 + 0x01 is 0x101, of which the low byte 0x01 stays.
    EXPECT_EQ(RawSum({0x80, 0x80, 0x01}), 0x01);
    EXPECT_EQ(RawSum({}), 0x00);
}

TEST(ReceiveStaging, AChosenFileAppearsOnlyWhenComplete)
{
    TTempDir dir;
    const std::string target = dir / "image.bin";
    WriteFile(target, {1, 2, 3}); // the user agreed to replace it

    TReceiveStaging staging;
    std::string staged = staging.BeginFile(target);
    ASSERT_FALSE(staged.empty());
    // Writing to a path other than the target is what leaves the old file intact until Finish.
    EXPECT_NE(staged, target);
    WriteFile(staged, {9, 9});
    EXPECT_EQ(ReadFile(target), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(staging.Finish(true, {}), std::vector<std::string>{target});
    EXPECT_EQ(ReadFile(target), (std::vector<uint8_t>{9, 9}));

    // Cut short: the old file stays, the part that came is kept beside it.
    staged = staging.BeginFile(target);
    WriteFile(staged, {7});
    // Nothing was completed, so no path is reported, although a part file is placed.
    EXPECT_TRUE(staging.Finish(false, {}).empty());
    EXPECT_EQ(ReadFile(target), (std::vector<uint8_t>{9, 9}));
    EXPECT_EQ(ReadFile(dir / "image.bin.part"), std::vector<uint8_t>{7});

    // Nothing hidden is left behind.
    int entries = 0;
    // The iterator also returns names that start with a dot, so a staging entry left behind would
    // raise the count above the two expected: image.bin and image.bin.part.
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path()))
        ++entries;
    EXPECT_EQ(entries, 2);
}

TEST(ReceiveStaging, BatchFilesMoveWhenFinishedAndTheBrokenOneBecomesAPart)
{
    TTempDir dir;
    WriteFile(dir / "a.bin", {0}); // an older file of the same name is not replaced
    TReceiveStaging staging;
    std::string folder = staging.BeginFolder(dir.path().string());
    ASSERT_FALSE(folder.empty());
    WriteFile(folder + "/a.bin", {1});
    WriteFile(folder + "/b.bin", {2, 2});
    WriteFile(folder + "/empty.bin", {});
    // The batch as a whole failed, but the list names the files that were finished. a.bin is moved
    // under a free name, b.bin is not listed and becomes a part, and empty.bin has no bytes worth
    // keeping.
    auto placed = staging.Finish(false, {folder + "/a.bin"});
    // An assertion rather than an expectation, because the next line indexes placed[0].
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_EQ(placed[0], dir / "a-1.bin");
    EXPECT_EQ(ReadFile(dir / "a.bin"), std::vector<uint8_t>{0});
    EXPECT_EQ(ReadFile(dir / "a-1.bin"), std::vector<uint8_t>{1});
    EXPECT_FALSE(fs::exists(dir / "b.bin"));
    EXPECT_EQ(ReadFile(dir / "b.bin.part"), (std::vector<uint8_t>{2, 2}));
    EXPECT_FALSE(fs::exists(dir / "empty.bin.part"));
    EXPECT_FALSE(fs::exists(folder));
}

} // namespace
} // namespace brisel::test
