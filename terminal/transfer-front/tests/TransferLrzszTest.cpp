// Every protocol of the list both ways through the front end, lrzsz on the far side of a pty.
#include <gtest/gtest.h>

#include <filesystem>

#include "transfer-front/TransferFront.h"
#include "transfer-tool/test/XfLrzszPeer.h"
#include "transfer/test/XfTestSupport.h"
#include "TransferTestPort.h"

namespace brisel::test {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

struct TLrzszCase {
    const char* name;
    TTransferProtocol protocol;
    bool send;
    const char* command; // the file name follows for the peer's sends and XMODEM receives
    bool padded;         // XMODEM: the receiver keeps the last block's padding
    const char* finalText;
};

// The fixture is empty because each case builds its own peer, port and front end inside the test
// body.
class FrontWithLrzsz : public ::testing::TestWithParam<TLrzszCase> {};

TEST_P(FrontWithLrzsz, MovesTheFileWithTheProgressTextsAndCountsTheStart)
{
    const TLrzszCase& c = GetParam();
    TTempDir dir;
    fs::create_directories(dir.path() / "peer");
    const Bytes data = RandomBytes(3000, 11);
    // Both sides use this name, so the peer works in its own subfolder and a received file can't
    // land on its source.
    const std::string name = "fw.bin";
    if (c.send)
        WriteFile(dir / name, data);
    else
        WriteFile(dir.path() / "peer" / name, data);
    std::string command = c.command;
    // rfind at position 0 is a prefix test. XMODEM carries no file name, so rx must be told one,
    // while rb and rz learn it from the sender.
    if (!c.send || std::string(c.command).rfind("rx", 0) == 0)
        command += " " + name;
    TLrzszPeer peer(command, dir / "peer");

    TTransferTestPort port;
    // The port opens the peer's end of the pty, so the peer has to exist first.
    ASSERT_TRUE(port.Open(peer.SlavePath()));
    TRecordingStatus status;
    TAnswerDialogs dialogs;
    TRecordingSound sound;
    // Declared after the port and the recorders it is given, so it is destroyed before them.
    TTransferFront front(port, status, dialogs, sound);
    front.EngineTimeout = 3000;
    front.Protocol = c.protocol;
    QByteArray screen;
    port.OnReceived = [&](const QByteArray& chunk) {
        // Bytes the front end declines would be shown to the user. They are collected here, and
        // the check for an empty screen below proves that no protocol bytes leaked.
        if (!front.RouteReceived(reinterpret_cast<const uint8_t*>(chunk.data()), static_cast<size_t>(chunk.size())))
            screen += chunk;
    };
    // 999 marks a transfer that has not ended; the wait below ends as soon as the signal replaces
    // it.
    int exitCode = 999;
    QObject::connect(&front, &TTransferFront::TransferEnded, [&](int code) { exitCode = code; });

    if (c.send) {
        dialogs.upload = dir / name;
        front.ActionFileTransmitExecute();
        EXPECT_EQ(front.UploadFile, dir / name);
    } else {
        dialogs.download = dir / "chosen.bin";
        front.ActionFileReceiveExecute();
    }
    // Checked before the wait because the counter goes up at the start, whatever the outcome.
    EXPECT_EQ(front.TotalTransmitCounter, 1);
    ASSERT_TRUE(WaitUntil([&] { return exitCode != 999; }, 60000)) << c.name;
    EXPECT_EQ(exitCode, 0) << c.name;
    // The peer must be done as well before the file it wrote is read back.
    EXPECT_TRUE(peer.Wait(15000)) << c.name;
    EXPECT_TRUE(screen.isEmpty()) << c.name << ": " << screen.toStdString();

    Bytes got;
    if (c.send)
        got = ReadFile(dir.path() / "peer" / name);
    else if (c.protocol <= tranpXModemG)
        got = ReadFile(dir / "chosen.bin");
    else
        got = ReadFile(dir / name);
    if (c.padded) {
        // Stops a short file here, so the resize only cuts padding, as from 3072 bytes to 3000,
        // and never fills up missing data.
        ASSERT_GE(got.size(), data.size()) << c.name;
        got.resize(data.size());
    }
    EXPECT_EQ(got, data) << c.name;
    EXPECT_EQ(status.message.toStdString(), c.finalText) << c.name;
    // A "P:" text comes with percent 0, so a full bar is expected only where the size was known.
    if (std::string(c.finalText).rfind("P:", 0) != 0) {
        EXPECT_EQ(status.progress.back(), 100) << c.name;
    }
    // The taskbar took the bar's 0 once the dialog answered and then every position it showed.
    EXPECT_EQ(status.taskbar, status.progress) << c.name;
    EXPECT_EQ(sound.Count(TSound::Information), 1) << c.name;
    EXPECT_EQ(status.fileNameTimer, std::vector<bool>{true}) << c.name;
    for (const auto& entry : fs::directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().string().find(".brisel-receive"), std::string::npos) << c.name;
}

// 3000 bytes fill 24 blocks of 128 or 3 of 1024, both 3072 bytes with padding, hence the "P:"
// texts. A sender knows its file's size and ends at 3000/3000. The last argument names each case
// in the test output.
INSTANTIATE_TEST_SUITE_P(
    Lrzsz, FrontWithLrzsz,
    ::testing::Values(TLrzszCase{"XModemToRx", tranpXModem, true, "rx -c", true, "3000/3000 byte"},
                      TLrzszCase{"XModem1KToRx", tranpXModem1K, true, "rx -c", true, "3000/3000 byte"},
                      TLrzszCase{"YModemToRb", tranpYModem, true, "rb", false, "3000/3000 byte"},
                      TLrzszCase{"ZModemToRz", tranpZModem, true, "rz -y", false, "3000/3000 byte"},
                      TLrzszCase{"XModemFromSx", tranpXModem, false, "sx", true, "P:24/3072 byte"},
                      TLrzszCase{"XModem1KFromSx", tranpXModem1K, false, "sx -k", true, "P:3/3072 byte"},
                      TLrzszCase{"YModemFromSb", tranpYModem, false, "sb", false, "3000/3000 byte"},
                      TLrzszCase{"YModemGFromSb", tranpYModemG, false, "sb -k", false, "3000/3000 byte"},
                      TLrzszCase{"ZModemFromSz", tranpZModem, false, "sz", false, "3000/3000 byte"}),
    [](const auto& row) { return std::string(row.param.name); });

// A receive cut short kept "<name>.part" beside where the file goes: a sender asking to resume
// gets only the rest, and the whole file takes its name. A file of the name that is no part is
// never written to.
TEST(FrontWithLrzszResume, TheNextReceiveResumesOnlyThePartACutShortOneKept)
{
    // The first round leaves a kept part, the second a finished file of the same name; each gets a
    // fresh folder.
    for (bool partKept : {true, false}) {
        TTempDir dir;
        fs::create_directories(dir.path() / "peer");
        const Bytes data = RandomBytes(100000, 12);
        // A true prefix of the data, so a resumed file matches only if the rest is appended at
        // exactly byte 50000.
        const Bytes part(data.begin(), data.begin() + 50000);
        WriteFile(dir.path() / "peer" / "r.bin", data);
        WriteFile(dir / (partKept ? "r.bin.part" : "r.bin"), part);
        TLrzszPeer peer("sz -r r.bin", dir / "peer");

        TTransferTestPort port;
        ASSERT_TRUE(port.Open(peer.SlavePath()));
        TRecordingStatus status;
        TAnswerDialogs dialogs;
        TRecordingSound sound;
        TTransferFront front(port, status, dialogs, sound);
        front.EngineTimeout = 3000;
        front.Protocol = tranpZModem;
        size_t received = 0;
        port.OnReceived = [&](const QByteArray& chunk) {
            // Counts everything off the line, protocol overhead included, whether or not the front
            // end takes it.
            received += static_cast<size_t>(chunk.size());
            front.RouteReceived(reinterpret_cast<const uint8_t*>(chunk.data()), static_cast<size_t>(chunk.size()));
        };
        int exitCode = 999;
        QObject::connect(&front, &TTransferFront::TransferEnded, [&](int code) { exitCode = code; });
        dialogs.download = dir / "chosen.bin";
        front.ActionFileReceiveExecute();
        ASSERT_TRUE(WaitUntil([&] { return exitCode != 999; }, 60000)) << partKept;
        EXPECT_EQ(exitCode, 0) << partKept;
        EXPECT_TRUE(peer.Wait(15000)) << partKept;
        EXPECT_FALSE(fs::exists(dir.path() / "r.bin.part")) << partKept;
        // With r.bin already taken, the whole file arrives under the next free name, r-1.bin.
        EXPECT_EQ(ReadFile(dir / (partKept ? "r.bin" : "r-1.bin")), data) << partKept;
        if (!partKept) {
            EXPECT_EQ(ReadFile(dir / "r.bin"), part);
        }
        // Resumed, only the rest went over the line.
        EXPECT_EQ(received < data.size(), partKept) << received;
    }
}

} // namespace
} // namespace brisel::test
