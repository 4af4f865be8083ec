// The front end on a real pty, the test playing the board: raw sends, the busy rules, the
// counter, cancel, the port closing and a board that stops answering.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <future>

#include "transfer-front/TransferFront.h"
#include "transfer-front/RawData.h"
#include "transfer/XfCrc.h"
#include "transfer/test/XfTestSupport.h"
#include "TransferPtyBoard.h"
#include "TransferTestPort.h"

namespace brisel::test {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

class FrontOnPty : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(port.Open(board.Path()));
        front = std::make_unique<TTransferFront>(port, status, dialogs, sound);
        front->EngineTimeout = 300;
        port.OnReceived = [this](const QByteArray& chunk) {
            if (!front->RouteReceived(reinterpret_cast<const uint8_t*>(chunk.data()), static_cast<size_t>(chunk.size())))
                screen += chunk;
            else
                routed += static_cast<size_t>(chunk.size());
        };
        // As the window does: what the transfer did not use comes back as received.
        QObject::connect(front.get(), &TTransferFront::UnreadReceived, [this](const QByteArray& chunk) {
            ASSERT_FALSE(front->IsTransferring());
            screen += chunk;
        });
        QObject::connect(front.get(), &TTransferFront::TransferEnded, [this](int code) { ended.push_back(code); });
        QObject::connect(front.get(), &TTransferFront::ScriptTransferEnded,
                         [this](bool ok) { scriptEnded.push_back(ok); });
    }
    void TearDown() override
    {
        front.reset();
        port.Close();
    }

    bool WaitEnded(size_t count = 1)
    {
        return WaitUntil([&] { return ended.size() >= count; });
    }
    // The board's read while the window's thread goes on delivering what the board sent.
    Bytes ReadServing(size_t count)
    {
        Bytes got;
        WaitUntil([&] {
            Bytes more = board.Read(count - got.size(), 5);
            got.insert(got.end(), more.begin(), more.end());
            return got.size() >= count;
        },
                  10000);
        return got;
    }

    TTempDir dir;
    TPtyBoard board;
    TTransferTestPort port;
    TRecordingStatus status;
    TAnswerDialogs dialogs;
    TRecordingSound sound;
    std::unique_ptr<TTransferFront> front;
    QByteArray screen;
    size_t routed = 0; // bytes the transfer took
    std::vector<int> ended;
    std::vector<bool> scriptEnded;
};

TEST_F(FrontOnPty, RawSendPutsTheFileAndItsSumOnTheLineAndCountsOnlyForAScript)
{
    Bytes data = RandomBytes(1000, 7);
    WriteFile(dir / "fw.bin", data);
    front->Protocol = tranpRAW;
    front->TotalTransmitCounter = 5;
    // A cancelled dialog: the bar goes to 0, the taskbar is left as it was.
    front->ActionFileTransmitExecute();
    EXPECT_EQ(status.progress, std::vector<int>{0});
    EXPECT_TRUE(status.taskbar.empty());

    dialogs.upload = dir / "fw.bin";

    front->ActionFileTransmitExecute();
    EXPECT_TRUE(front->Executing());
    EXPECT_FALSE(front->TransmitChecked()); // a raw send does not check the command
    EXPECT_EQ(status.message, "1000 byte");
    Bytes line = board.Read(1001);
    ASSERT_EQ(line.size(), 1001u);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), line.begin()));
    EXPECT_EQ(line.back(), RawSum(data));
    board.Write("noise"); // received while the raw send owns the line: not shown
    ASSERT_TRUE(WaitEnded());
    EXPECT_EQ(ended[0], 0);
    EXPECT_FALSE(front->Executing());
    EXPECT_EQ(status.progress.back(), 100);
    // The taskbar took the bar's 0 once the dialog answered, and its 100 at the end.
    EXPECT_EQ(status.taskbar, (std::vector<int>{0, 100}));
    EXPECT_EQ(sound.Count(TSound::Information), 1);
    EXPECT_EQ(front->TotalTransmitCounter, 5);
    EXPECT_TRUE(board.Drain(50).empty());

    // The same file from a script counts, and tells the script.
    front->UploadFile = dir / "fw.bin";
    ASSERT_TRUE(front->StartScriptTransfer(10, tranpRAW));
    EXPECT_EQ(front->TotalTransmitCounter, 6);
    EXPECT_EQ(board.Read(1001).size(), 1001u);
    ASSERT_TRUE(WaitEnded(2));
    EXPECT_EQ(scriptEnded, std::vector<bool>{true});
    EXPECT_EQ(status.fileNameTimer.back(), true);
}

TEST_F(FrontOnPty, RawAcceptsTheLimitAndRefusesOneByteMore)
{
    WriteFile(dir / "limit.bin", Bytes(524288, 0x5A));
    WriteFile(dir / "over.bin", Bytes(524289, 0x5A));
    front->Protocol = tranpRAW;

    dialogs.upload = dir / "over.bin";
    front->ActionFileTransmitExecute();
    EXPECT_EQ(sound.Count(TSound::Error), 1);
    EXPECT_FALSE(front->Executing());
    EXPECT_EQ(port.writes, 0);
    EXPECT_EQ(status.message, "over.bin has 524289 byte, more than the 524288 byte raw data can carry");
    EXPECT_EQ(status.icon, TMessageIcon::Failure);
    front->UploadFile = dir / "over.bin";
    EXPECT_FALSE(front->StartScriptTransfer(10, tranpRAW));
    EXPECT_EQ(sound.Count(TSound::Error), 2);
    EXPECT_EQ(front->TotalTransmitCounter, 0);

    dialogs.upload = dir / "limit.bin";
    auto line = std::async(std::launch::async, [this] { return board.Read(524289, 10000); });
    front->ActionFileTransmitExecute();
    ASSERT_TRUE(WaitEnded());
    Bytes got = line.get();
    ASSERT_EQ(got.size(), 524289u);
    EXPECT_EQ(got.back(), static_cast<uint8_t>((524288u * 0x5A) & 0xFF));
    EXPECT_EQ(status.message, "524288 byte");
}

TEST_F(FrontOnPty, ReceiveWhileATransmitRunsBeepsWithoutADialogAndCancelFreesTheLine)
{
    WriteFile(dir / "up.bin", RandomBytes(3000, 1));
    dialogs.upload = dir / "up.bin";
    dialogs.download = dir / "down.bin";
    front->Protocol = tranpXModem1K;
    front->EngineTimeout = 5000; // the board stays silent; only the cancel ends this

    front->ActionFileTransmitExecute();
    EXPECT_TRUE(front->TransmitChecked());
    EXPECT_TRUE(front->Executing());
    EXPECT_TRUE(front->AnyActive());
    EXPECT_EQ(front->TotalTransmitCounter, 1);

    front->ActionFileReceiveExecute();
    EXPECT_EQ(dialogs.downloadAsked, 0);
    EXPECT_EQ(sound.Count(TSound::Error), 1);
    front->ActionFileTransmitExecute();
    EXPECT_EQ(dialogs.uploadAsked, 1);
    EXPECT_EQ(sound.Count(TSound::Error), 2);

    // Fewer stray bytes than the sender's error limit: it counts each as an error.
    board.Write("stray");
    ASSERT_TRUE(WaitUntil([&] { return routed >= 5; }));
    front->ActionFileTransCancelExecute();
    ASSERT_TRUE(WaitEnded());
    EXPECT_EQ(ended[0], xf::ExitCancelled);
    EXPECT_FALSE(front->TransmitChecked());
    EXPECT_FALSE(front->IsTransferring());
    EXPECT_EQ(status.message, "FAIL! (-3) cancelled");
    ASSERT_FALSE(status.progress.empty());
    EXPECT_EQ(status.progress.back(), 0);
    EXPECT_EQ(front->TotalTransmitCounter, 1); // the failed transfer still counts

    // The line is the screen's again.
    board.Drain(200);
    board.Write("hello");
    ASSERT_TRUE(WaitUntil([&] { return screen.endsWith("hello"); }));
    EXPECT_FALSE(screen.contains("stray"));
}

// XMODEM-CRC block as a sender puts it on the line.
Bytes CrcBlock(uint8_t number, const Bytes& data)
{
    Bytes block{xy::SOH, number, static_cast<uint8_t>(~number)};
    uint16_t crc = 0;
    for (uint8_t b : data) {
        block.push_back(b);
        crc = UpdateCrc16(crc, b);
    }
    block.push_back(static_cast<uint8_t>(crc >> 8));
    block.push_back(static_cast<uint8_t>(crc));
    return block;
}

// A boot loader reports at once: its words arrive with the last reply of the upload, and the
// engine has read them ahead. They belong to the screen.
TEST_F(FrontOnPty, TheBoardsWordsRightAfterAnUploadReachTheScreen)
{
    const Bytes data = RandomBytes(1000, 6);
    WriteFile(dir / "up.bin", data);
    dialogs.upload = dir / "up.bin";
    front->Protocol = tranpXModem1K;
    front->ActionFileTransmitExecute();
    board.Write(Bytes{'C'});
    Bytes padded = data;
    padded.resize(1024, 0);
    Bytes block = CrcBlock(1, padded);
    block[0] = xy::STX; // a 1024-byte block
    ASSERT_EQ(ReadServing(3 + 1024 + 2), block);
    board.Write(Bytes{xy::ACK});
    ASSERT_EQ(ReadServing(1), Bytes{xy::EOT});
    board.Write("\x06\r\nOK 1024 12345678\r\nBOOT> ");
    ASSERT_TRUE(WaitEnded());
    EXPECT_EQ(ended[0], 0);
    ASSERT_TRUE(WaitUntil([&] { return screen.endsWith("BOOT> "); })) << screen.toStdString();
    EXPECT_EQ(screen, "\r\nOK 1024 12345678\r\nBOOT> ");
    // What comes afterwards takes the usual road.
    board.Write("go\r\n");
    ASSERT_TRUE(WaitUntil([&] { return screen.endsWith("go\r\n"); })) << screen.toStdString();
}

TEST_F(FrontOnPty, ABoardThatStopsAnsweringMidFileLeavesNoHalfFileUnderTheChosenName)
{
    dialogs.download = dir / "image.bin";
    front->Protocol = tranpXModem1K; // asks with 'C' for CRC blocks
    front->ActionFileReceiveExecute();
    EXPECT_TRUE(front->ReceiveChecked());
    ASSERT_EQ(board.Read(1), Bytes{'C'});
    Bytes first(128, 0x33);
    board.Write(CrcBlock(1, first));
    ASSERT_EQ(ReadServing(1), Bytes{xy::ACK});
    // ... and nothing more comes.
    ASSERT_TRUE(WaitEnded());
    EXPECT_NE(ended[0], 0);
    EXPECT_FALSE(fs::exists(dir / "image.bin"));
    EXPECT_EQ(ReadFile(dir / "image.bin.part"), first);
    EXPECT_TRUE(status.message.startsWith("FAIL! ("));
    EXPECT_EQ(status.icon, TMessageIcon::Failure);
    EXPECT_GE(sound.Count(TSound::Error), 1);
    EXPECT_NE(std::find(status.messages.begin(), status.messages.end(), "P:1/128 byte"), status.messages.end());
    EXPECT_EQ(front->TotalTransmitCounter, 1);
}

// A YMODEM file that ends short of the size its header announced is cut short too, though the
// board ended it properly: no file under its name, the part that came kept beside it.
TEST_F(FrontOnPty, AFileEndingShortOfItsAnnouncedSizeIsKeptAsAPart)
{
    dialogs.download = dir / "chosen.bin";
    front->Protocol = tranpYModem;
    front->ActionFileReceiveExecute();
    ASSERT_EQ(board.Read(1), Bytes{'C'});
    Bytes header(128, 0);
    const std::string info = std::string("image.bin") + '\0' + "1000";
    std::copy(info.begin(), info.end(), header.begin());
    board.Write(CrcBlock(0, header));
    ASSERT_EQ(ReadServing(2), (Bytes{xy::ACK, 'C'}));
    Bytes first(128, 0x44);
    board.Write(CrcBlock(1, first));
    ASSERT_EQ(ReadServing(1), Bytes{xy::ACK});
    board.Write(Bytes{xy::EOT});
    ASSERT_EQ(ReadServing(1), Bytes{xy::NAK});
    board.Write(Bytes{xy::EOT});
    ASSERT_TRUE(WaitEnded());
    EXPECT_EQ(ended[0], xf::ExitSizeMismatch);
    EXPECT_FALSE(fs::exists(dir / "image.bin"));
    EXPECT_EQ(ReadFile(dir / "image.bin.part"), first);
    EXPECT_TRUE(status.message.startsWith("FAIL! ("));
    EXPECT_EQ(status.icon, TMessageIcon::Failure);
}

// The sending side of the same fault: the board takes one block and goes quiet. The sender
// gives up at the error limit, tells the board, says so, and the line is the screen's again.
TEST_F(FrontOnPty, ABoardThatStopsAnsweringMidUploadEndsItAtTheErrorLimit)
{
    WriteFile(dir / "up.bin", RandomBytes(3000, 7));
    dialogs.upload = dir / "up.bin";
    front->Protocol = tranpXModem1K;
    front->EngineTimeout = 50;
    front->ActionFileTransmitExecute();
    board.Write(Bytes{'C'});
    ASSERT_EQ(ReadServing(3 + 1024 + 2).size(), 3u + 1024 + 2);
    board.Write(Bytes{xy::ACK});
    ASSERT_TRUE(WaitEnded());
    EXPECT_EQ(ended[0], xf::ExitTooManyErrors);
    // Each error counted on the way, then what ended it.
    EXPECT_NE(std::find(status.messages.begin(), status.messages.end(), "FAIL! (9)"), status.messages.end());
    EXPECT_EQ(status.message, "FAIL! (-9) too many errors");
    EXPECT_EQ(status.icon, TMessageIcon::Failure);
    EXPECT_EQ(sound.Count(TSound::Information), 0);
    const Bytes tail = board.Drain(300);
    ASSERT_GE(tail.size(), 2u);
    EXPECT_EQ(Bytes(tail.end() - 2, tail.end()), (Bytes{xy::CAN, xy::CAN}));
    board.Write("hello");
    ASSERT_TRUE(WaitUntil([&] { return screen.endsWith("hello"); }));
}

TEST_F(FrontOnPty, ThePortClosingUnderAReceiveEndsItAsAFailure)
{
    dialogs.download = dir / "batch.bin";
    front->Protocol = tranpYModem;
    front->EngineTimeout = 5000;
    front->ActionFileReceiveExecute();
    ASSERT_EQ(board.Read(1), Bytes{'C'});
    port.Close();
    front->PortClosed();
    EXPECT_FALSE(front->Executing());
    ASSERT_TRUE(WaitEnded());
    EXPECT_NE(ended[0], 0);
    EXPECT_TRUE(status.message.startsWith("FAIL! ("));
    EXPECT_FALSE(front->IsTransferring());
    for (const auto& entry : fs::directory_iterator(dir.path()))
        ADD_FAILURE() << "left behind: " << entry.path();
}

TEST_F(FrontOnPty, CounterDialogAndCaption)
{
    front->TotalTransmitCounter = 12;
    EXPECT_EQ(front->TransmitCountCaption("Total count"), "Total count[12 times]");
    front->ActionTransmitCountExecute(); // no language file: the built-in text
    EXPECT_EQ(dialogs.counterText, "Total transmit count is 12.\nDo you return value to 0?");
    EXPECT_EQ(front->TotalTransmitCounter, 12);
    dialogs.counterOk = true;
    front->TransCountMessage = "Count %d\\nreset?";
    front->ActionTransmitCountExecute();
    EXPECT_EQ(dialogs.counterText, "Count 12\nreset?");
    EXPECT_EQ(front->TotalTransmitCounter, 0);
    EXPECT_EQ(sound.Count(TSound::Information), 2);
}

TEST_F(FrontOnPty, BlinkAlternatesTenTicksEndingNormalAndStopsWhenNotConnected)
{
    front->StartBlink();
    for (int i = 0; i < 12; ++i)
        front->BlinkTimerTimer(); // ticks past the tenth change nothing more than it did
    ASSERT_GE(status.greys.size(), 10u);
    std::vector<bool> ten(status.greys.begin(), status.greys.begin() + 10);
    EXPECT_EQ(ten, (std::vector<bool>{true, false, true, false, true, false, true, false, true, false}));
    EXPECT_EQ(status.icon, TMessageIcon::UploadFile);

    status.greys.clear();
    front->StartBlink();
    front->BlinkTimerTimer();
    front->EndBlink(); // a script starts
    front->BlinkTimerTimer();
    EXPECT_EQ(status.greys, (std::vector<bool>{true, false}));

    status.greys.clear();
    port.Close();
    front->StartBlink();
    front->BlinkTimerTimer();
    EXPECT_EQ(status.greys, std::vector<bool>{false});
    EXPECT_EQ(front->Blinkcount(), 0);
}

} // namespace
} // namespace brisel::test
