// The screen's history. First the terminal's whole receive path (pty, reader thread, hand-over,
// screen, log file) with the history off and with 100,000 rows kept (filled before the clock
// starts, so every row that leaves the screen also drops the oldest), alternating in one run.
// Then the heap and resident memory that 100,000 history rows of 80 used columns take. Usage:
//   brisel_scrollback_bench [MiB [runs]]      (default 16 MiB, 3 runs; QT_QPA_PLATFORM=offscreen)
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <malloc.h>
#include <pty.h>
#include <string>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "app/Desktop.h"
#include "app/Form1.h"
#include "app/SerialComm.h"
#include "screen-widget/TMJWcrt.h"
#include "support/PtyStream.h"
#include "serial/PortMap.h"

namespace {

constexpr int kKeptRows = 100000;

struct SilentDesktop : brisel::TDesktop {
    QString log;
    void Beep(brisel::TSound) override {}
    void ShowMessage(const QString&, const QString&, brisel::TSound) override {}
    QString AskSaveFile(const QString&, const QString&) override { return log; }
    bool StartProgram(const QString&) override { return false; }
};

using virelo::bench::Feed;
using virelo::bench::PtyPair;
using virelo::bench::Stream;

struct Result {
    double seconds = 0;
    bool complete = false;
    size_t kept = 0;
};

// What the history holds when the clock starts.
enum class Fill { None,
                  SameChatter,
                  ShorterRows };

Result ReceivePath(const std::vector<char>& data, int historyRows, Fill fill, const QString& folder)
{
    PtyPair pty;
    virelo::registerComPort(250, pty.path);
    SilentDesktop desktop;
    desktop.log = folder + "/scrollback.log";
    brisel::TMJWcrt screen;
    screen.resize(800, 600);
    screen.show();
    brisel::TForm1 form(screen, desktop);
    form.FormShow({"-CCOM250"});
    form.ApplyScreenSettings();
    screen.SetHistoryRows(historyRows);
    // A full history before the clock starts: the board's earlier chatter (a long session's
    // steady state, each row reusing the buffer of the row it drops), or shorter rows whose
    // buffers are all too small for the chatter that follows.
    std::string before;
    const std::string chatter = "\x1b[32mok\x1b[0m sensor 17 = 1023, motor 2 at 512 \x1b[1;33mwarn\x1b[0m step 123456789\r\n";
    const std::string shorter = "\x1b[36mkept\x1b[0m row of the history\r\n";
    for (int i = 0; fill != Fill::None && i < historyRows + screen.Rows(); ++i)
        before += fill == Fill::SameChatter ? chatter : shorter;
    screen.WriteBuf(before.data(), static_cast<qsizetype>(before.size()));
    QCoreApplication::processEvents();
    form.ActionConnectExecute();
    form.ActionLogToFileExecute();
    QElapsedTimer t;
    t.start();
    std::thread feeder([&] { Feed(pty.master, data); });
    while (QFileInfo(desktop.log).size() < static_cast<qint64>(data.size()))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    Result r;
    r.seconds = static_cast<double>(t.nsecsElapsed()) / 1e9;
    feeder.join();
    form.ActionLogToFileExecute();
    QFile log(desktop.log);
    log.open(QIODevice::ReadOnly);
    r.complete = log.readAll() == QByteArray(data.data(), static_cast<qsizetype>(data.size()));
    r.kept = screen.Screen().History().Size();
    form.FormClose();
    return r;
}

size_t HeapInUse()
{
    malloc_trim(0);
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd; // small blocks and mapped ones
}

size_t ResidentBytes()
{
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return static_cast<size_t>(resident) * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

struct Memory {
    double heapMiB;
    double residentMiB;
    size_t kept;
};

// 100,000 rows of 80 used columns into a history, measured around the filling (the screen's
// own grid is there before).
Memory HistoryMemory(const std::string& row)
{
    brisel::ScreenBuffer screen;
    screen.SetColumns(132); // rows of 80 columns, none wrapping
    screen.History().SetCapacity(kKeptRows);
    const size_t heap0 = HeapInUse();
    const size_t rss0 = ResidentBytes();
    for (int i = 0; i < kKeptRows + screen.Rows(); ++i)
        screen.WriteBuf(row);
    Memory m{};
    m.heapMiB = static_cast<double>(HeapInUse() - heap0) / 1048576.0;
    m.residentMiB = static_cast<double>(ResidentBytes() - rss0) / 1048576.0;
    m.kept = screen.History().Size();
    return m;
}

} // namespace

int main(int argc, char* argv[])
{
    // The memory first, before Qt's own allocations muddle the process's figures.
    std::string plainRow(80, 'x');
    for (int c = 0; c < 80; ++c)
        plainRow[static_cast<size_t>(c)] = static_cast<char>(' ' + c % 95);
    plainRow += "\r\n";
    const std::string colouredRow = "\x1b[32mok\x1b[0m sensor 17 = 1023, motor 2 at 512 \x1b[1;33mwarn\x1b[0m step 123456789"
                                    "\x1b[41m"
        + std::string(25, ' ') + "\x1b[0m\r\n";
    const Memory plain = HistoryMemory(plainRow);
    const Memory coloured = HistoryMemory(colouredRow);

    QApplication app(argc, argv);
    const int mib = argc > 1 ? std::max(1, std::atoi(argv[1])) : 16;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    QTemporaryDir home;
    qputenv("VIRELO_PORTS_DIR", home.filePath("ports").toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", home.filePath("config").toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", home.path().toLocal8Bit());
    const std::vector<char> data = Stream(static_cast<size_t>(mib) * 1048576);

    std::vector<double> off, on, onShorter;
    bool complete = true;
    size_t kept = 0;
    for (int i = 0; i < runs; ++i) {
        const Result a = ReceivePath(data, 0, Fill::None, home.path());
        const Result b = ReceivePath(data, kKeptRows, Fill::SameChatter, home.path());
        const Result c = ReceivePath(data, kKeptRows, Fill::ShorterRows, home.path());
        off.push_back(a.seconds);
        on.push_back(b.seconds);
        onShorter.push_back(c.seconds);
        complete = complete && a.complete && b.complete && c.complete && a.kept == 0 && c.kept == b.kept;
        kept = b.kept;
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    const double offMedian = median(off);
    auto rate = [&](double s) { return static_cast<double>(data.size()) / 1048576.0 / s; };
    std::printf("| Receive path, screen, log on, %d MiB, median of %d | MiB/s | Over the history off (goal at least 0.90) | Rows kept | Logs complete |\n",
                mib, runs);
    std::printf("|---|---:|---:|---:|---|\n");
    std::printf("| history off | %.1f | 1 | 0 | %s |\n", rate(offMedian), complete ? "yes" : "NO");
    std::printf("| 100,000 rows kept, full of the same chatter | %.1f | %.3f | %zu | %s |\n", rate(median(on)),
                offMedian / median(on), kept, complete ? "yes" : "NO");
    std::printf("| 100,000 rows kept, full of shorter rows | %.1f | %.3f | %zu | %s |\n\n", rate(median(onShorter)),
                offMedian / median(onShorter), kept, complete ? "yes" : "NO");
    std::printf("| 100,000 history rows of 80 used columns | Heap MiB (goal under 40) | Resident MiB | Rows kept |\n");
    std::printf("|---|---:|---:|---:|\n");
    std::printf("| one colour | %.1f | %.1f | %zu |\n", plain.heapMiB, plain.residentMiB, plain.kept);
    std::printf("| five colour runs | %.1f | %.1f | %zu |\n", coloured.heapMiB, coloured.residentMiB, coloured.kept);
    const bool ok = complete && kept == kKeptRows && plain.heapMiB < 40 && coloured.heapMiB < 40;
    return ok ? 0 : 1;
}
