// The shipped download script against board-sim's boot loader, once per protocol: the board is
// reset while the reset-wait window sends the boot character, takes the upload and goes back to
// its monitor.
#include <gtest/gtest.h>

#include <QFile>
#include <QThread>

#include <cstdlib>
#include <filesystem>

#include "pty/SimProcess.h"
#include "ScriptTestSupport.h"
#include "serial/PortMap.h"

namespace brisel::test {
namespace {

namespace fs = std::filesystem;

struct TBootCase {
    const char* name;
    const char* load;     // board-sim's name
    const char* protocol; // the script's name
    const char* delay;    // TRANS's: raw ends when the board has seen a second of silence
};

class BootLoader : public ::testing::TestWithParam<TBootCase> {
protected:
    void SetUp() override
    {
        setenv("VIRELO_PORTS_DIR", ports.path().c_str(), 1);
        ASSERT_TRUE(board.start(BOARD_SIM_PATH, {}));
        const std::string first = board.line();
        ASSERT_EQ(first.rfind("COM", 0), 0u) << first;
        com = first.substr(0, first.find(' '));
        ASSERT_TRUE(board.ready());
    }
    // The sample script with another protocol.
    static QByteArray Script(const TBootCase& c)
    {
        QFile file(QStringLiteral(SAMPLE_SCRIPT));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        QByteArray text = file.readAll();
        text.replace("load z", QByteArray("load ") + c.load);
        text.replace("TRANS 1000 ZMODEM", QByteArray("TRANS ") + c.delay + " " + c.protocol);
        return text;
    }
    void Control(const std::string& line)
    {
        std::fputs((line + "\n").c_str(), board.in);
        std::fflush(board.in);
        EXPECT_EQ(board.line(), "ok\n") << line;
    }

    TTempDir ports;
    virelo::sim::SimProcess board;
    std::string com;
};

TEST_P(BootLoader, TheSampleScriptLoadsTheUploadFileAndTheBoardComesBack)
{
    const TBootCase& c = GetParam();
    TScriptRig rig(virelo::resolvePortName(com), &QtScriptClock());
    WriteFile(rig.uploadFile, RandomBytes(40000, 21));
    rig.Start(Script(c));
    ASSERT_TRUE(rig.Running());
    // The user resets the board while the window asks for it.
    ASSERT_TRUE(rig.Serve([&] { return rig.engine->Form4().Visible(); })) << rig.status.message.toStdString();
    Control("boot");
    ASSERT_TRUE(rig.Serve([&] { return !rig.Running(); }, 120000)) << rig.status.message.toStdString();
    EXPECT_EQ(rig.status.message, "Script execution success") << c.name << "\n"
                                                              << rig.screen.toStdString();
    EXPECT_EQ(rig.front->TotalTransmitCounter, 1);
    // The script waited for the board's report, which came right after the upload.
    EXPECT_TRUE(rig.screen.contains("\r\nOK ")) << rig.screen.toStdString();
    // Nor did the sender count an error while it waited for the board to start.
    for (const QString& message : rig.status.messages)
        EXPECT_FALSE(message.startsWith("FAIL!")) << c.name << ": " << message.toStdString();
    EXPECT_TRUE(rig.screen.endsWith("Virelo board simulator\r\n> ")) << rig.screen.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Protocols, BootLoader,
    ::testing::Values(TBootCase{"ZModem", "z", "ZMODEM", "500"}, TBootCase{"XModem", "x", "XMODEM", "500"},
                      TBootCase{"XModem1K", "x1k", "XMODEM1K", "500"}, TBootCase{"XModemG", "xg", "XMODEMG", "500"},
                      TBootCase{"YModem", "y", "YMODEM", "500"}, TBootCase{"YModemG", "yg", "YMODEMG", "500"},
                      TBootCase{"Raw", "raw", "RAW", "1500"}),
    [](const auto& row) { return std::string(row.param.name); });

// The raw upload's report comes a second after the data, when the board has seen silence: a
// wait line catches it and so proves what the board received.
TEST_F(BootLoader, ARawUploadIsReportedWithItsSizeAndCrc)
{
    TScriptRig rig(virelo::resolvePortName(com), &QtScriptClock());
    const std::vector<uint8_t> data = RandomBytes(3000, 5);
    WriteFile(rig.uploadFile, data);
    uint32_t crc = 0xFFFFFFFF;
    for (uint8_t b : data) {
        crc ^= b;
        for (int i = 0; i < 8; ++i)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    char report[32];
    std::snprintf(report, sizeof report, "OK 3000 %08x", ~crc);
    rig.Start(QByteArray("BOOTCHAR 10000 \"*\"\nWAITFOR 0 \"BOOT>\"\nSEND 100 \"load raw\\r\"\nTRANS 2000 RAW\n"
                         "WAITFOR 0 \"")
              + report + "\"\nSEND 100 \"go\\r\"\nWAITFOR 0 \"> \"");
    ASSERT_TRUE(rig.Serve([&] { return rig.engine->Form4().Visible(); }));
    Control("boot");
    ASSERT_TRUE(rig.Serve([&] { return !rig.Running(); }, 60000));
    EXPECT_EQ(rig.status.message, "Script execution success") << rig.screen.toStdString();
    EXPECT_TRUE(rig.screen.contains(report)) << rig.screen.toStdString();
}

} // namespace
} // namespace brisel::test

namespace brisel::test {
namespace {

// From the window's menu: an upload cancelled in the middle of the file leaves the board's
// answers on the screen and the line ready for the next command.
TEST_F(BootLoader, AnUploadCancelledMidFileLeavesTheLineUsable)
{
    TScriptRig rig(virelo::resolvePortName(com), &QtScriptClock());
    Control("boot");
    const std::string star = "*";
    rig.port.Write(reinterpret_cast<const uint8_t*>(star.data()), 1);
    ASSERT_TRUE(rig.Serve([&] { return rig.screen.contains("BOOT> "); }));
    const std::string load = "load z\r";
    rig.port.Write(reinterpret_cast<const uint8_t*>(load.data()), load.size());
    ASSERT_TRUE(rig.Serve([&] { return rig.screen.contains("load z"); }));

    WriteFile(rig.uploadFile, RandomBytes(16 * 1024 * 1024, 8));
    rig.dialogs.upload = rig.uploadFile;
    rig.front->Protocol = tranpZModem;
    int exitCode = 999;
    QObject::connect(rig.front.get(), &TTransferFront::TransferEnded, [&](int code) { exitCode = code; });
    rig.front->ActionFileTransmitExecute();
    ASSERT_TRUE(rig.Serve([&] { return rig.status.message.endsWith(" byte") || exitCode != 999; }, 60000));
    rig.front->ActionFileTransCancelExecute();
    ASSERT_TRUE(rig.Serve([&] { return exitCode != 999; }, 60000));
    EXPECT_EQ(exitCode, xf::ExitCancelled);
    EXPECT_TRUE(rig.status.message.startsWith("FAIL! (")) << rig.status.message.toStdString();

    // The board reports the broken upload in its own time; then it takes commands again.
    rig.screen.clear();
    const std::string enter = "\r";
    ASSERT_TRUE(rig.Serve([&] {
        if (rig.screen.contains("BOOT> "))
            return true;
        rig.port.Write(reinterpret_cast<const uint8_t*>(enter.data()), 1);
        QThread::msleep(200);
        return false;
    },
                          60000))
        << rig.screen.toStdString();
    rig.screen.clear();
    const std::string go = "go\r";
    rig.port.Write(reinterpret_cast<const uint8_t*>(go.data()), go.size());
    EXPECT_TRUE(rig.Serve([&] { return rig.screen.contains("Virelo board simulator\r\n> "); }))
        << rig.screen.toStdString();
}

} // namespace
} // namespace brisel::test
