// The receive and transmit paths byte by byte, on a pty registered as a COM port, and the hex
// view's cells.
#include "TestSupport.h"

#include <QClipboard>
#include <QGuiApplication>
#include <algorithm>
#include <atomic>
#include <fcntl.h>
#include <mutex>
#include <thread>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include "app/HexModel.h"
#include "app/SerialComm.h"
#include "serial/PortMap.h"

namespace brisel::test {

namespace {

// A pty pair whose device side is COM<n> in the ports folder; the test is the far end.
struct Line {
    int master = -1;
    int com = 0;
    explicit Line(int number)
        : com(number)
    {
        int slave = -1;
        char name[256] = {};
        EXPECT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
        termios t{};
        tcgetattr(slave, &t);
        cfmakeraw(&t);
        tcsetattr(slave, TCSANOW, &t);
        ::close(slave);
        fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
        EXPECT_TRUE(virelo::registerComPort(number, name));
    }
    ~Line() { ::close(master); }
    // What the terminal has sent so far.
    QByteArray Sent()
    {
        QByteArray all;
        char buffer[4096];
        for (;;) {
            ssize_t n = ::read(master, buffer, sizeof buffer);
            if (n <= 0)
                break;
            all.append(buffer, n);
        }
        return all;
    }
    void Receive(const QByteArray& bytes) { ASSERT_EQ(::write(master, bytes.constData(), bytes.size()), bytes.size()); }
};

} // namespace

// Runs its tests with a form already connected to COM240, whose far end is held by line. The order
// matters at both ends: the pty must be registered before the form connects, and afterwards the
// form goes first, so that it never sees its line hang up.
class PathsTest : public TerminalTest {
protected:
    void SetUp() override
    {
        TerminalTest::SetUp();
        line = std::make_unique<Line>(240);
        Start({"-CCOM240"});
        form->ActionConnectExecute();
        ASSERT_TRUE(form->Comm1().Connected()) << form->Comm1().LastError().toStdString();
    }
    void TearDown() override
    {
        form.reset();
        line.reset();
        TerminalTest::TearDown();
    }
    // Throws away what was sent earlier, runs the action and gathers bytes until the expected
    // number is there or the wait runs out. The result is returned as it stands, so missing bytes
    // show up as a mismatch in the caller.
    QByteArray SentAfter(const std::function<void()>& action, qsizetype expected)
    {
        line->Sent();
        action();
        QByteArray sent;
        WaitUntil([&] {
            sent += line->Sent();
            return sent.size() >= expected;
        });
        return sent;
    }
    std::unique_ptr<Line> line;
};

TEST_F(PathsTest, KeysAndPasteSendTheseBytes)
{
    struct Case {
        const char* name;
        std::function<void()> action;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"cursor up", [&] { form->MJWcrt1KeyDown(Qt::Key_Up); }, "\x1b[A"},
        {"cursor down", [&] { form->MJWcrt1KeyDown(Qt::Key_Down); }, "\x1b[B"},
        {"cursor right", [&] { form->MJWcrt1KeyDown(Qt::Key_Right); }, "\x1b[C"},
        {"cursor left", [&] { form->MJWcrt1KeyDown(Qt::Key_Left); }, "\x1b[D"},
        {"Delete", [&] { form->MJWcrt1KeyDown(Qt::Key_Delete); form->MJWcrt1KeyPress(QString(QChar(127))); }, "\x7f"},
        {"Enter", [&] { form->MJWcrt1KeyPress("\r"); }, "\r"},
        {"Ctrl+C", [&] { form->MJWcrt1KeyPress(QString(QChar(3))); }, "\x03"},
        {"a non-ASCII letter, all its bytes", [&] { form->MJWcrt1KeyPress(QStringLiteral("é")); }, QStringLiteral("é").toLocal8Bit()},
        {"paste with CR LF", [&] {
             QGuiApplication::clipboard()->setText("ab\r\n");
             form->ActionPasteExecute();
         },
         "ab\r\n"},
        {"hex view key, low 8 bits", [&] { form->HexDKeyPress(QString(QChar(0x41))); }, "A"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SentAfter(c.action, c.bytes.size()), c.bytes) << c.name;
}

TEST_F(PathsTest, LocalEchoShowsTypedTextOnlyWhenOn)
{
    // The far end is the test itself and echoes nothing, so a typed letter can reach the screen
    // only by local echo.
    form->MJWcrt1KeyPress("q");
    Spin(50);
    EXPECT_FALSE(ScreenText().contains('q'));
    form->ActionEchoBackExecute();
    ASSERT_TRUE(form->ActionEchoBack->isChecked());
    form->MJWcrt1KeyPress("z");
    // No wait here: the local echo has to be on the screen when the key handler returns.
    EXPECT_TRUE(ScreenText().contains('z'));
}

TEST_F(PathsTest, ReceivedBytesInBinaryModeAndTypedBytes)
{
    form->ActionBinaryModeExecute();
    line->Receive(QByteArray("A\r\n"));
    ASSERT_TRUE(WaitUntil([&] { return form->HexModel().Position() == 3; }));
    THexModel& hex = form->HexModel();
    EXPECT_EQ(hex.Cell(0, 0), "41");
    EXPECT_EQ(hex.Cell(1, 0), "0D");
    EXPECT_EQ(hex.Cell(2, 0), "0A");
    EXPECT_EQ(hex.Cell(16, 0), "A..");
    EXPECT_EQ(THexModel::CellColor(0, hex.Cell(0, 0)), QColor(192, 192, 192));
    EXPECT_EQ(THexModel::CellColor(16, hex.Cell(16, 0)), QColor(0, 255, 0));
    // Typing in binary mode: a yellow "41 " cell and one byte on the line.
    EXPECT_EQ(SentAfter([&] { form->HexDKeyPress("A"); }, 1), "A");
    EXPECT_EQ(hex.Cell(3, 0), "41 ");
    EXPECT_EQ(THexModel::CellColor(3, hex.Cell(3, 0)), QColor(255, 255, 0));
    // The screen got none of it.
    EXPECT_FALSE(ScreenText().contains('A'));
}

// A transfer's sink switched on and off while the line streams: every byte arrives once, in
// order, either at the receive handler or at the sink; while the sink is on, the handler gets at
// most the one chunk that was already waiting for it. The sink takes small bites, so the reader
// holds a rest whenever the sink is switched off.
TEST(TransferSink, BytesArrivingWhileItSwitchesAreNeitherLostNorReorderedNorHandledTwice)
{
    int master = -1, slave = -1;
    char name[256] = {};
    ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    termios t{};
    tcgetattr(slave, &t);
    cfmakeraw(&t);
    tcsetattr(slave, TCSANOW, &t);

    TSerialComm comm;
    virelo::LineSettings settings;
    settings.baudRate = 115200;
    ASSERT_TRUE(comm.Open(QString::fromLatin1(name), settings, false)) << comm.LastError().toStdString();
    ::close(slave);

    std::mutex mutex;
    QByteArray arrived;
    size_t sinkBytes = 0;
    int handlerChunks = 0;
    comm.OnRxBuf = [&](const char* data, qsizetype size) {
        std::lock_guard lock(mutex);
        arrived.append(data, size);
        ++handlerChunks;
    };
    auto sink = [&](const uint8_t* data, size_t size) {
        std::lock_guard lock(mutex);
        const size_t taken = std::min<size_t>(size, 700);
        arrived.append(reinterpret_cast<const char*>(data), static_cast<qsizetype>(taken));
        sinkBytes += taken;
        return taken;
    };
    auto locked = [&](auto read) {
        std::lock_guard lock(mutex);
        return read();
    };

    // A sequence without short repeats, so that a lost, doubled or moved piece shows.
    std::atomic<bool> stop = false;
    std::atomic<bool> written = false;
    QByteArray sent;
    std::thread writer([&] {
        uint32_t state = 12345;
        char piece[1500];
        while (!stop) {
            for (char& c : piece) {
                state = state * 1664525u + 1013904223u;
                c = static_cast<char>(state >> 24);
            }
            const ssize_t n = ::write(master, piece, sizeof piece);
            if (n <= 0)
                break;
            sent.append(piece, n);
        }
        written = true;
    });

    for (int round = 0; round < 20; ++round) {
        const size_t sinkBefore = locked([&] { return sinkBytes; });
        const int chunksBefore = locked([&] { return handlerChunks; });
        comm.SetTransferSink(sink);
        ASSERT_TRUE(WaitUntil([&] { return locked([&] { return sinkBytes > sinkBefore; }); })) << round;
        EXPECT_LE(locked([&] { return handlerChunks; }) - chunksBefore, 1) << round;
        comm.SetTransferSink({});
        const int chunksAfter = locked([&] { return handlerChunks; });
        ASSERT_TRUE(WaitUntil([&] { return locked([&] { return handlerChunks > chunksAfter; }); })) << round;
    }
    stop = true;
    ASSERT_TRUE(WaitUntil([&] { return written.load(); }));
    writer.join();
    ASSERT_TRUE(WaitUntil([&] { return locked([&] { return arrived.size() >= sent.size(); }); }));
    Spin(50);
    EXPECT_EQ(arrived.size(), sent.size());
    EXPECT_TRUE(arrived == sent);
    comm.Close();
    ::close(master);
}

TEST(HexModel, RowsWrapAndStartOverPastTheLimit)
{
    THexModel hex;
    hex.MaxColCount = 100;
    QByteArray bytes(16, 'x');
    hex.PutStr(true, bytes.constData(), bytes.size());
    EXPECT_EQ(hex.rowCount(), 1);
    hex.PutCh(true, 0x80);
    EXPECT_EQ(hex.rowCount(), 2);
    EXPECT_EQ(hex.Cell(0, 1), "80");
    EXPECT_EQ(hex.Cell(16, 1), ".");
    hex.PutCh(true, 0xE9);
    EXPECT_EQ(hex.Cell(16, 1), QStringLiteral(".\u00e9")); // Latin-1, never broken UTF-8
    EXPECT_EQ(hex.Cell(16, 0), QString(16, 'x'));

    QByteArray fill(100 * 16 - 18, 'y');
    hex.PutStr(true, fill.constData(), fill.size());
    EXPECT_EQ(hex.rowCount(), 100);
    EXPECT_EQ(hex.Position(), 1600);
    hex.PutCh(true, 0x42); // would need row 101
    EXPECT_EQ(hex.rowCount(), 1);
    EXPECT_EQ(hex.Cell(0, 0), "42");
    hex.PutCh(true, 0x43); // goes after it, not over it
    EXPECT_EQ(hex.Cell(1, 0), "43");
    EXPECT_EQ(hex.Cell(16, 0), "BC");
}

TEST(HexModel, CopyTrimsEveryCellButTheLastOfARowAndEndsRowsWithCrLf)
{
    THexModel hex;
    // The length is given because the row starts with zero bytes, at which a plain C string would
    // end.
    QByteArray row0("\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x41\x42\x43", 16);
    hex.PutStr(true, row0.constData(), row0.size());
    hex.PutStr(false, "DEF", 3);
    EXPECT_EQ(hex.CopyText(13, 0, 15, 0), "41\t42\t43\r\n");
    // Typed cells are three characters, "44 " to "46 ": the first two lose their space before the
    // tab and the last keeps its own.
    EXPECT_EQ(hex.CopyText(0, 1, 2, 1), "44\t45\t46 \r\n");
}

} // namespace brisel::test
