// Engine against engine over an in-process pipe: every protocol, the sizes around block limits.
#include <gtest/gtest.h>

#include "XfTestSupport.h"
#include "transfer/XfXYModem.h"
#include "transfer/XfZModem.h"

namespace brisel::test {
namespace {

// What the receiver must hold: YMODEM and ZMODEM keep the size; XMODEM keeps the padding of the
// last block (NUL from our sender), and an empty file is sent as one block.
std::vector<uint8_t> Expected(TProto p, const std::vector<uint8_t>& data)
{
    if (p != TProto::X && p != TProto::X1K && p != TProto::XG)
        return data;
    size_t block = p == TProto::X ? 128 : 1024;
    // Rounds up to whole blocks: 129 bytes in 128-byte blocks give (129 + 127) / 128 = 2, so 256
    // bytes are expected. The max turns the 0 blocks of an empty file into 1.
    size_t blocks = std::max<size_t>(1, (data.size() + block - 1) / block);
    std::vector<uint8_t> padded = data;
    padded.resize(blocks * block, 0);
    return padded;
}

// Two engines joined crosswise: what the sender writes to toReceiver is fed to the receiver, and
// the receiver's answers go through toSender. The waiters catch both end codes.
struct TPair {
    std::unique_ptr<TXfProtocol> sender;
    std::unique_ptr<TXfProtocol> receiver;
    TPipeLink toReceiver;
    TPipeLink toSender;
    TEndWaiter senderEnd;
    TEndWaiter receiverEnd;

    // The file name received.bin matters for XMODEM, which carries no name; the other protocols
    // store under the announced name in the folder. Peers, links and waiters must all be in place
    // before Run, because the engines write and report as soon as they execute.
    TPair(TProto p, const std::vector<std::string>& files, const std::string& folder, int noise = 0)
    {
        sender = MakeEngine(p, true, files, folder, 2000);
        receiver = MakeEngine(p, false, {folder + "/received.bin"}, folder, 2000);
        toReceiver.peer = receiver.get();
        toSender.peer = sender.get();
        toReceiver.noiseEvery = noise;
        toSender.noiseEvery = noise;
        sender->Comm = &toReceiver;
        receiver->Comm = &toSender;
        senderEnd.Attach(*sender);
        receiverEnd.Attach(*receiver);
    }

    void Run()
    {
        // The sender first: a receiver's first start character must find it listening.
        sender->Execute();
        receiver->Execute();
    }
};

struct TSizeCase {
    TProto proto;
    size_t size;
};

class EngineTransfer : public ::testing::TestWithParam<TSizeCase> {};

// The source lies in the temporary folder and the target in its subfolder "in", so the received
// file cannot collide with the one being sent.
TEST_P(EngineTransfer, MovesTheFileByteForByte)
{
    auto [proto, size] = GetParam();
    TTempDir dir;
    std::filesystem::create_directories(dir.path() / "in");
    // The seed depends on the size, so a case gets the same bytes on each run while different
    // sizes get different data.
    auto data = RandomBytes(size, static_cast<unsigned>(size + 7));
    WriteFile(dir / "Data.Bin", data);
    TPair pair(proto, {dir / "Data.Bin"}, dir / "in");
    pair.Run();
    EXPECT_EQ(pair.senderEnd.Wait(), 0);
    EXPECT_EQ(pair.receiverEnd.Wait(), 0);
    // The expected name shows how each protocol treats it: ZMODEM's arrives in lower case,
    // YMODEM's keeps its case, and XMODEM uses the receiver's own FileName.
    std::string name = proto == TProto::Z ? "data.bin" : proto == TProto::Y || proto == TProto::YG ? "Data.Bin"
                                                                                                   : "received.bin";
    EXPECT_EQ(ReadFile(dir.path() / "in" / name), Expected(proto, data));
}

std::vector<TSizeCase> SizeCases()
{
    std::vector<TSizeCase> cases;
    // The sizes sit on and beside the limits of 128 and 1024 bytes, plus the empty file, where
    // rounding to blocks is most likely to go wrong.
    for (TProto p : {TProto::X, TProto::X1K, TProto::XG, TProto::Y, TProto::YG, TProto::Z})
        for (size_t size : {0, 1, 127, 128, 129, 1024, 1025})
            cases.push_back({p, size});
    // 3 MiB make 3072 blocks of 1024 bytes, so XMODEM's one-byte block number wraps round 12
    // times.
    for (TProto p : {TProto::X1K, TProto::Y, TProto::Z})
        cases.push_back({p, 3u << 20});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(AllProtocols, EngineTransfer, ::testing::ValuesIn(SizeCases()),
                         [](const auto& row) {
                             // Gives names such as X1K_129. GoogleTest wants them unique and made
                             // of letters, digits and underscores.
                             return std::string(Name(row.param.proto)) + "_" + std::to_string(row.param.size);
                         });

class EngineBatch : public ::testing::TestWithParam<TProto> {};

TEST_P(EngineBatch, ReceiverListsEveryFileOfTheBatch)
{
    TProto proto = GetParam();
    TTempDir dir;
    std::filesystem::create_directories(dir.path() / "in");
    auto a = RandomBytes(200, 1);
    auto b = RandomBytes(5000, 2);
    WriteFile(dir / "a.txt", a);
    WriteFile(dir / "b.txt", b);
    WriteFile(dir.path() / "in" / "a.txt", {1, 2, 3}); // taken: the new one goes to a-1.txt
    TPair pair(proto, {dir / "a.txt", dir / "b.txt"}, dir / "in");
    if (proto == TProto::Z)
        std::filesystem::remove(dir.path() / "in" / "a.txt"); // ZMODEM would resume onto it
    pair.Run();
    ASSERT_EQ(pair.senderEnd.Wait(), 0);
    ASSERT_EQ(pair.receiverEnd.Wait(), 0);
    // Files is read through the concrete type, so the cast must follow the same protocol choice as
    // MakeEngine. The receiver's list started with received.bin and must now hold the stored paths
    // instead.
    std::vector<std::string> files = proto == TProto::Z ? static_cast<TXfZModem&>(*pair.receiver).Files
                                                        : static_cast<TXfYModem&>(*pair.receiver).Files;
    std::string first = proto == TProto::Z ? "a.txt" : "a-1.txt";
    // Must stop the test on a mismatch, because the lines below index both entries.
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0], dir.path() / "in" / first);
    EXPECT_EQ(files[1], dir.path() / "in" / "b.txt");
    EXPECT_EQ(ReadFile(files[0]), a);
    EXPECT_EQ(ReadFile(files[1]), b);
}

INSTANTIATE_TEST_SUITE_P(BatchProtocols, EngineBatch, ::testing::Values(TProto::Y, TProto::YG, TProto::Z),
                         [](const auto& row) { return std::string(Name(row.param)); });

// On a noisy line a transfer ends with exactly the sender's bytes, or with a failure code.
struct TNoiseCase {
    TProto proto;
    int every; // one bit flipped every this many bytes on average, both ways
};

class NoisyLine : public ::testing::TestWithParam<TNoiseCase> {};

// Both outcomes are accepted as long as they are honest: success demands identical bytes, and
// anything else must be a negative exit code.
TEST_P(NoisyLine, NeverReportsADamagedFileAsComplete)
{
    auto [proto, every] = GetParam();
    TTempDir dir;
    std::filesystem::create_directories(dir.path() / "in");
    auto data = RandomBytes(60000, 3);
    WriteFile(dir / "noise.bin", data);
    TPair pair(proto, {dir / "noise.bin"}, dir / "in", every);
    // A higher error limit gives the repeats a chance to get through, and the short timeout keeps
    // the wait after a lost frame small.
    pair.sender->MaxErrors = pair.receiver->MaxErrors = 50;
    pair.sender->Timeout = pair.receiver->Timeout = 300;
    pair.Run();
    int received = pair.receiverEnd.Wait(60000);
    // The receiver may have given up while the sender still waits for a reply. Cancelling lets it
    // end, and its code is not checked because it depends on how far it got.
    pair.sender->Cancel();
    pair.senderEnd.Wait(60000);
    // Without a flipped bit the test would prove nothing. At one flip in 4000 bytes, the 60000
    // bytes of data alone bring about 15.
    EXPECT_GT(pair.toReceiver.flips + pair.toSender.flips, 0);
    std::string name = proto == TProto::Z ? "noise.bin" : proto == TProto::X1K ? "received.bin"
                                                                               : "noise.bin";
    // Wait returns 999 when time runs out. That is neither 0 nor negative, so a transfer that
    // hangs fails here too.
    if (received == 0)
        EXPECT_EQ(ReadFile(dir.path() / "in" / name), Expected(proto, data));
    else
        EXPECT_LT(received, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Protocols, NoisyLine,
    ::testing::Values(TNoiseCase{TProto::X1K, 4000}, TNoiseCase{TProto::Y, 4000}, TNoiseCase{TProto::YG, 4000},
                      TNoiseCase{TProto::Z, 4000}, TNoiseCase{TProto::Z, 1000}),
    [](const auto& row) { return std::string(Name(row.param.proto)) + "_" + std::to_string(row.param.every); });

// The refused second call must leave the first transfer untouched: it stays active, can still be
// cancelled with the normal code, and has counted no error.
TEST(EngineLifecycle, ExecuteWhileActiveRaisesTransferAlreadyInProgress)
{
    TTempDir dir;
    TScriptLink link;
    TXfXModem x;
    x.Comm = &link;
    x.FileName = dir / "none.bin";
    x.Mode = TXfTransferMode::tmDownload;
    x.Timeout = 5000;
    TEndWaiter end;
    end.Attach(x);
    x.Execute();
    EXPECT_TRUE(x.IsActive());
    try {
        x.Execute();
        FAIL() << "a second Execute must be refused";
    } catch (const EXfProtocolError& e) {
        EXPECT_STREQ(e.what(), "Transfer already in progress...");
    }
    x.Cancel();
    EXPECT_EQ(end.Wait(), xf::ExitCancelled);
    EXPECT_FALSE(x.IsActive());
    EXPECT_EQ(x.ErrorCount(), 0);
}

// A failing event handler is not swallowed: the transfer ends as a protocol failure, which the
// host reports, and the peer is told.
TEST(EngineLifecycle, AFailingHandlerEndsTheTransferAsAProtocolFailure)
{
    TTempDir dir;
    std::filesystem::create_directories(dir.path() / "in");
    WriteFile(dir / "f.bin", RandomBytes(5000, 3));
    TPair pair(TProto::Z, {dir / "f.bin"}, dir / "in");
    // Throws while the receiver handles the file announcement. The receiver ends with
    // ExitProtocol, and the sender learns of it as a cancel by its peer.
    static_cast<TXfZModem&>(*pair.receiver).OnFileInfo = [](TXfProtocol&, const std::string&, int64_t) {
        throw std::runtime_error("handler failed");
    };
    pair.Run();
    EXPECT_EQ(pair.receiverEnd.Wait(), xf::ExitProtocol);
    EXPECT_EQ(pair.senderEnd.Wait(), xf::ExitPeerCancelled);
}

TEST(EngineLifecycle, DestroyingAnActiveComponentEndsWithoutEvent)
{
    TTempDir dir;
    WriteFile(dir / "f.bin", {1, 2, 3});
    TScriptLink link;
    bool ended = false;
    {
        TXfXModem x;
        x.Comm = &link;
        x.FileName = dir / "f.bin"; // waits for a start character that never comes
        x.Timeout = 5000;
        x.OnTransferEnd = [&](TXfProtocol&, int32_t) { ended = true; };
        x.Execute();
    }
    EXPECT_FALSE(ended);
}

} // namespace
} // namespace brisel::test
