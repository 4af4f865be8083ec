// TRANS lines: the transfer front end on the script's behalf, lrzsz or the test as the board.
#include <gtest/gtest.h>

#include <filesystem>
#include <future>

#include "transfer-front/RawData.h"
#include "ScriptTestSupport.h"
#include "transfer-tool/test/XfLrzszPeer.h"

namespace brisel::test {
namespace {

namespace fs = std::filesystem;

// One row of the TRANS test: script holds a TRANS line and one line after it, and peer is the
// receiving program to run at the other end.
struct TTransCase {
    const char* name;
    const char* peer; // empty: a silent board
    const char* script;
};

class ScriptTrans : public ::testing::TestWithParam<TTransCase> {};

TEST_P(ScriptTrans, TheNextLineRunsTheTransDelayAfterTheTransferEndedWhateverItsOutcome)
{
    const TTransCase& c = GetParam();
    TTempDir peerDir;
    // Peer and board are declared before the rig, so whichever is used outlives the engine that
    // has its pty open.
    std::unique_ptr<TLrzszPeer> peer;
    std::unique_ptr<TPtyBoard> board;
    std::string path;
    if (*c.peer) {
        peer = std::make_unique<TLrzszPeer>(c.peer, peerDir.path().string());
        path = peer->SlavePath();
    } else {
        board = std::make_unique<TPtyBoard>();
        path = board->Path();
    }
    TScriptRig rig(path);
    // The silent board never answers, so a short time-out lets that transfer give up soon.
    rig.front->EngineTimeout = *c.peer ? 3000 : 100;
    int ended = 0;
    QObject::connect(rig.front.get(), &TTransferFront::TransferEnded, [&](int) { ++ended; });
    rig.Start(c.script);
    rig.Advance(10);
    EXPECT_EQ(rig.engine->SCR_Transmitting(), TScriptTransfer::Running) << c.name;
    EXPECT_EQ(rig.clock.NextDue(), -1) << c.name; // no tick while the transfer runs
    EXPECT_EQ(rig.front->TotalTransmitCounter, 1) << c.name;
    // Serve does not move the script's clock, so the 200 ms below count from the end of the
    // transfer, however long it took.
    ASSERT_TRUE(rig.Serve([&] { return ended == 1; }, 60000)) << c.name;
    EXPECT_EQ(rig.engine->SCR_Transmitting(), TScriptTransfer::Ended) << c.name;
    // The outcome differs between the rows but the script's course does not: a failed transfer
    // still lets the next line run.
    EXPECT_EQ(rig.engine->SCR_TransmitOK(), *c.peer != 0) << c.name;
    EXPECT_EQ(rig.clock.NextDue(), 200) << c.name;
    rig.Advance(199);
    EXPECT_EQ(rig.engine->SCR_lcnt(), 1u) << c.name;
    rig.Advance(1);
    EXPECT_EQ(rig.engine->SCR_lcnt(), 2u) << c.name;
    EXPECT_EQ(rig.RunToEnd(), 1) << c.name;
    EXPECT_EQ(rig.status.message, "Script execution success") << c.name;
    if (peer) {
        // The peer has to be finished before its file is compared, as it may still be writing.
        EXPECT_TRUE(peer->Wait(15000));
        EXPECT_EQ(ReadFile(peerDir / "upload.bin"), ReadFile(rig.uploadFile)) << c.name;
    }
}

// The name of a row becomes part of the test's name, so it has to be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Lines, ScriptTrans,
    ::testing::Values(TTransCase{"YModemToRb", "rb", "TRANS 200 YMODEM\nSLEEP 100"},
                      TTransCase{"LowerCaseZModemToRz", "rz -y", "trans 200 zmodem\nsleep 100"},
                      TTransCase{"YModemToASilentBoard", "", "TRANS 200 YMODEM\nSLEEP 100"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(ScriptRaw, RawCountsGoesOnAfterTheDataLeftAndTooLargeFailsWithTwoBeeps)
{
    TPtyBoard board;
    TScriptRig rig(board.Path());
    rig.Start("TRANS 100 RAW\nSLEEP 10");
    rig.Advance(10);
    EXPECT_EQ(rig.front->TotalTransmitCounter, 1);
    std::vector<uint8_t> line = board.Read(2001);
    ASSERT_EQ(line.size(), 2001u);
    // The byte after the file's data is the sum over that data.
    EXPECT_EQ(line.back(), RawSum(ReadFile(rig.uploadFile)));
    ASSERT_TRUE(rig.Serve([&] { return rig.engine->SCR_Transmitting() == TScriptTransfer::Ended; }));
    EXPECT_EQ(rig.clock.NextDue(), 100);
    EXPECT_EQ(rig.RunToEnd(), 2);
    EXPECT_EQ(rig.status.message, "Script execution success");

    rig.sound.sounds.clear();
    WriteFile(rig.uploadFile, std::vector<uint8_t>(kRawDataMax + 1, 1));
    rig.Start("NOP\nTRANS 100 RAW");
    EXPECT_GE(rig.RunToEnd(), 0);
    EXPECT_EQ(rig.status.message, "Script execution fails(2)!!!");
    // One sound is for the refused transfer and one for the failed script.
    EXPECT_EQ(rig.sound.Count(TSound::Error), 2);
    // Still 1 from the first script, as a refused transfer is not counted.
    EXPECT_EQ(rig.front->TotalTransmitCounter, 1);

    // The upload file gone by the time TRANS runs.
    WriteFile(rig.uploadFile, {1, 2, 3});
    rig.Start("NOP\nTRANS 100 XMODEM");
    fs::remove(rig.uploadFile);
    EXPECT_GE(rig.RunToEnd(), 0);
    EXPECT_EQ(rig.status.message, "Script execution fails(2)!!!");
}

TEST(ScriptRaw, APortClosingUnderAScriptTransferFailsTheScript)
{
    TPtyBoard board;
    TScriptRig rig(board.Path());
    rig.front->EngineTimeout = 5000;
    rig.Start("TRANS 100 XMODEM1K\nSLEEP 10");
    rig.Advance(10);
    ASSERT_TRUE(rig.front->AnyActive());
    rig.port.port.Close();
    rig.front->PortClosed(); // the window's close event
    EXPECT_GE(rig.RunToEnd(), 0);
    EXPECT_EQ(rig.status.message, "Script execution fails(2)!!!");
    EXPECT_FALSE(rig.engine->SCR_TransmitOK());
    EXPECT_FALSE(rig.front->IsTransferring());
}

} // namespace
} // namespace brisel::test
