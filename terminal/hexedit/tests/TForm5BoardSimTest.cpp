// Packets composed in the hex editor reach the simulated board byte for byte.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "pty/SimProcess.h"
#include "hexedit/TForm5.h"
#include "hexedit/THexEdit.h"
#include "serial/PortMap.h"
#include "serial/SerialPort.h"
#include "testing/QtEnvironment.h"

namespace brisel {
namespace {

namespace fs = std::filesystem;

// Registered while globals are initialized, before the tests run. The variable exists for that
// side effect, and googletest owns the object.
[[maybe_unused]] testing::Environment* const qtEnvironment =
    testing::AddGlobalTestEnvironment(new virelo::QtEnvironment("brisel_hexedit_board_test"));

class TForm5BoardSim : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name into this array, so it cannot be a string constant.
        char pattern[] = "/tmp/hexedit-board-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        // Set before the board starts and before the port name is resolved, so that both run with
        // this directory in the environment.
        setenv("VIRELO_PORTS_DIR", dir.c_str(), 1);
        ASSERT_TRUE(board.start(BOARD_SIM_PATH, {}));
        const std::string first = board.line();
        ASSERT_EQ(first.rfind("COM", 0), 0u) << first;
        ASSERT_TRUE(board.ready());
        virelo::LineSettings settings;
        settings.baudRate = 115200;
        // The port name is the part of the board's first line before the first blank.
        ASSERT_TRUE(port.open(virelo::resolvePortName(first.substr(0, first.find(' '))), settings)) << port.lastError();
        // Consumes the greeting, so that the first answer read by a test starts with its own
        // command.
        ASSERT_EQ(readUntil("> "), "Virelo board simulator\r\n> ");
    }
    void TearDown() override
    {
        port.close();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    // Collects pieces until the text ends as asked. When a read brings nothing it returns what
    // came so far, and the caller's comparison then shows the partial answer.
    std::string readUntil(const std::string& end)
    {
        std::string text;
        char buffer[4096];
        while (!text.ends_with(end)) {
            const long n = port.read(buffer, sizeof buffer, 20000);
            if (n <= 0)
                break;
            text.append(buffer, size_t(n));
        }
        return text;
    }

    fs::path dir;
    virelo::sim::SimProcess board;
    virelo::SerialPort port;
};

// Composes two packets in two tabs and sends first, second, first. The third answer must equal the
// first, which shows that switching tabs and sending leave a tab's text intact.
TEST_F(TForm5BoardSim, TwoTabsSentAlternatelyRunTheirCommandsOnTheBoard)
{
    TForm5 form;
    int beeps = 0;
    // The hooks for the hex view stay unset, so the bytes go straight to the write hook.
    form.SetSendHooks({.portOpen = [this] { return port.isOpen(); },
                       .write = [this](const QByteArray& b) { port.write(b.constData(), size_t(b.size())); },
                       .errorBeep = [&beeps] { ++beeps; }});
    // Tab 1: "binary 4" CR, typed without blanks; tab 2: "what" LF as a C array.
    QTest::keyClicks(form.HexEd(), "62696E6172792034 0d");
    form.TC1()->setCurrentIndex(1);
    QTest::keyClicks(form.HexEd(), "0x77, 0x68, 0x61, 0x74, 0x0A");

    static constexpr char kBinary4[] = "binary 4\r\n\x00\x01\x02\x03\r\n> ";
    // The answer contains a zero byte, which would end a plain C string early; the length is
    // therefore given, less the literal's closing zero.
    const std::string binary4(kBinary4, sizeof kBinary4 - 1);
    form.TC1()->setCurrentIndex(0);
    QTest::mouseClick(form.Button1(), Qt::LeftButton);
    EXPECT_EQ(readUntil("\r\n> "), binary4);
    form.TC1()->setCurrentIndex(1);
    QTest::mouseClick(form.Button1(), Qt::LeftButton);
    EXPECT_EQ(readUntil("\r\n> "), "what\r\n?\r\n> ");
    form.TC1()->setCurrentIndex(0);
    QTest::mouseClick(form.Button1(), Qt::LeftButton);
    EXPECT_EQ(readUntil("\r\n> "), binary4);
    EXPECT_EQ(beeps, 0);
}

} // namespace
} // namespace brisel
