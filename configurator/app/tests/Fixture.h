#pragma once
// A configurator window's logic in a private world: its own settings file, ports folder and
// runtime folder, message boxes answered from a script, and servo-sim processes as the bus.
#include "app/Form1.h"

#include "ftdi/Ftdi.h"
#include "pty/SimProcess.h"
#include "testing/WaitUntil.h"
#include "ftdi/tests/FtdiFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <thread>

namespace tarvik::testing {

struct ShownBox {
    QString text, title;
};

class ScriptedPlatform : public TPlatform {
public:
    TMsgResult MessageBox(const QString& text, const QString& title, TMsgKind, TMsgButtons) override
    {
        boxes.push_back({text, title});
        if (answers.empty())
            return TMsgResult::Ok;
        const TMsgResult r = answers.front();
        answers.pop_front();
        return r;
    }
    void Sound(TSound sound) override { sounds.push_back(sound); }
    int count(TSound s) const { return static_cast<int>(std::count(sounds.begin(), sounds.end(), s)); }
    QStringList texts() const
    {
        QStringList out;
        for (const ShownBox& b : boxes)
            out << b.text;
        return out;
    }

    std::deque<TMsgResult> answers;
    std::vector<ShownBox> boxes;
    std::vector<TSound> sounds;
};

// servo-sim with its run-time control on stdin.
class ServoSim {
public:
    explicit ServoSim(const QStringList& devices, const QString& extra = {})
    {
        std::vector<std::string> args;
        for (const QString& d : devices)
            args.insert(args.end(), {"--device", d.toStdString()});
        if (!extra.isEmpty())
            for (const QString& a : extra.split(' '))
                args.push_back(a.toStdString());
        process.start(SERVO_SIM_PATH, args);
        com = line().section(' ', 0, 0);
        number = com.mid(3).toInt();
    }
    ~ServoSim() { stop(); }
    void stop()
    {
        if (process.pid > 0)
            process.stop();
    }
    QString line() { return QString::fromStdString(process.line()).trimmed(); }
    // One control line, answered by one line.
    QString control(const QString& command)
    {
        // skip the device lines and "ready" printed at start
        std::fputs((command + "\n").toUtf8().constData(), process.in);
        std::fflush(process.in);
        for (;;) {
            QString l = line();
            if (l.isEmpty() || l.startsWith("ok") || l.startsWith("error"))
                return l;
        }
    }

    virelo::sim::SimProcess process;
    QString com;
    int number = 0;
};

inline bool waitUntil(const std::function<bool()>& done, int ms = virelo::kWaitLimitMs) { return virelo::WaitUntil(done, ms); }

// A USB serial port of the ftdi_sio driver in a fixture sysfs, as the FTDI module's tests build
// it, on the USB device bus-address (the FTDI backend's devices name their boards by those).
inline void ftdiPort(const QString& sys, const QString& tty, int latency, int bus = 1, int address = 4)
{
    const QString usb = QString("%1/devices/usb%2/%2-%3").arg(sys).arg(bus).arg(address);
    const QString port = QString("%1/%2-%3:1.0/%4").arg(usb).arg(bus).arg(address).arg(tty);
    const QString driver = sys + "/bus/usb-serial/drivers/ftdi_sio";
    for (const QString& d : {port, driver, sys + "/class/tty/" + tty})
        ASSERT_TRUE(QDir().mkpath(d));
    auto write = [](const QString& file, const QString& text) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.toUtf8() + "\n");
    };
    write(usb + "/busnum", QString::number(bus));
    write(usb + "/devnum", QString::number(address));
    write(port + "/latency_timer", QString::number(latency));
    ASSERT_EQ(::symlink(driver.toLocal8Bit().constData(), (port + "/driver").toLocal8Bit().constData()), 0);
    ASSERT_EQ(::symlink(port.toLocal8Bit().constData(), (sys + "/class/tty/" + tty + "/device").toLocal8Bit().constData()), 0);
}

class Session : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        for (const char* d : {"config", "ports", "runtime", "desktop"})
            QDir(root.path()).mkpath(d);
        qputenv("XDG_CONFIG_HOME", (root.path() + "/config").toUtf8());
        qputenv("VIRELO_PORTS_DIR", (root.path() + "/ports").toUtf8());
        qputenv("XDG_RUNTIME_DIR", (root.path() + "/runtime").toUtf8());
        settingsFile = root.path() + "/config/TARVIK.INI";
    }
    void TearDown() override
    {
        form.reset();
        sims.clear();
    }

    ServoSim& sim(const QStringList& devices, const QString& extra = {})
    {
        sims.push_back(std::make_unique<ServoSim>(devices, extra));
        EXPECT_GT(sims.back()->number, 0) << "servo-sim did not start: " << devices.join(' ').toStdString();
        return *sims.back();
    }
    // The grid row showing an address, or -1.
    int rowOf(int address) const
    {
        for (int r = 1; r < form->Grid().RowCount(); ++r)
            if (form->Grid().Cell(0, r) == QString::number(address))
                return r;
        return -1;
    }
    void writeSettings(const QString& text)
    {
        QFile f(settingsFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.toUtf8());
    }
    // The next form's FTDI module reads the fixture sysfs below `sys` (adapters made by ftdiPort).
    void useFixtureSysfs(const QString& sys) { fixtureFtdi = std::make_unique<virelo::TFtdi>(ftdiBackend, sys.toStdString()); }
    TForm1& create(bool expectLibrary = true)
    {
        virelo::TFtdi& moduleFtdi = fixtureFtdi ? *fixtureFtdi : ftdi;
        TPlatform& boxes = windowPlatform ? *windowPlatform : platform;
        form = std::make_unique<TForm1>(TForm1::Parts{boxes, ports, moduleFtdi, ftdiBackend, settingsFile});
        form->SetDesktopFolder(root.path() + "/desktop");
        EXPECT_EQ(form->FormCreate(), expectLibrary);
        if (expectLibrary)
            form->FormShow();
        return *form;
    }
    // Selects the simulator's port, sets the speed and opens it; the reply allowance holds on a loaded machine.
    void open(ServoSim& s, uint32_t speed, int offset = 50)
    {
        TForm1& f = *form;
        f.RefreshPortList();
        ASSERT_TRUE(f.SelectPortNamed(s.com)) << "simulator port " << s.com.toStdString() << " not offered";
        f.SetSpeedText(QString::number(speed));
        f.SetTimeOutOffsetMenu(offset);
        f.PortOpen();
        ASSERT_TRUE(f.comactive());
    }

    // Starts monitoring device `id` with the delay menu's item and waits for the first cycle time.
    bool startMonitoring(int id, int delayItem = 1)
    {
        TForm1& f = *form;
        f.TargetIdChanged(id);
        f.SetAutoUpdateDelayMenu(delayItem);
        f.AutoUpdateToggleClicked(true);
        return waitUntil([&] { return f.StatusPanel()[1].endsWith("ms"); });
    }
    // Another thread can take the bus lock: nothing still holds it.
    bool busLockFree()
    {
        bool free = false;
        std::thread other([&] {
            free = form->BusLock.try_lock();
            if (free)
                form->BusLock.unlock();
        });
        other.join();
        return free;
    }

    QTemporaryDir root;
    QString settingsFile;
    ScriptedPlatform platform;
    TPlatform* windowPlatform = nullptr; // set before create(): the desktop's real boxes instead
    TSystemPortSource ports;
    FakeFtdi ftdiBackend;
    virelo::TFtdi ftdi{ftdiBackend, "/nonexistent-sysfs"};
    std::unique_ptr<virelo::TFtdi> fixtureFtdi; // outlives the form that uses it
    std::vector<std::unique_ptr<ServoSim>> sims;
    std::unique_ptr<TForm1> form;
};

} // namespace tarvik::testing
