// Every protocol both ways against lrzsz over a pty.
#include <gtest/gtest.h>

#include <algorithm>

#include "XfLrzszPeer.h"
#include "transfer-tool/XfSerialLink.h"
#include "transfer/test/XfTestSupport.h"
#include "transfer/XfXYModem.h"
#include "transfer/XfZModem.h"

namespace brisel::test {
namespace {

using Bytes = std::vector<uint8_t>;

using TKind = TProto;

// The test:: prefix selects the shared five-argument maker instead of this wrapper.
std::unique_ptr<TXfProtocol> MakeEngine(TKind kind, bool send, const std::vector<std::string>& files,
                                        const std::string& folder)
{
    auto engine = test::MakeEngine(kind, send, files, folder, 3000);
    engine->BufferSize = 8192;
    return engine;
}

// Runs one transfer of our engine against `command` (run in `peerFolder`); the exit code.
int RunAgainst(TXfProtocol& engine, const std::string& command, const std::string& peerFolder,
               bool peerEnds = true)
{
    // The peer comes first because it supplies the path to open. Locals are destroyed in reverse
    // order, so the port is closed before the peer is torn down.
    TLrzszPeer peer(command, peerFolder);
    virelo::SerialPort port;
    // A nonzero result makes the caller's comparison with 0 fail when the port does not open.
    if (!port.open(peer.SlavePath()))
        return 1000;
    // Attached before Execute, so that even a transfer that ends at once is noticed.
    TEndWaiter end;
    end.Attach(engine);
    int code;
    {
        // The link is destroyed at the end of this block while the engine lives on in the caller.
        // After that, tests may look at the engine's results but must not run it again.
        TXfSerialLink link(port, engine, true);
        engine.Comm = &link;
        engine.Execute();
        link.Start();
        code = end.Wait(60000);
        link.Stop();
    }
    // The peer may need our last bytes in order to finish, so they go out before the wait for its
    // end.
    port.drain();
    // A test passes false when it leaves the peer waiting for more files, since this wait would
    // then run into its limit and fail.
    if (peerEnds) {
        EXPECT_TRUE(peer.Wait(15000)) << command << " did not end";
    }
    return code;
}

// An empty file, a single byte, and sizes on and around the 128-byte and 1024-byte block limits,
// where an error in splitting or padding would show.
const size_t kSizes[] = {0, 1, 127, 128, 129, 1024, 1025};

std::string SizeName(size_t size) { return "f" + std::to_string(size) + ".bin"; }

// XMODEM has no size: the receiver keeps the padding of the last block.
void ExpectPadded(const Bytes& got, const Bytes& sent, uint8_t pad, size_t block, const std::string& what)
{
    // Has to stop the check on failure, because the comparison below reads sent.size() bytes from
    // got.
    ASSERT_GE(got.size(), sent.size()) << what;
    EXPECT_TRUE(std::equal(sent.begin(), sent.end(), got.begin())) << what;
    EXPECT_TRUE(std::all_of(got.begin() + static_cast<long>(sent.size()), got.end(),
                            [pad](uint8_t b) { return b == pad; }))
        << what;
    // Together with the next check this allows only the smallest number of whole blocks. With 129
    // bytes and a block of 128, got has to be 256 bytes: it divides evenly and its 127 bytes of
    // padding are fewer than a block.
    EXPECT_EQ(got.size() % block, 0u) << what;
    EXPECT_LT(got.size() - sent.size(), std::max<size_t>(block, 1)) << what;
}

// One way of running rx or sx against our engine. pad and block state how the received file is
// expected to be filled up, which depends on the sender and on the peer's options.
struct TXCase {
    const char* name;
    TKind kind;
    bool send;
    const char* command; // %s: the file name
    uint8_t pad;
    size_t block;
};

class XModemWithLrzsz : public ::testing::TestWithParam<TXCase> {};

TEST_P(XModemWithLrzsz, MovesEachSizeByteForByteUpToThePadding)
{
    const TXCase& c = GetParam();
    for (size_t size : {size_t{1}, size_t{128}, size_t{129}, size_t{1025}}) {
        // A new folder for each size, so a file from an earlier pass cannot satisfy the check.
        TTempDir dir;
        std::filesystem::create_directories(dir.path() / "peer");
        // The size is also the seed, so a failing case can be repeated with the same bytes.
        Bytes data = RandomBytes(size, static_cast<unsigned>(size));
        std::string name = SizeName(size);
        // The peer runs in its own folder, so the bare name is the file rx writes or sx reads
        // there.
        std::string command = std::string(c.command) + " " + name;
        if (c.send) {
            WriteFile(dir / name, data);
            auto engine = MakeEngine(c.kind, true, {dir / name}, "");
            // Stops this row when the transfer fails, as there would be no complete file to
            // compare.
            ASSERT_EQ(RunAgainst(*engine, command, dir / "peer"), 0) << c.name << " " << size;
            ExpectPadded(ReadFile(dir.path() / "peer" / name), data, c.pad, c.block, name);
        } else {
            WriteFile(dir.path() / "peer" / name, data);
            auto engine = MakeEngine(c.kind, false, {dir / name}, "");
            ASSERT_EQ(RunAgainst(*engine, command, dir / "peer"), 0) << c.name << " " << size;
            ExpectPadded(ReadFile(dir / name), data, c.pad, c.block, name);
        }
    }
}

// Sending to "rx -c" is expected to fill up to 1024 bytes, even in the TKind::X row, and sending
// to plain "rx" only to 128: one byte arrives as 1024 or as 128. In the "sx -k" row the tail is
// expected in small blocks, so 1025 bytes arrive as 1152, the last 127 of them 0x1A.
INSTANTIATE_TEST_SUITE_P(
    Lrzsz, XModemWithLrzsz,
    ::testing::Values(TXCase{"SendToRxWithCrc", TKind::X, true, "rx -c", 0, 1024},
                      TXCase{"SendToRxWithChecksum", TKind::X, true, "rx", 0, 128},
                      TXCase{"SendOneKToRx", TKind::X1K, true, "rx -c", 0, 1024},
                      TXCase{"ReceiveFromSx", TKind::X, false, "sx", 0x1A, 128},
                      TXCase{"ReceiveOneKFromSx", TKind::X1K, false, "sx -k", 0x1A, 128}),
    [](const auto& row) { return std::string(row.param.name); });

// There is no pad or block here: the batch protocols announce the size, so the received files must
// match exactly.
struct TBatchCase {
    const char* name;
    TKind kind;
    bool send;
    const char* command;
};

class BatchWithLrzsz : public ::testing::TestWithParam<TBatchCase> {};

TEST_P(BatchWithLrzsz, MovesEverySizeInOneBatchByteForByte)
{
    const TBatchCase& c = GetParam();
    TTempDir dir;
    std::filesystem::create_directories(dir.path() / "peer");
    std::filesystem::create_directories(dir.path() / "in");
    std::vector<size_t> sizes(std::begin(kSizes), std::end(kSizes));
    // 2 MiB is 256 times the engine's 8192-byte buffer, so the data has to pass through it in many
    // rounds.
    sizes.push_back(2u << 20);
    std::vector<std::string> names;
    std::string command = c.command;
    for (size_t size : sizes) {
        names.push_back(SizeName(size));
        WriteFile((c.send ? dir.path() : dir.path() / "peer") / names.back(), RandomBytes(size, static_cast<unsigned>(size)));
        // rb and rz learn the names from the sender, while sb and sz need them on their command
        // line.
        if (c.send)
            continue;
        command += " " + names.back();
    }
    std::vector<std::string> paths;
    paths.reserve(names.size());
    for (const auto& n : names)
        paths.push_back(dir / n);
    // A receiving engine gets no file list, because the names come from the peer, and stores into
    // "in".
    auto engine = MakeEngine(c.kind, c.send, c.send ? paths : std::vector<std::string>{}, dir / "in");
    ASSERT_EQ(RunAgainst(*engine, command, dir / "peer"), 0) << c.name;
    for (size_t i = 0; i < sizes.size(); ++i) {
        auto where = c.send ? dir.path() / "peer" : dir.path() / "in";
        // The same size and seed produce the same bytes again, so the originals need not be kept
        // in memory.
        EXPECT_EQ(ReadFile(where / names[i]), RandomBytes(sizes[i], static_cast<unsigned>(sizes[i]))) << names[i];
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lrzsz, BatchWithLrzsz,
    ::testing::Values(TBatchCase{"YModemSendToRb", TKind::Y, true, "rb"},
                      TBatchCase{"YModemReceiveFromSb", TKind::Y, false, "sb"},
                      TBatchCase{"YModemReceiveOneKFromSb", TKind::Y, false, "sb -k"},
                      TBatchCase{"YModemGReceiveFromSb", TKind::YG, false, "sb -k"},
                      TBatchCase{"ZModemSendToRz", TKind::Z, true, "rz -y"},
                      TBatchCase{"ZModemReceiveFromSz", TKind::Z, false, "sz"}),
    [](const auto& row) { return std::string(row.param.name); });

// The sending side holds all 300000 bytes and the receiving side the first 123456. The transfer
// has to complete the file and also to show, by its first progress count, that it did not start
// from the beginning.
TEST(ZModemWithLrzsz, ResumesAPartialFileInBothDirections)
{
    for (bool send : {true, false}) {
        TTempDir dir;
        std::filesystem::create_directories(dir.path() / "peer");
        std::filesystem::create_directories(dir.path() / "in");
        Bytes data = RandomBytes(300000, 42);
        Bytes partial(data.begin(), data.begin() + 123456);
        auto target = send ? dir.path() / "peer" / "r.bin" : dir.path() / "in" / "r.bin";
        WriteFile(send ? dir.path() / "r.bin" : dir.path() / "peer" / "r.bin", data);
        // We resume only the part a cut-short receive of ours kept.
        WriteFile(send ? target : dir.path() / "in" / "r.bin.part", partial);
        // -1 means no report yet. 0 could not serve, because it is what a transfer from the start
        // might report first, and that has to fail the check below.
        int64_t firstInfo = -1;
        auto engine = MakeEngine(TKind::Z, send, {dir / "r.bin"}, dir / "in");
        static_cast<TXfZModem&>(*engine).OnFileProgress = [&](TXfProtocol&, int64_t n) {
            if (firstInfo < 0)
                firstInfo = n;
        };
        ASSERT_EQ(RunAgainst(*engine, send ? "rz -r" : "sz -r r.bin", dir / "peer"), 0) << send;
        EXPECT_EQ(ReadFile(target), data) << send;
        // Only the rest went over the line (rz rounds its resume point down to a kilobyte).
        EXPECT_GT(firstInfo, 120000) << send;
        // 123456 rounded down to a kilobyte is 122880, which the lower limit of 120000 lets
        // through. The upper limit, 124480, allows the first report to come up to 1024 bytes after
        // the resume point.
        EXPECT_LE(firstInfo, 123456 + 1024) << send;
    }
}

// rz --errors N makes rz treat every Nth byte as damaged and ask for the data again (ZRPOS). A
// ZCRCW ends the frame, so data after it needs a new ZDATA header or rz ignores it.
TEST(ZModemWithLrzsz, SendRecoversFromRepositionsAskedMidFile)
{
    TTempDir dir;
    std::filesystem::create_directories(dir.path() / "peer");
    // With every 20000th byte treated as damaged, 70000 bytes give about three errors, and the
    // test asks for at least two signs of them.
    Bytes data = RandomBytes(70000, 16);
    WriteFile(dir / "p.bin", data);
    int64_t highest = 0;
    int repositions = 0;
    auto engine = MakeEngine(TKind::Z, true, {dir / "p.bin"}, "");
    // Far above the few errors provoked here, so the error limit does not end the transfer.
    engine->MaxErrors = 1000;
    static_cast<TXfZModem&>(*engine).OnFileProgress = [&](TXfProtocol&, int64_t n) {
        // A count below the highest one so far shows that the engine went back in the file.
        if (n < highest)
            ++repositions;
        highest = std::max(highest, n);
    };
    ASSERT_EQ(RunAgainst(*engine, "rz -y --errors 20000", dir / "peer"), 0);
    EXPECT_EQ(ReadFile(dir.path() / "peer" / "p.bin"), data);
    EXPECT_GE(repositions, 2);
}

TEST(ZModemWithLrzsz, ExistingNameWithoutResumeGetsAFreeName)
{
    TTempDir dir;
    std::filesystem::create_directories(dir.path() / "peer");
    std::filesystem::create_directories(dir.path() / "in");
    WriteFile(dir.path() / "peer" / "n.txt", RandomBytes(3000, 5));
    // One byte that differs from the incoming data, so overwriting or appending would be noticed.
    WriteFile(dir.path() / "in" / "n.txt", {9});
    auto engine = MakeEngine(TKind::Z, false, {}, dir / "in");
    ASSERT_EQ(RunAgainst(*engine, "sz n.txt", dir / "peer"), 0);
    EXPECT_EQ(ReadFile(dir.path() / "in" / "n.txt"), (Bytes{9}));
    EXPECT_EQ(ReadFile(dir.path() / "in" / "n-1.txt"), RandomBytes(3000, 5));
    // After a receive, Files holds the path really written, so a caller learns the changed name
    // from it.
    EXPECT_EQ(static_cast<TXfZModem&>(*engine).Files, std::vector<std::string>{dir.path() / "in" / "n-1.txt"});
}

TEST(ZModemWithLrzsz, SkipFromRzEndsTheBatchWithSuccess)
{
    TTempDir dir;
    std::filesystem::create_directories(dir.path() / "peer");
    WriteFile(dir / "a.bin", RandomBytes(5000, 1));
    WriteFile(dir / "b.bin", RandomBytes(5000, 2));
    // rz skips a file it cannot create; it then waits for more files, which never come.
    std::filesystem::create_directories(dir.path() / "peer" / "a.bin");
    // The peer is told to expect no end, because rz goes on waiting after the skip.
    auto engine = MakeEngine(TKind::Z, true, {dir / "a.bin", dir / "b.bin"}, "");
    EXPECT_EQ(RunAgainst(*engine, "rz -y", dir / "peer", false), 0);
    EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "peer" / "a.bin"));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "peer" / "b.bin")); // the batch ended at once
}

// b.bin is listed but never created. The ZMODEM engine passes over it, still delivers c.bin and
// reports success.
TEST(ZModemWithLrzsz, MissingPathInTheMiddleOfABatchIsSkipped)
{
    TTempDir dir;
    std::filesystem::create_directories(dir.path() / "peer");
    WriteFile(dir / "a.bin", RandomBytes(700, 1));
    WriteFile(dir / "c.bin", RandomBytes(900, 3));
    auto engine = MakeEngine(TKind::Z, true, {dir / "a.bin", dir / "b.bin", dir / "c.bin"}, "");
    EXPECT_EQ(RunAgainst(*engine, "rz -y", dir / "peer"), 0);
    EXPECT_EQ(ReadFile(dir.path() / "peer" / "a.bin"), RandomBytes(700, 1));
    EXPECT_EQ(ReadFile(dir.path() / "peer" / "c.bin"), RandomBytes(900, 3));
}

// Unlike ZMODEM above, a path that cannot be opened ends the YMODEM batch with an error. a.bin,
// sent before it, must still have arrived whole, and rb must end by itself, since RunAgainst waits
// for it here.
TEST(YModemWithLrzsz, MissingPathInTheMiddleOfABatchFailsTheOpen)
{
    TTempDir dir;
    std::filesystem::create_directories(dir.path() / "peer");
    WriteFile(dir / "a.bin", RandomBytes(700, 1));
    auto engine = MakeEngine(TKind::Y, true, {dir / "a.bin", dir / "b.bin"}, "");
    EXPECT_EQ(RunAgainst(*engine, "rb", dir / "peer"), xf::ExitOpenFailed);
    EXPECT_EQ(ReadFile(dir.path() / "peer" / "a.bin"), RandomBytes(700, 1));
}

} // namespace
} // namespace brisel::test
