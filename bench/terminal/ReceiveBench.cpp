// The terminal's whole receive path fed through a pty as fast as the pty goes: the port's
// reader thread, the hand-over to the user-interface thread, the screen or the hex view, and the
// log file. Compared with a plain loop that only reads the same pty. Usage:
//   brisel_receive_bench [MiB]      (default 32; QT_QPA_PLATFORM=offscreen)
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <pty.h>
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

// Stands in for the desktop so that no dialog can stop the run: the save-file question is answered
// at once with `log`, which must therefore be set before the log command is executed.
struct SilentDesktop : brisel::TDesktop {
    QString log;
    void Beep(brisel::TSound) override {}
    void ShowMessage(const QString&, const QString&, brisel::TSound) override {}
    QString AskSaveFile(const QString&, const QString&) override { return log; }
    bool StartProgram(const QString&) override { return false; }
};

// Counts the calling thread alone, so the feeder thread's work stays out of the figure. A
// difference means something only between two readings taken on the same thread.
double ThreadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

using virelo::bench::Feed;
using virelo::bench::PtyPair;
using virelo::bench::Stream;

struct Result {
    double seconds;
    double cpuMsPerMiB;
    bool complete;
};

// Gives the baseline by counting bytes until the whole of `data` has arrived; the content is not
// compared, so `complete` is a constant here.
Result PlainLoop(const std::vector<char>& data)
{
    PtyPair pty;
    int fd = ::open(pty.path.c_str(), O_RDWR | O_NOCTTY);
    std::vector<char> buffer(65536);
    QElapsedTimer t;
    t.start();
    double cpu0 = ThreadCpuSeconds();
    // Writing needs its own thread: a pty holds only a small amount, so a writer on this thread
    // would block with nobody reading.
    std::thread feeder([&] { Feed(pty.master, data); });
    size_t got = 0;
    while (got < data.size()) {
        ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n > 0)
            got += static_cast<size_t>(n);
    }
    feeder.join();
    double s = t.nsecsElapsed() / 1e9;
    ::close(fd);
    // CPU seconds become milliseconds per MiB: 0.064 s spent on 32 MiB gives 64 / 32 = 2.
    return {s, (ThreadCpuSeconds() - cpu0) * 1000.0 / (static_cast<double>(data.size()) / 1048576.0), true};
}

Result Terminal(const std::vector<char>& data, bool hexView, const QString& folder)
{
    PtyPair pty;
    // The number must match the `-CCOM250` argument given to FormShow below.
    virelo::registerComPort(250, pty.path);
    SilentDesktop desktop;
    desktop.log = folder + "/bench.log";
    brisel::TMJWcrt screen;
    screen.resize(800, 600);
    screen.show();
    // Declared after the screen and the desktop it is given, so it is destroyed before them.
    brisel::TForm1 form(screen, desktop);
    form.FormShow({"-CCOM250"});
    form.Prop.MaxColCount = 50000;
    form.ApplyScreenSettings();
    form.ActionConnectExecute();
    if (hexView)
        form.ActionBinaryModeExecute();
    // Logging starts before the feeder does, because the wait below ends on the log's size and the
    // final comparison needs the stream from its first byte.
    form.ActionLogToFileExecute();
    QElapsedTimer t;
    t.start();
    double cpu0 = ThreadCpuSeconds();
    std::thread feeder([&] { Feed(pty.master, data); });
    QFile log(desktop.log);
    // The run ends when the file on disk has reached the full size. Events must be processed here,
    // on the user-interface thread; the call returns once none are pending, so this polling is
    // part of the measured CPU time.
    while (QFileInfo(desktop.log).size() < static_cast<qint64>(data.size()))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    double s = t.nsecsElapsed() / 1e9;
    double cpu = ThreadCpuSeconds() - cpu0;
    feeder.join();
    form.ActionLogToFileExecute();
    log.open(QIODevice::ReadOnly);
    // Length, order and every byte must match, so reaching the right size is not enough.
    bool complete = log.readAll() == QByteArray(data.data(), static_cast<qsizetype>(data.size()));
    form.FormClose();
    return {s, cpu * 1000.0 / (static_cast<double>(data.size()) / 1048576.0), complete};
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const int mib = argc > 1 ? std::atoi(argv[1]) : 32;
    QTemporaryDir home;
    // Set before any port is registered or form created, so that both use the temporary directory.
    qputenv("VIRELO_PORTS_DIR", home.filePath("ports").toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", home.filePath("config").toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", home.path().toLocal8Bit());
    const std::vector<char> screenData = Stream(static_cast<size_t>(mib) * 1048576);
    // The hex view gets an eighth of the data, but at least 1 MiB: 32 gives 4, and 4 gives 1.
    const std::vector<char> hexData = Stream(static_cast<size_t>(std::max(1, mib / 8)) * 1048576);

    const Result plain = PlainLoop(screenData);
    const Result onScreen = Terminal(screenData, false, home.path());
    const Result plainHex = PlainLoop(hexData);
    const Result onHex = Terminal(hexData, true, home.path());
    auto rate = [](size_t bytes, double s) { return static_cast<double>(bytes) / 1048576.0 / s; };
    std::printf("| Path | MiB | Ours MiB/s | Plain read loop MiB/s | Ours / plain | Main thread CPU ms/MiB | Log complete |\n");
    std::printf("|---|---:|---:|---:|---:|---:|---|\n");
    // Both roads carry the same bytes, so plain time over terminal time equals the ratio of the
    // rates: 0.5 s against 2 s prints 0.250.
    std::printf("| screen, log on | %d | %.1f | %.1f | %.3f | %.2f | %s |\n", mib, rate(screenData.size(), onScreen.seconds),
                rate(screenData.size(), plain.seconds), plain.seconds / onScreen.seconds, onScreen.cpuMsPerMiB,
                onScreen.complete ? "yes" : "NO");
    std::printf("| hex view, log on | %d | %.1f | %.1f | %.3f | %.2f | %s |\n", std::max(1, mib / 8),
                rate(hexData.size(), onHex.seconds), rate(hexData.size(), plainHex.seconds), plainHex.seconds / onHex.seconds,
                onHex.cpuMsPerMiB, onHex.complete ? "yes" : "NO");
    // Only an incomplete log fails the run; speed does not affect the exit code.
    return onScreen.complete && onHex.complete ? 0 : 1;
}
