// Throughput and CPU time of our ZMODEM and YMODEM-1K engines against lrzsz over a pty pair.
// Each row runs the same transfer twice: once with our engine on one end, once with the lrzsz
// program in its place; the far end is always lrzsz behind socat.
// Each pair runs RUNS times, alternating, and the medians are reported: the machine is shared.
//   brisel_transfer_bench [MiB [RUNS [ROW]]]   (default 64 MiB, 3 runs; ROW: rows containing it)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <pty.h>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

#include "transfer-tool/XfSerialLink.h"
#include "transfer/XfXYModem.h"
#include "transfer/XfZModem.h"

// Times one file crossing a pty pair, with either the in-process engine or an lrzsz program at the
// near end, and prints medians. main writes a random source file, then for each selected row calls
// TBench::Ours and TBench::Theirs in turn; these empty the working folders, build the far command
// and hand over to RunOurs or RunLrzsz. Both of those start the far end on the pty master before
// the near end opens the slave, and both return wall and CPU seconds. The received file is
// compared after the timing, and a mismatch is only printed, so the row is still reported.
extern char** environ;

namespace fs = std::filesystem;
using namespace brisel;

namespace {

// User plus system time. RUSAGE_SELF covers all threads of this process but not its children, so
// the difference of two calls leaves the far end's work out.
double CpuSeconds(int who)
{
    rusage r{};
    getrusage(who, &r);
    return static_cast<double>(r.ru_utime.tv_sec + r.ru_stime.tv_sec) + static_cast<double>(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}

pid_t Spawn(const std::vector<std::string>& args, int fd3)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The socat address says FD:3, so the descriptor must have that number in the child, whatever
    // number it has here.
    if (fd3 >= 0)
        posix_spawn_file_actions_adddup2(&actions, fd3, 3);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    // The pointers lead into the strings of args, which outlive the spawn call; posix_spawnp also
    // needs the null entry at the end.
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// The far end: an lrzsz program behind socat on the pty master.
pid_t SpawnFarEnd(int master, const fs::path& folder, const std::string& command)
{
    return Spawn({"socat", "FD:3,rawer", "SYSTEM:cd " + folder.string() + " && exec " + command}, master);
}

// lrzsz in our place, behind socat on the slave; its own CPU time is written by time(1).
pid_t SpawnNearLrzsz(const std::string& slave, const fs::path& folder, const std::string& command,
                     const fs::path& cpuFile)
{
    // socat's address syntax has its own quoting, so the command goes through a script file.
    fs::path script = folder / "run-near.sh";
    // The temporary stream is destroyed at the end of this statement, so the script is flushed and
    // closed before socat starts sh on it.
    std::ofstream(script) << "cd " << folder.string() << " && exec /usr/bin/time -f '%U %S' -o "
                          << cpuFile.string() << " " << command << "\n";
    return Spawn({"socat", "FILE:" + slave + ",rawer", "SYSTEM:sh " + script.string()}, -1);
}

struct TResult {
    double seconds;
    double cpu;
};

struct TPty {
    int master = -1;
    // Held open for the whole run: on Linux a master whose last slave descriptor closes reports an
    // error, which could hit the far end before the near end has opened the path.
    int slave = -1;
    std::string path;
    TPty()
    {
        char name[256];
        openpty(&master, &slave, name, nullptr, nullptr);
        termios tio{};
        tcgetattr(slave, &tio);
        // Without raw mode the terminal layer would echo bytes, translate line ends and act on
        // control characters, which breaks a binary protocol.
        cfmakeraw(&tio);
        tcsetattr(slave, TCSANOW, &tio);
        path = name;
    }
    ~TPty()
    {
        close(master);
        close(slave);
    }
};

TResult RunOurs(TXfProtocol& engine, const fs::path& farFolder, const std::string& farCommand)
{
    TPty pty;
    pid_t far = SpawnFarEnd(pty.master, farFolder, farCommand);
    virelo::SerialPort port;
    if (!port.open(pty.path)) {
        std::fprintf(stderr, "cannot open %s\n", pty.path.c_str());
        std::exit(1);
    }
    double cpu0 = CpuSeconds(RUSAGE_SELF);
    auto t0 = std::chrono::steady_clock::now();
    {
        // The link lives only in this block, so engine.Comm must not be used after it. Comm is set
        // before Execute, and the link is stopped only once the engine has ended.
        TXfSerialLink link(port, engine, true);
        engine.Comm = &link;
        engine.Execute();
        link.Start();
        engine.WaitForEnd();
        link.Stop();
    }
    auto t1 = std::chrono::steady_clock::now();
    double cpu1 = CpuSeconds(RUSAGE_SELF);
    // Draining and waiting for the far end come after both clocks are read, so neither is counted.
    // The wait is still needed before the caller compares the files.
    port.drain();
    int status = 0;
    waitpid(far, &status, 0);
    if (engine.ExitCode() != 0)
        std::fprintf(stderr, "our transfer ended with %d\n", engine.ExitCode());
    return {std::chrono::duration<double>(t1 - t0).count(), cpu1 - cpu0};
}

TResult RunLrzsz(const fs::path& nearFolder, const std::string& nearCommand, const fs::path& farFolder,
                 const std::string& farCommand)
{
    TPty pty;
    fs::path cpuFile = fs::temp_directory_path() / "brisel-bench-cpu.txt";
    pid_t far = SpawnFarEnd(pty.master, farFolder, farCommand);
    // The clock starts before socat, sh and time are launched, so their start-up is part of the
    // wall time. The CPU figure comes from time(1) and leaves socat out.
    auto t0 = std::chrono::steady_clock::now();
    pid_t near = SpawnNearLrzsz(pty.path, nearFolder, nearCommand, cpuFile);
    int status = 0;
    waitpid(near, &status, 0);
    auto t1 = std::chrono::steady_clock::now();
    waitpid(far, &status, 0);
    // Both stay 0 when the file is missing or does not begin with a number.
    double user = 0, system = 0;
    std::ifstream(cpuFile) >> user >> system;
    // Every run uses the same path, so a leftover file could pass for the result of a later run.
    fs::remove(cpuFile);
    return {std::chrono::duration<double>(t1 - t0).count(), user + system};
}

// The four-iterator form of equal also fails on different lengths. A file that cannot be opened
// reads as empty, so a missing result differs from the source, which is at least 1 MiB.
bool SameFile(const fs::path& a, const fs::path& b)
{
    std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
    return std::equal(std::istreambuf_iterator<char>(fa), {}, std::istreambuf_iterator<char>(fb), {});
}

// Sorts by wall time and returns one whole run, so the CPU figure belongs to that same run. An
// even count takes the upper middle: of 4 runs, index 2, the third fastest. The list must not be
// empty.
TResult Median(std::vector<TResult> results)
{
    std::sort(results.begin(), results.end(), [](const TResult& a, const TResult& b) { return a.seconds < b.seconds; });
    return results[results.size() / 2];
}

void Report(const char* row, const TResult& ours, const TResult& theirs, double mib)
{
    // With 64 MiB, 2 s for ours and 4 s for theirs give 32 and 16 MiB/s and a ratio of 2.00, so
    // above 1 means ours is faster; 0.32 s of CPU would print as 5.00 ms per MiB.
    double ourRate = mib / ours.seconds;
    double theirRate = mib / theirs.seconds;
    std::printf("%-38s %9.2f %9.2f %7.2f %12.2f %12.2f\n", row, ourRate, theirRate, ourRate / theirRate,
                1000 * ours.cpu / mib, 1000 * theirs.cpu / mib);
    std::fflush(stdout);
}

struct TRow {
    const char* name;
    bool zmodem;
    // Seen from the near end: true when our side sends and the far program receives.
    bool send;
    const char* lrzszNear; // the lrzsz program in our place
    const char* far;
};

class TBench {
public:
    TBench(fs::path root, fs::path file)
        : root_(std::move(root))
        , file_(std::move(file))
    {
    }

    TResult Ours(const TRow& r)
    {
        // Emptied before each run, so a file left by an earlier transfer cannot pass the check
        // below.
        fs::path far = Fresh("far");
        fs::path near = Fresh("near");
        std::unique_ptr<TXfProtocol> engine;
        if (r.zmodem) {
            auto z = std::make_unique<TXfZModem>();
            z->Files = {file_.string()};
            z->TargetFolder = near.string();
            engine = std::move(z);
        } else {
            auto y = std::make_unique<TXfYModem>();
            y->Files = {file_.string()};
            y->TargetFolder = near.string();
            engine = std::move(y);
        }
        engine->Mode = r.send ? TXfTransferMode::tmUpload : TXfTransferMode::tmDownload;
        engine->Timeout = 10000;
        engine->BufferSize = 65536;
        TResult result = RunOurs(*engine, far, FarCommand(r, far));
        Check(r.send ? far / "bench.bin" : near / "bench.bin");
        return result;
    }

    TResult Theirs(const TRow& r)
    {
        fs::path far = Fresh("far");
        fs::path near = Fresh("near");
        std::string nearCommand = r.lrzszNear;
        if (r.send)
            nearCommand.append(" ").append(file_.string());
        TResult result = RunLrzsz(near, nearCommand, far, FarCommand(r, far));
        Check(r.send ? far / "bench.bin" : near / "bench.bin");
        return result;
    }

private:
    fs::path Fresh(const char* name)
    {
        fs::remove_all(root_ / name);
        fs::create_directories(root_ / name);
        return root_ / name;
    }

    // Also prepares the folder: when the far end sends, the source is copied there first, so Fresh
    // must have run before. The bare file name is enough because the far shell changes into that
    // folder; the ZMODEM receive row gives "sz bench.bin".
    std::string FarCommand(const TRow& r, const fs::path& far)
    {
        if (r.send)
            return r.far;
        fs::copy_file(file_, far / "bench.bin");
        return std::string(r.far) + " bench.bin";
    }

    void Check(const fs::path& got)
    {
        if (!SameFile(file_, got))
            std::fprintf(stderr, "MISMATCH: %s\n", got.c_str());
    }

    fs::path root_;
    fs::path file_;
};

} // namespace

int main(int argc, char** argv)
{
    // atoi gives 0 for text that is not a number, which the lower bound turns into 1.
    int mib = argc > 1 ? std::max(1, std::atoi(argv[1])) : 64;
    int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    std::string only = argc > 3 ? argv[3] : "";
    fs::path root = fs::temp_directory_path() / ("brisel-bench-" + std::to_string(getpid()));
    fs::create_directories(root / "src");
    fs::path file = root / "src" / "bench.bin";
    {
        std::vector<char> data(static_cast<size_t>(mib) << 20);
        // The fixed seed gives the same bytes in every run of the program.
        std::mt19937 random(1);
        for (auto& c : data)
            c = static_cast<char>(random());
        std::ofstream(file, std::ios::binary).write(data.data(), static_cast<std::streamsize>(data.size()));
    }
    std::printf("%d MiB over a pty pair, median of %d runs; MiB/s ours, lrzsz, ratio; CPU ms per MiB\n", mib, runs);
    std::printf("%-38s %9s %9s %7s %12s %12s\n", "transfer", "ours", "lrzsz", "ratio", "cpu ours", "cpu lrzsz");
    const TRow rows[] = {
        {"ZMODEM send (ours|sz -> rz)", true, true, "sz", "rz -y"},
        {"ZMODEM receive (sz -> ours|rz)", true, false, "rz -y", "sz"},
        {"YMODEM-1K send (ours|sb -k -> rb)", false, true, "sb -k", "rb"},
        {"YMODEM-1K receive (sb -k -> ours|rb)", false, false, "rb", "sb -k"},
    };
    TBench bench(root, file);
    for (const auto& r : rows) {
        // An empty filter is found at position 0, so all rows run; "send" selects the two send
        // rows.
        if (std::string(r.name).find(only) == std::string::npos)
            continue;
        std::vector<TResult> ours;
        std::vector<TResult> theirs;
        for (int run = 0; run < runs; ++run) {
            ours.push_back(bench.Ours(r));
            theirs.push_back(bench.Theirs(r));
        }
        Report(r.name, Median(ours), Median(theirs), mib);
    }
    fs::remove_all(root);
    return 0;
}
