#pragma once
// A fixture sysfs (class/tty -> USB port folders with driver links, latency timers, bus and
// device numbers) and a fake FTDI driver that records every call.
#include "ftdi/FtdiBackend.h"
#include "serial/PortMap.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <pty.h>
#include <set>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

class FakeFtdi : public virelo::TFtdiBackend {
public:
    bool available = true;
    bool listFails = false;
    bool listThrows = false; // as a broken binding or a full memory would
    bool driverFails = false;
    std::set<int> unopenable; // device addresses
    uint8_t pins = 0;
    std::vector<virelo::TFtdiDevice> devices;
    std::vector<std::string> calls;

    bool Available() override { return available; }
    // As the driver does: IDs 0 stand for FTDI's own product IDs, other IDs match exactly.
    std::optional<std::vector<virelo::TFtdiDevice>> ListDevices(uint16_t vendor, uint16_t product) override
    {
        if (!available || listFails)
            return std::nullopt;
        if (listThrows)
            throw std::runtime_error("driver binding broke");
        static const std::set<uint16_t> ftdiProducts = {0x6001, 0x6010, 0x6011, 0x6014, 0x6015};
        std::vector<virelo::TFtdiDevice> listed;
        for (const virelo::TFtdiDevice& d : devices) {
            const bool wanted = vendor == 0 && product == 0
                ? d.vendor == virelo::kFtdiVendorId && ftdiProducts.count(d.product)
                : d.vendor == vendor && d.product == product;
            if (wanted)
                listed.push_back(d);
        }
        return listed;
    }
    std::unique_ptr<virelo::TFtdiHandle> Open(const virelo::TFtdiDevice& d) override;
};

class FakeHandle : public virelo::TFtdiHandle {
public:
    FakeHandle(FakeFtdi& owner, int address)
        : owner_(owner)
        , address_(address)
    {
    }
    // Logging in the destructor shows when the handle was really released. The fake must outlive
    // its handles.
    ~FakeHandle() override { owner_.calls.push_back("close " + std::to_string(address_)); }
    bool SetBitMode(uint8_t mask, uint8_t mode) override
    {
        char text[32];
        // Mask 0x88 with mode 0x20 becomes "bitmode 88 20". It is logged before the failure switch
        // is looked at, so refused attempts show as well.
        std::snprintf(text, sizeof text, "bitmode %02x %02x", mask, mode);
        owner_.calls.push_back(text);
        return !owner_.driverFails;
    }
    std::optional<uint8_t> GetBitMode() override
    {
        owner_.calls.push_back("read pins");
        if (owner_.driverFails)
            return std::nullopt;
        return owner_.pins;
    }
    bool SetLatencyTimer(uint8_t) override { return !owner_.driverFails; }

private:
    FakeFtdi& owner_;
    int address_;
};

inline std::unique_ptr<virelo::TFtdiHandle> FakeFtdi::Open(const virelo::TFtdiDevice& d)
{
    // A refused open is logged too: with address 3 in `unopenable` there is an "open 3" but no
    // "close 3". Only the address counts, not the bus.
    calls.push_back("open " + std::to_string(d.address));
    if (unopenable.count(d.address))
        return nullptr;
    return std::make_unique<FakeHandle>(*this, d.address);
}

class FtdiFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        oldPorts_ = qgetenv("VIRELO_PORTS_DIR");
        qputenv("VIRELO_PORTS_DIR", (dir_.path() + "/ports").toLocal8Bit());
    }
    void TearDown() override
    {
        // An unset variable and an empty one look the same here, and both end up unset.
        if (oldPorts_.isEmpty())
            qunsetenv("VIRELO_PORTS_DIR");
        else
            qputenv("VIRELO_PORTS_DIR", oldPorts_);
    }

    std::string sysfs() const { return (dir_.path() + "/sys").toStdString(); }

    // A USB serial port `tty` on USB device bus/address, served by `driver`. A ttyUSB<n> or
    // ttyACM<n> gets its usual COM number through a ports-folder link to a stand-in file, so
    // that a real adapter of this machine never takes part.
    QString addPort(const QString& tty, const QString& driver, int bus, int address, int latency = -1)
    {
        for (const auto& [prefix, firstCom] : {std::pair{"ttyUSB", 33}, std::pair{"ttyACM", 65}}) {
            if (!tty.startsWith(prefix))
                continue;
            const QString node = dir_.path() + "/dev/" + tty;
            EXPECT_TRUE(QDir().mkpath(dir_.path() + "/dev"));
            write(node, {});
            EXPECT_TRUE(virelo::registerComPort(firstCom + tty.mid(6).toInt(), node.toStdString()));
        }
        const QString root = dir_.path() + "/sys";
        const QString usb = QString("%1/devices/usb%2/%2-%3").arg(root).arg(bus).arg(address);
        QString port = QString("%1/%2-%3:1.0/%4").arg(usb).arg(bus).arg(address).arg(tty);
        const QString driverDir = root + "/bus/usb-serial/drivers/" + driver;
        const QString classDir = root + "/class/tty/" + tty;
        for (const QString& d : {port, driverDir, classDir})
            EXPECT_TRUE(QDir().mkpath(d));
        write(usb + "/busnum", QString::number(bus));
        write(usb + "/devnum", QString::number(address));
        setUsbIds(bus, address, virelo::kFtdiVendorId, 0x6001);
        if (latency >= 0)
            write(port + "/latency_timer", QString::number(latency));
        EXPECT_EQ(::symlink(driverDir.toLocal8Bit().constData(), (port + "/driver").toLocal8Bit().constData()), 0);
        EXPECT_EQ(::symlink(port.toLocal8Bit().constData(), (classDir + "/device").toLocal8Bit().constData()), 0);
        return port;
    }

    // The vendor and product ID of the USB device bus/address, as sysfs shows them.
    void setUsbIds(int bus, int address, uint16_t vendor, uint16_t product)
    {
        const QString usb = QString("%1/sys/devices/usb%2/%2-%3").arg(dir_.path()).arg(bus).arg(address);
        write(usb + "/idVendor", QString::asprintf("%04x", vendor));
        write(usb + "/idProduct", QString::asprintf("%04x", product));
    }

    static void write(const QString& file, const QString& text)
    {
        QFile f(file);
        // ASSERT leaves only this function; the caller runs on with the test marked as failed.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.toUtf8() + "\n");
    }

    static QString read(const QString& file)
    {
        QFile f(file);
        // A file that cannot be opened reads as an empty string and does not fail the test.
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).trimmed() : QString();
    }

    QTemporaryDir dir_;
    QByteArray oldPorts_;
};

// A pty pair; the slave side stands in for an adapter's tty.
struct Pty {
    int master = -1;
    int slave = -1;
    std::string path;
    // If no pty can be had, path stays empty, which tests check first.
    Pty()
    {
        char name[256] = {};
        if (::openpty(&master, &slave, name, nullptr, nullptr) == 0)
            path = name;
    }
    ~Pty()
    {
        closeSlave();
        if (master >= 0)
            ::close(master);
    }
    void closeSlave()
    {
        if (slave >= 0)
            ::close(slave);
        // Makes a second call harmless, as the destructor closes the slave again after a test has
        // done so.
        slave = -1;
    }
    // The tty's name in /sys/class/tty: "5" for /dev/pts/5.
    QString ttyName() const { return QString::fromStdString(std::filesystem::path(path).filename().string()); }
};
