// How often a 70,000-byte ZMODEM transfer survives a noisy line, ours against lrzsz's own pair.
// The relay flips one bit per BYTES_PER_FLIP bytes on average, each way, seeded 1..RUNS; the
// error budget is set out of the way (1000) on our side. A run succeeds when both ends report
// success and the received file equals the original.
//   brisel_transfer_noise_bench [RUNS [BYTES_PER_FLIP]]   (default 20 runs, 10000 bytes)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "transfer-tool/test/XfNoisyLine.h"
#include "transfer-tool/XfSerialLink.h"
#include "transfer/test/XfTestSupport.h"

namespace fs = std::filesystem;
using namespace brisel;
using namespace brisel::test;
using Clock = std::chrono::steady_clock;

namespace {

// Counts how many transfers of a random file survive a line that flips bits, for our engine
// sending, our engine receiving, and sz talking to rz. main runs the three cases in turn for each
// seed, and the seed feeds both the file content and the relay, so the three cases start from the
// same data and settings. Each run gives a TOutcome; progress goes to stderr and the table to
// stdout, so the table can be redirected alone.
constexpr size_t kFileSize = 70000;
// Three minutes for the end that is waited for first; the other end then gets 30 seconds more.
constexpr int kEndWaitMs = 180000;

struct TOutcome {
    bool ok = false;
    double seconds = 0;
    std::string note;
};

double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Ours on one end (send or receive), lrzsz on the other behind the noisy relay.
TOutcome RunOurs(bool send, double rate, unsigned seed)
{
    TTempDir dir;
    // Source and result need separate folders: sending goes from the root to peer, receiving from
    // peer to in, so the comparison never reads the source twice.
    fs::create_directories(dir.path() / "peer");
    fs::create_directories(dir.path() / "in");
    auto data = RandomBytes(kFileSize, seed);
    WriteFile(send ? dir.path() / "n.bin" : dir.path() / "peer" / "n.bin", data);
    auto engine = MakeEngine(TProto::Z, send, {dir / "n.bin"}, dir / "in", 2000);
    engine->MaxErrors = 1000;
    engine->BufferSize = 8192;
    auto start = Clock::now();
    // The peer has to exist before the port is opened, because it supplies the slave path.
    TNoisyLrzszPeer peer(send ? "rz -y -t 20" : "sz -t 20 n.bin", dir / "peer", rate, seed);
    virelo::SerialPort port;
    if (!port.open(peer.SlavePath()))
        return {false, 0, "port"};
    TEndWaiter end;
    end.Attach(*engine);
    int code;
    {
        TXfSerialLink link(port, *engine, true);
        engine->Comm = &link;
        engine->Execute();
        link.Start();
        code = end.Wait(kEndWaitMs);
        link.Stop();
        port.drain();
    }
    bool peerEnded = peer.Wait(30000);
    TOutcome o;
    o.seconds = Since(start);
    // Read only after the wait for the peer, since rz writes this file when we send.
    auto received = ReadFile(send ? dir.path() / "peer" / "n.bin" : dir.path() / "in" / "n.bin");
    // Two good exit codes are not enough: the bytes must match as well, so damage that neither end
    // noticed counts as a failure.
    o.ok = code == 0 && peerEnded && peer.ExitStatus() == 0 && received == data;
    o.note = "ours " + std::to_string(code) + ", lrzsz " + (peerEnded ? std::to_string(peer.ExitStatus()) : "hung");
    return o;
}

// sz and rz with the same relay between them.
TOutcome RunLrzszPair(double rate, unsigned seed)
{
    TTempDir dir;
    fs::create_directories(dir.path() / "a");
    fs::create_directories(dir.path() / "b");
    auto data = RandomBytes(kFileSize, seed);
    WriteFile(dir.path() / "a" / "n.bin", data);
    auto start = Clock::now();
    TLrzszProcess sz("sz -t 20 n.bin", dir / "a");
    TLrzszProcess rz("rz -y -t 20", dir / "b");
    TNoisyRelay relay(sz.Line(), rz.Line(), rate, seed);
    // The relay keeps running until both programs have been waited for, because their closing
    // exchange passes through it too.
    bool szEnded = sz.Wait(kEndWaitMs);
    bool rzEnded = rz.Wait(30000);
    relay.Stop();
    TOutcome o;
    o.seconds = Since(start);
    o.ok = szEnded && rzEnded && sz.ExitStatus() == 0 && rz.ExitStatus() == 0 && ReadFile(dir.path() / "b" / "n.bin") == data;
    o.note = "sz " + (szEnded ? std::to_string(sz.ExitStatus()) : std::string("hung")) + ", rz " + (rzEnded ? std::to_string(rz.ExitStatus()) : std::string("hung"));
    return o;
}

// Failed runs count in the total but not in the median, so a run that hit the time limit does not
// stretch it. With no success the time prints as 0.0; an even count takes the upper middle value.
void Report(const char* row, const std::vector<TOutcome>& runs)
{
    std::vector<double> times;
    int ok = 0;
    for (const auto& r : runs)
        if (r.ok) {
            ++ok;
            times.push_back(r.seconds);
        }
    std::sort(times.begin(), times.end());
    double median = times.empty() ? 0 : times[times.size() / 2];
    std::printf("| %s | %d / %zu | %.1f |\n", row, ok, runs.size(), median);
}

} // namespace

int main(int argc, char** argv)
{
    int runs = argc > 1 ? std::atoi(argv[1]) : 20;
    double bytesPerFlip = argc > 2 ? std::atof(argv[2]) : 10000;
    // Turns bytes per flip into a chance per bit: 10000 gives 1 / 80000. The 560,000 bits of the
    // 70,000-byte file then meet about 7 flips, before any protocol overhead or repeats.
    double rate = 1.0 / (8 * bytesPerFlip);
    std::vector<TOutcome> send, receive, pair;
    for (unsigned seed = 1; seed <= static_cast<unsigned>(runs); ++seed) {
        send.push_back(RunOurs(true, rate, seed));
        receive.push_back(RunOurs(false, rate, seed));
        pair.push_back(RunLrzszPair(rate, seed));
        std::fprintf(stderr, "seed %u: send %s (%s, %.1f s); receive %s (%s, %.1f s); sz -> rz %s (%s, %.1f s)\n", seed,
                     send.back().ok ? "ok" : "FAILED", send.back().note.c_str(), send.back().seconds,
                     receive.back().ok ? "ok" : "FAILED", receive.back().note.c_str(), receive.back().seconds,
                     pair.back().ok ? "ok" : "FAILED", pair.back().note.c_str(), pair.back().seconds);
    }
    std::printf("one bit flipped per %.0f bytes each way, %zu-byte file, %d seeds\n\n", bytesPerFlip, kFileSize, runs);
    std::printf("| Transfer | Intact and reported as success | Median seconds (successes) |\n|---|---:|---:|\n");
    Report("ours -> rz", send);
    Report("sz -> ours", receive);
    Report("sz -> rz (lrzsz against itself)", pair);
    return 0;
}
