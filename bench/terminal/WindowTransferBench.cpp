// An upload through the terminal's window against the same upload by `brisel-xfer` alone, both
// to board-sim's boot loader over its pty, in one run. The window road is the whole program: the
// main window and its widgets (offscreen), the transmit command with its real upload dialog
// (answered here), the engine's progress into the status bar, the message field and the taskbar.
// Both roads are timed from the first acknowledged block (the event that reports it) to the
// transfer's end event, so a start character lost to the window's purge does not count; the time
// from the command is printed too. Usage:
//   brisel_window_xfer_bench [MiB [runs [protocol]]]     (default 16 1, both protocols)
// where protocol is ZMODEM or XMODEM-1K.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "app/Form1.h"
#include "ui/MainWindow.h"
#include "app/SerialComm.h"
#include "transfer-front/TransferFront.h"
#include "screen-widget/TMJWcrt.h"
#include "serial/PortMap.h"
#include "serial/SerialPort.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

// Runs the real event loop (it sleeps only until the next event, as the program's does) until
// `done` holds, looking every few milliseconds; false after limitMs.
bool Pump(int limitMs, const std::function<bool()>& done)
{
    if (done())
        return true;
    QEventLoop loop;
    QTimer look;
    look.setInterval(5);
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    QTimer::singleShot(limitMs, &loop, &QEventLoop::quit);
    look.start();
    loop.exec();
    return done();
}

struct Road {
    double fromCommand = 0; // seconds from the command (dialog excluded for the window)
    double fromFirstBlock = 0;
    bool ok = false;
    std::string note;
};

struct Protocol {
    const char* name;
    brisel::TTransferProtocol window;
    const char* tool; // brisel-xfer's --protocol
    const char* load; // the boot loader's load argument
};

class Bench {
public:
    Bench(const QString& boardPath, const QString& toolPath, const QTemporaryDir& home, std::string file,
          int64_t size)
        : toolPath_(toolPath)
        , home_(home)
        , file_(std::move(file))
        , size_(size)
    {
        board_.setProgram(boardPath);
        board_.setArguments({QStringLiteral("--boot")});
    }
    ~Bench()
    {
        window_.reset();
        board_.terminate();
        board_.waitForFinished(5000);
    }

    bool Start()
    {
        board_.start();
        if (!board_.waitForReadyRead(10000))
            return false;
        com_ = QString::fromUtf8(board_.readLine()).section(' ', 0, 0);
        if (!BoardLine().startsWith("ready"))
            return false;
        window_ = std::make_unique<brisel::TMainWindow>();
        window_->FormShow({QStringLiteral("-C") + com_, QStringLiteral("-B115200")});
        window_->show();
        return !com_.isEmpty();
    }

    Road Alone(const Protocol& p)
    {
        Road r;
        if (!PrepareLoadAlone(p.load)) {
            r.note = "boot loader did not answer";
            return r;
        }
        QProcess tool;
        tool.setProgram(toolPath_);
        tool.setArguments({QStringLiteral("send"), QStringLiteral("--protocol"), QString::fromLatin1(p.tool),
                           QStringLiteral("--port"), com_, QString::fromStdString(file_)});
        std::optional<Clock::time_point> first, end;
        int endCode = -1;
        QByteArray pending;
        QObject::connect(&tool, &QProcess::readyReadStandardOutput, [&] {
            const auto now = Clock::now();
            pending += tool.readAllStandardOutput();
            qsizetype nl;
            while ((nl = pending.indexOf('\n')) >= 0) {
                const QByteArray line = pending.left(nl);
                pending.remove(0, nl + 1);
                if (!first && (line.startsWith("packet ") || line.startsWith("progress ")))
                    first = now;
                if (line.startsWith("end ")) {
                    end = now;
                    endCode = line.mid(4).toInt();
                }
            }
        });
        const auto command = Clock::now();
        tool.start();
        Pump(600000, [&] { return tool.state() == QProcess::NotRunning && !end ? true : end.has_value(); });
        tool.waitForFinished(30000);
        if (!first || !end) {
            r.note = "brisel-xfer: " + tool.readAllStandardError().toStdString();
            return r;
        }
        r.fromCommand = Seconds(command, *end);
        r.fromFirstBlock = Seconds(*first, *end);
        r.ok = endCode == 0;
        if (!r.ok)
            r.note = "end " + std::to_string(endCode);
        return r;
    }

    Road Window(const Protocol& p)
    {
        Road r;
        brisel::TForm1& f = window_->Form();
        f.ActionConnectExecute();
        if (!f.Comm1().Connected()) {
            r.note = "the window did not open " + com_.toStdString();
            return r;
        }
        if (!PrepareLoadInWindow(p.load)) {
            r.note = "boot loader did not answer";
            Disconnect();
            return r;
        }
        // The real upload dialog, answered as a user would: the file, then Open.
        QTimer answer;
        answer.setInterval(10);
        QObject::connect(&answer, &QTimer::timeout, [this] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* dialog = qobject_cast<QFileDialog*>(w); dialog && dialog->isVisible()) {
                    // Typed into the name field: selectFile leaves a focused field as it is.
                    if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                        name->setText(QString::fromStdString(file_));
                    static_cast<QDialog*>(dialog)->accept();
                }
        });
        answer.start();
        std::optional<Clock::time_point> first, end;
        int endCode = -1;
        auto progress = QObject::connect(&f, &brisel::TForm1::ProgressChanged, [&](int percent) {
            if (!first && percent > 0)
                first = Clock::now();
        });
        auto ended = QObject::connect(&f.Front(), &brisel::TTransferFront::TransferEnded, [&](int code) {
            end = Clock::now();
            endCode = code;
        });
        f.Prop.Protocol = p.window;
        // The dialog runs inside the command; the command's time counts from its return.
        f.ActionFileTransmit->trigger();
        const auto command = Clock::now();
        answer.stop();
        const bool finished = Pump(600000, [&] { return end.has_value(); });
        QObject::disconnect(progress);
        QObject::disconnect(ended);
        // The board's verdict may pass while the transfer still owns the line; an "NG" that
        // reaches the screen fails the run.
        Pump(1000, [&] { return ScreenHas(QStringLiteral("NG ")); });
        const bool boardOk = !ScreenHas(QStringLiteral("NG "));
        if (!finished || !first) {
            r.note = std::string(finished ? "ended " + std::to_string(endCode) : "no end") + (first ? "" : ", no progress") + ", message \"" + f.MessageField().toStdString() + "\", screen " + ScreenTail().toStdString();
        } else {
            r.fromCommand = Seconds(command, *end);
            r.fromFirstBlock = Seconds(*first, *end);
            r.ok = endCode == 0 && boardOk && window_->ProgressBar()->value() == 100;
            if (!r.ok)
                r.note = "end " + std::to_string(endCode) + (boardOk ? "" : ", board said NG") + ", message \"" + f.MessageField().toStdString() + "\"";
        }
        Disconnect();
        return r;
    }

private:
    QString BoardLine()
    {
        if (!board_.canReadLine())
            board_.waitForReadyRead(10000);
        return QString::fromUtf8(board_.readLine()).trimmed();
    }
    bool Control(const char* line)
    {
        board_.write(QByteArray(line) + "\n");
        board_.waitForBytesWritten(5000);
        return BoardLine() == QStringLiteral("ok");
    }
    bool ScreenHas(const QString& text)
    {
        brisel::TMJWcrt& screen = window_->Screen();
        for (int row = 1; row <= screen.Rows(); ++row)
            if (QString::fromLatin1(screen.Screen().RowBytes(row, screen.Columns())).contains(text))
                return true;
        return false;
    }
    QString ScreenTail()
    {
        brisel::TMJWcrt& screen = window_->Screen();
        QString text;
        for (int row = 1; row <= screen.Rows(); ++row)
            text += QString::fromLatin1(screen.Screen().RowBytes(row, screen.Columns())).trimmed() + QLatin1Char('|');
        return text.right(300);
    }
    void Type(const QString& text)
    {
        for (QChar c : text)
            window_->Form().MJWcrt1KeyPress(QString(c));
    }
    // The board is reset and its banner awaited, so that no answer of an earlier run is taken
    // for this one's.
    bool PrepareLoadInWindow(const char* load)
    {
        window_->Screen().ClrScr();
        if (!Control("boot") || !Pump(5000, [&] { return ScreenHas(QStringLiteral("Virelo board simulator")); }))
            return false;
        window_->Screen().ClrScr();
        Type(QStringLiteral("*"));
        if (!Pump(5000, [&] { return ScreenHas(QStringLiteral("BOOT>")); }))
            return false;
        const QString command = QStringLiteral("load %1").arg(QString::fromLatin1(load));
        Type(command + QStringLiteral("\r"));
        return Pump(5000, [&] { return ScreenHas(command); });
    }
    // The same words typed on the line by a plain port, which is closed again for the tool.
    bool PrepareLoadAlone(const char* load)
    {
        virelo::SerialPort port;
        virelo::LineSettings settings;
        settings.baudRate = 115200;
        if (!port.open(virelo::resolvePortName(com_.toStdString()), settings))
            return false;
        auto readUntil = [&](const std::string& text) {
            std::string seen;
            const auto limit = Clock::now() + std::chrono::seconds(5);
            char buf[256];
            while (seen.find(text) == std::string::npos && Clock::now() < limit) {
                const long n = port.read(buf, sizeof buf, 100);
                if (n > 0)
                    seen.append(buf, static_cast<size_t>(n));
            }
            return seen.find(text) != std::string::npos;
        };
        if (!Control("boot") || !readUntil("Virelo board simulator\r\n"))
            return false;
        port.write("*", 1);
        if (!readUntil("BOOT> "))
            return false;
        const std::string command = std::string("load ") + load + "\r";
        port.write(command.data(), command.size());
        const bool ok = readUntil(std::string("load ") + load + "\r\n");
        port.close();
        return ok;
    }
    void Disconnect()
    {
        brisel::TForm1& f = window_->Form();
        f.ActionDisconnectExecute();
        Pump(5000, [&] { return !f.Comm1().Connected(); });
    }

    QString toolPath_;
    const QTemporaryDir& home_;
    std::string file_;
    int64_t size_;
    QProcess board_;
    QString com_;
    std::unique_ptr<brisel::TMainWindow> window_;
};

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char* argv[])
{
    const int mib = argc > 1 ? std::max(1, std::atoi(argv[1])) : 16;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1;
    const std::string only = argc > 3 ? argv[3] : "";
    QTemporaryDir home;
    QDir(home.path()).mkpath(QStringLiteral("ports"));
    QDir(home.path()).mkpath(QStringLiteral("config"));
    qputenv("VIRELO_PORTS_DIR", home.filePath(QStringLiteral("ports")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", home.path().toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    const int64_t size = int64_t{mib} * 1024 * 1024;
    const std::string file = home.filePath(QStringLiteral("upload.bin")).toStdString();
    {
        std::vector<char> data(static_cast<size_t>(size));
        std::mt19937 random(7);
        for (char& c : data)
            c = static_cast<char>(random());
        std::ofstream(file, std::ios::binary).write(data.data(), static_cast<std::streamsize>(data.size()));
    }

    Bench bench(QStringLiteral(BOARD_SIM_PATH), QStringLiteral(BRISEL_XFER_PATH), home, file, size);
    if (!bench.Start()) {
        std::fprintf(stderr, "board-sim did not start\n");
        return 1;
    }
    const Protocol protocols[] = {
        {"ZMODEM", brisel::tranpZModem, "zmodem", "z"},
        {"XMODEM-1K", brisel::tranpXModem1K, "xmodem1k", "x1k"},
    };
    std::printf("%d MiB to board-sim --boot over a pty, %d run(s); seconds from the first block to the end\n",
                mib, runs);
    std::printf("%-10s %12s %12s %10s %10s %8s  %s\n", "protocol", "alone s", "window s", "alone MiB/s",
                "window MiB/s", "ratio", "(from the command: alone / window s)");
    bool allOk = true;
    for (const Protocol& p : protocols) {
        if (!only.empty() && only != p.name)
            continue;
        std::vector<double> alone, window, aloneCmd, windowCmd;
        for (int run = 0; run < runs; ++run) {
            // Alternate which road goes first, so a drift of the machine's load hits both alike.
            Road a, w;
            if (run % 2 == 0) {
                a = bench.Alone(p);
                w = bench.Window(p);
            } else {
                w = bench.Window(p);
                a = bench.Alone(p);
            }
            for (const Road* r : {&a, &w})
                if (!r->ok) {
                    std::fprintf(stderr, "%s %s failed: %s\n", p.name, r == &a ? "alone" : "window", r->note.c_str());
                    allOk = false;
                }
            if (!a.ok || !w.ok)
                continue;
            alone.push_back(a.fromFirstBlock);
            window.push_back(w.fromFirstBlock);
            aloneCmd.push_back(a.fromCommand);
            windowCmd.push_back(w.fromCommand);
        }
        if (alone.empty())
            continue;
        const double ta = Median(alone), tw = Median(window);
        std::printf("%-10s %12.3f %12.3f %10.2f %10.2f %8.3f  (%.3f / %.3f)\n", p.name, ta, tw, mib / ta, mib / tw,
                    ta / tw, Median(aloneCmd), Median(windowCmd));
        std::fflush(stdout);
    }
    return allOk ? 0 : 1;
}
