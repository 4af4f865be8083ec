// The screen widget, offscreen, fed 10 MiB in 4 KiB chunks with the event loop run between
// chunks as the receive path does: process CPU time against the line time at 3 Mbit/s 8N1.
#include <QApplication>
#include <QFont>

#include <cstdio>
#include <ctime>

#include "StreamGen.h"
#include "screen-widget/TMJWcrt.h"

namespace {

constexpr std::size_t kStreamSize = 10u << 20;
constexpr std::size_t kChunk = 4096;
constexpr double kBitsPerSecond = 3e6;
constexpr double kBitsPerByte = 10; // 8N1: start, 8 data, stop

double CpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// CPU seconds for feeding the stream; immediate = paint before each write returns.
double Feed(const std::string& stream, bool immediate)
{
    brisel::TMJWcrt crt;
    crt.SetImmediateRepaint(immediate);
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setPixelSize(12);
    crt.setFont(font);
    crt.SetTextColor(Qt::white);
    crt.SetBackColor(Qt::black);
    crt.ClrScr();
    crt.show();
    crt.setFocus();
    QCoreApplication::processEvents();

    const double t0 = CpuSeconds();
    for (std::size_t off = 0; off < stream.size(); off += kChunk) {
        crt.WriteBuf(stream.data() + off, static_cast<qsizetype>(std::min(kChunk, stream.size() - off)));
        QCoreApplication::processEvents();
    }
    return CpuSeconds() - t0;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::string stream = bench::MakeStream(kStreamSize, 0xfeed);
    const double line = static_cast<double>(stream.size()) * kBitsPerByte / kBitsPerSecond;
    std::printf("widget offscreen: %.0f MiB in %zu-byte chunks, event loop between chunks, 80x24, 12 px font\n",
                static_cast<double>(stream.size()) / (1 << 20), kChunk);
    std::printf("line time at 3 Mbit/s 8N1: %.1f s\n", line);
    for (const bool immediate : {false, true}) {
        const double cpu = Feed(stream, immediate);
        std::printf("%-34s CPU %.3f s = %.2f %% of line time (goal < 3 %%: %s)\n",
                    immediate ? "immediate repaints (synchronous):" : "deferred repaints (default):", cpu,
                    100.0 * cpu / line, cpu / line < 0.03 ? "met" : "NOT met");
    }
    return 0;
}
