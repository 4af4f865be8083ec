// Transfers against lrzsz through a relay that flips bits at random (seeded): the file arrives
// intact, or both sides stop soon with a failure; a damaged file is never reported as complete.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "XfNoisyLine.h"
#include "transfer-tool/XfSerialLink.h"
#include "transfer/test/XfTestSupport.h"

namespace brisel::test {
namespace {

using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;

// One bit flipped per 10,000 bytes on average, each way.
constexpr double kBitErrorRate = 1.0 / (8 * 10000);
constexpr size_t kFileSize = 70000;

struct TNoisyCase {
    const char* name;
    TProto proto;
    bool send;
    // The lrzsz side; the file name is appended when it sends. Its own time-outs are 10 s and
    // more: "-t 20" (2 s) keeps a stalled exchange from dragging on.
    const char* command;
    std::vector<unsigned> seeds = {1, 2};
};

struct TNoisyRun {
    int ours = 999;
    bool peerEnded = false;
    int peerStatus = -1;
    int flips = 0;
    double peerLagSeconds = 0; // how long the peer went on after our end
};

TNoisyRun RunNoisy(const TNoisyCase& c, unsigned seed, const TTempDir& dir, const Bytes& data)
{
    std::filesystem::create_directories(dir.path() / "peer");
    std::filesystem::create_directories(dir.path() / "in");
    std::string command = c.command;
    if (c.send) {
        WriteFile(dir / "n.bin", data);
    } else {
        WriteFile(dir.path() / "peer" / "n.bin", data);
        command += " n.bin";
    }
    auto engine = MakeEngine(c.proto, c.send, c.send ? std::vector<std::string>{dir / "n.bin"} : std::vector<std::string>{},
                             dir / "in", 1000);
    engine->MaxErrors = 1000;
    engine->BufferSize = 8192;
    TNoisyRun run;
    TNoisyLrzszPeer peer(command, dir / "peer", kBitErrorRate, seed);
    virelo::SerialPort port;
    if (!port.open(peer.SlavePath()))
        return run;
    TEndWaiter end;
    end.Attach(*engine);
    {
        TXfSerialLink link(port, *engine, true);
        engine->Comm = &link;
        engine->Execute();
        link.Start();
        run.ours = end.Wait(120000);
        auto ended = Clock::now();
        link.Stop();
        port.drain();
        run.peerEnded = peer.Wait(30000);
        run.peerLagSeconds = std::chrono::duration<double>(Clock::now() - ended).count();
    }
    run.peerStatus = peer.ExitStatus();
    run.flips = peer.Flips();
    return run;
}

// One damaged byte in the middle of sz's stream: our ZRPOS must reach sz at once. sz takes the
// first byte of it off the line to look at, then hunts for a header; it gives up after 2 s here,
// before our own time-out (5 s) would send the ZRPOS again.
TEST(ZModemWithLrzsz, ReceiveAsksSzAgainAfterOneDamagedSubpacket)
{
    TTempDir dir;
    std::filesystem::create_directories(dir.path() / "peer");
    std::filesystem::create_directories(dir.path() / "in");
    Bytes data = RandomBytes(2 << 20, 9); // more than the line buffers hold: sz is still streaming
    WriteFile(dir.path() / "peer" / "d.bin", data);
    auto engine = MakeEngine(TProto::Z, false, {}, dir / "in", 5000);
    engine->MaxErrors = 1000; // the stale stream after the damage holds look-alike headers
    std::vector<int> errors;
    engine->OnError = [&](TXfProtocol&, int32_t code, int32_t) { errors.push_back(code); };
    TNoisyLrzszPeer peer("sz -t 20 d.bin", dir / "peer", 0, 1, 30000);
    virelo::SerialPort port;
    ASSERT_TRUE(port.open(peer.SlavePath()));
    TEndWaiter end;
    end.Attach(*engine);
    int code;
    {
        TXfSerialLink link(port, *engine, true);
        engine->Comm = &link;
        engine->Execute();
        link.Start();
        code = end.Wait(60000);
        link.Stop();
        port.drain();
    }
    ASSERT_TRUE(peer.Wait(20000));
    EXPECT_EQ(code, 0);
    EXPECT_EQ(peer.ExitStatus(), 0);
    EXPECT_TRUE(ReadFile(dir.path() / "in" / "d.bin") == data);
    EXPECT_GE(std::count(errors.begin(), errors.end(), xf::ErrBadBlock), 1);
}

class NoisyLineWithLrzsz : public ::testing::TestWithParam<TNoisyCase> {};

TEST_P(NoisyLineWithLrzsz, FileArrivesIntactOrBothSidesStopWithAFailure)
{
    const TNoisyCase& c = GetParam();
    for (unsigned seed : c.seeds) {
        TTempDir dir;
        Bytes data = RandomBytes(kFileSize, seed);
        TNoisyRun run = RunNoisy(c, seed, dir, data);
        std::string what = std::string(c.name) + " seed " + std::to_string(seed) + " ours " + std::to_string(run.ours) + " peer " + std::to_string(run.peerStatus) + " flips " + std::to_string(run.flips);
        EXPECT_GT(run.flips, 0) << what;
        ASSERT_NE(run.ours, 999) << what << ": our side never ended";
        EXPECT_TRUE(run.peerEnded) << what << ": the peer was left waiting " << run.peerLagSeconds << " s";
        auto received = c.send ? dir.path() / "peer" / "n.bin" : dir.path() / "in" / "n.bin";
        if (run.ours == 0 && !c.send) {
            EXPECT_EQ(ReadFile(received), data) << what;
        }
        if (run.peerStatus == 0 && c.send) {
            EXPECT_EQ(ReadFile(received), data) << what;
        }
        if (run.ours != 0) {
            EXPECT_LT(run.ours, 0) << what;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    OneFlipIn10000Bytes, NoisyLineWithLrzsz,
    ::testing::Values(TNoisyCase{"ZModemSendToRz", TProto::Z, true, "rz -y -t 20"},
                      TNoisyCase{"ZModemReceiveFromSz", TProto::Z, false, "sz -t 20"},
                      TNoisyCase{"YModemSendToRb", TProto::Y, true, "rb -y -t 20"},
                      TNoisyCase{"YModemReceiveFromSb", TProto::Y, false, "sb -t 20"},
                      // With its own time-outs sb gives up only after a minute: it must be stopped.
                      TNoisyCase{"YModemGReceiveFromSb", TProto::YG, false, "sb"},
                      // 1 KiB blocks whose data holds bytes like EOT and two CAN, which a
                      // receiver stopping the stream must not take for sb's own (seeds 5 and 6).
                      TNoisyCase{"YModemGReceiveFromSbOneK", TProto::YG, false, "sb -k", {1, 5, 6}}),
    [](const auto& row) { return std::string(row.param.name); });

} // namespace
} // namespace brisel::test
