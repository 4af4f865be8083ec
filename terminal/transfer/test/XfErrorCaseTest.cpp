// Scripted peers: the test plays the other side byte by byte to reach the error cases.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "transfer/XfCrc.h"
#include "XfFrames.h"
#include "XfTestSupport.h"
#include "transfer/XfXYModem.h"
#include "transfer/XfZModem.h"

namespace brisel::test {
namespace {

// Collects the code and running count of each OnError call. The lock and the copy returned by Get
// let a test read the list while the engine may still be adding to it.
struct TErrorLog {
    std::mutex mutex;
    std::vector<std::pair<int, int>> errors;
    void Attach(TXfProtocol& engine)
    {
        engine.OnError = [this](TXfProtocol&, int32_t code, int32_t count) {
            std::lock_guard lock(mutex);
            errors.emplace_back(code, count);
        };
    }
    std::vector<std::pair<int, int>> Get()
    {
        std::lock_guard lock(mutex);
        return errors;
    }
};

// ---- XMODEM receiving ------------------------------------------------------------------------

struct TXReceiveFixture {
    TTempDir dir;
    TScriptLink link;
    TXfXModem x;
    TEndWaiter end;
    TErrorLog log;

    // Starts the transfer in the constructor, so a test begins with a receiver that is already
    // asking for data. Settings that must differ from these cannot be changed afterwards; such a
    // test sets up its own engine.
    explicit TXReceiveFixture(TXfXProtocol protocol = TXfXProtocol::XModem1K)
    {
        x.Comm = &link;
        x.Mode = TXfTransferMode::tmDownload;
        x.Protocol = protocol;
        x.FileName = dir / "in.bin";
        x.Timeout = 3000;
        end.Attach(x);
        log.Attach(x);
        x.Execute();
    }
};

// Follows one block through damage, repeat and end. The damaged copy costs one NAK and one logged
// error, and its bytes must not reach the file.
TEST(XModemReceive, BadCrcIsAnsweredWithNakAndTheGoodCopyIsKept)
{
    TXReceiveFixture f;
    ASSERT_TRUE(f.link.WaitForBytes({'C'}));
    Bytes data = RandomBytes(1024, 5);
    Feed(f.x, Block(1, data, true, true));
    ASSERT_TRUE(f.link.WaitForBytes({'C', NAK}));
    Feed(f.x, Block(1, data, true));
    ASSERT_TRUE(f.link.WaitForBytes({'C', NAK, ACK}));
    // A lone EOT could be a damaged header: it is answered with NAK and must come again.
    Feed(f.x, {EOT});
    ASSERT_TRUE(f.link.WaitForBytes({'C', NAK, ACK, NAK}));
    Feed(f.x, {EOT});
    EXPECT_EQ(f.end.Wait(), 0);
    EXPECT_EQ(f.link.Written(), (Bytes{'C', NAK, ACK, NAK, ACK}));
    // The NAK that answers the first EOT is not an error: only the bad block was counted.
    EXPECT_EQ(f.log.Get(), (std::vector<std::pair<int, int>>{{xf::ErrBadBlock, 1}}));
    EXPECT_EQ(ReadFile(f.dir / "in.bin"), data);
}

TEST(XModemReceive, StartCharacterFollowsTheProtocol)
{
    for (auto [protocol, start] : {std::pair{TXfXProtocol::XModem, NAK}, {TXfXProtocol::XModem1K, uint8_t{'C'}}, {TXfXProtocol::XModemG, uint8_t{'G'}}}) {
        TXReceiveFixture f(protocol);
        ASSERT_TRUE(f.link.WaitForBytes({start})) << int(start);
        // The start character also picks the check: NAK asks for the one-byte checksum, C and G
        // for CRC-16. The scripted block has to match or it would be refused.
        bool crc = start != NAK;
        Bytes data = RandomBytes(128, 9);
        Feed(f.x, Concat({Block(1, data, crc), {EOT}}));
        // A streaming receiver accepts the first EOT, whereas the other two want it repeated after
        // their NAK.
        if (start != 'G') {
            ASSERT_TRUE(f.link.WaitForBytes({ACK, NAK}));
            Feed(f.x, {EOT});
        }
        EXPECT_EQ(f.end.Wait(), 0);
        // Streaming sends no ACK after a block, only after the end.
        Bytes expected = start == 'G' ? Bytes{'G', ACK} : Bytes{start, ACK, NAK, ACK};
        EXPECT_EQ(f.link.Written(), expected);
        EXPECT_EQ(ReadFile(f.dir / "in.bin"), data);
    }
}

// One script and its outcome. writtenTail is compared with the end of what the receiver wrote, so
// it shows whether the failure was announced with two CAN.
struct TReceiveFailureCase {
    const char* name;
    Bytes script;
    int exitCode;
    Bytes writtenTail;
};

TEST(XModemReceive, FailuresEndWithTheirExitCodes)
{
    Bytes d = RandomBytes(1024, 4);
    // Ten damaged copies of the same block use up the engine's default error limit.
    Bytes tenBad;
    for (int i = 0; i < 10; ++i)
        tenBad = Concat({tenBad, Block(1, d, true, true)});
    // After the peer's own two CAN nothing is sent back, so the tail is still the start character.
    // In the other cases the receiver gives up by itself and says so with CAN CAN.
    const TReceiveFailureCase cases[] = {
        {"two CAN", {CAN, CAN}, xf::ExitPeerCancelled, {'C'}},
        {"repeated block", Concat({Block(1, d, true), Block(1, d, true)}), xf::ExitProtocol, {ACK, CAN, CAN}},
        {"wrong block number", Block(2, d, true), xf::ExitProtocol, {'C', CAN, CAN}},
        {"unexpected header byte", {'Z'}, xf::ExitProtocol, {'C', CAN, CAN}},
        {"ten bad blocks", tenBad, xf::ExitTooManyErrors, {NAK, CAN, CAN}},
    };
    for (const auto& c : cases) {
        TXReceiveFixture f;
        ASSERT_TRUE(f.link.WaitForBytes({'C'})) << c.name;
        Feed(f.x, c.script);
        EXPECT_EQ(f.end.Wait(), c.exitCode) << c.name;
        Bytes w = f.link.Written();
        // std::equal reads as many bytes from w as the tail has, so w must be at least that long.
        ASSERT_GE(w.size(), c.writtenTail.size()) << c.name;
        EXPECT_TRUE(std::equal(c.writtenTail.rbegin(), c.writtenTail.rend(), w.rbegin())) << c.name;
    }
}

// Cancelling on this side sends the peer two CAN and gives ExitCancelled, unlike a cancel that
// came from the peer.
TEST(XModemReceive, CancelSendsTwoCanAndEndsWithMinusThree)
{
    TXReceiveFixture f;
    ASSERT_TRUE(f.link.WaitForBytes({'C'}));
    f.x.Cancel();
    EXPECT_EQ(f.end.Wait(), xf::ExitCancelled);
    EXPECT_EQ(f.link.Written(), (Bytes{'C', CAN, CAN}));
}

// Sets up its own engine because the timeouts and the limit must be in place before Execute. The
// first NAK goes out at once, the first and second silence bring one more each, and the third
// reaches MaxErrors and ends the transfer.
TEST(XModemReceive, TimeOutsCountUpToMaxErrors)
{
    TTempDir dir;
    TScriptLink link;
    TXfXModem x;
    x.Comm = &link;
    x.Mode = TXfTransferMode::tmDownload;
    x.FileName = dir / "in.bin";
    x.Timeout = x.StartTimeout = 30;
    x.MaxErrors = 3;
    TEndWaiter end;
    end.Attach(x);
    TErrorLog log;
    log.Attach(x);
    x.Execute();
    EXPECT_EQ(end.Wait(), xf::ExitTooManyErrors);
    // The error that reaches the limit is not reported through OnError.
    EXPECT_EQ(log.Get(), (std::vector<std::pair<int, int>>{{xf::ErrTimeout, 1}, {xf::ErrTimeout, 2}}));
    // The start character is asked again after each silence; giving up tells the peer, which
    // may only be slow.
    EXPECT_EQ(link.Written(), (Bytes{NAK, NAK, NAK, CAN, CAN}));
}

// A start character sent before the sender listened (a terminal purges its line as its transfer
// starts) must not leave both sides waiting: every receiver asks again while the line is silent.
TEST(Receivers, RepeatTheirStartOnSilenceUntilTheSenderComes)
{
    // The literal is split because B, 0 and 1 are hex digits and would be read as part of the \x18
    // escape. The bytes are the beginning of a ZMODEM hex header of type 1, ZRINIT.
    const std::string zrinit = "**\x18"
                               "B01";
    struct TCase {
        TProto proto;
        Bytes start;
    };
    const TCase cases[] = {
        {TProto::X, {NAK}},
        {TProto::X1K, {'C'}},
        {TProto::XG, {'G'}},
        {TProto::Y, {'C'}},
        {TProto::YG, {'G'}},
        {TProto::Z, Bytes(zrinit.begin(), zrinit.end())},
    };
    for (const auto& c : cases) {
        TTempDir dir;
        TScriptLink link;
        // XMODEM takes the file path and the others the folder. A timeout of 20 ms makes the
        // repeats come quickly.
        auto engine = MakeEngine(c.proto, false, {dir / "in.bin"}, dir.path().string(), 20);
        engine->Comm = &link;
        TEndWaiter end;
        end.Attach(*engine);
        engine->Execute();
        // Three sightings mean the first request and at least two repeats without a single byte
        // from a sender.
        ASSERT_TRUE(link.WaitFor([&](const Bytes& w) { return Count(w, c.start) >= 3; })) << Name(c.proto);
        engine->Cancel();
        // Waits for the end but ignores the code, which differs: XMODEM gives ExitCancelled,
        // YMODEM without a header ExitNoSender.
        end.Wait();
    }
}

// ---- XMODEM sending --------------------------------------------------------------------------

struct TXSendFixture {
    TTempDir dir;
    TScriptLink link;
    TXfXModem x;
    TEndWaiter end;
    TErrorLog log;
    Bytes data = RandomBytes(200, 11);

    TXSendFixture()
    {
        // The file has to exist before Execute starts the sender on it.
        WriteFile(dir / "out.bin", data);
        x.Comm = &link;
        x.FileName = dir / "out.bin";
        x.Timeout = 3000;
        end.Attach(x);
        log.Attach(x);
        x.Execute();
    }
    // Gives the data as it should stand in a block of this size: cut if longer, filled up with NUL
    // if shorter.
    Bytes Padded(size_t size)
    {
        Bytes b(size, 0);
        std::copy(data.begin(), data.begin() + std::min(data.size(), size), b.begin());
        return b;
    }
};

TEST(XModemSend, NakResendsTheSameBlock)
{
    TXSendFixture f;
    // This NAK is the receiver's start character and selects 128-byte blocks with a checksum. The
    // same byte after a block means send it again.
    Feed(f.x, {NAK});
    Bytes first(f.data.begin(), f.data.begin() + 128);
    Bytes second(f.data.begin() + 128, f.data.end());
    second.resize(128, 0); // the short last block is padded with NUL
    Bytes b1 = Block(1, first, false);
    ASSERT_TRUE(f.link.WaitForBytes(b1));
    Feed(f.x, {NAK});
    // Counting is needed here, since WaitForBytes would be satisfied by the first copy.
    ASSERT_TRUE(f.link.WaitFor([&](const Bytes& w) { return Count(w, b1) == 2; }));
    Feed(f.x, {ACK});
    ASSERT_TRUE(f.link.WaitForBytes(Block(2, second, false)));
    // The first ACK is for block 2, the second for the EOT that follows it.
    Feed(f.x, {ACK, ACK});
    EXPECT_EQ(f.end.Wait(), 0);
    EXPECT_EQ(f.link.Written(), Concat({b1, b1, Block(2, second, false), {EOT}}));
    EXPECT_EQ(f.log.Get(), (std::vector<std::pair<int, int>>{{xf::ErrBadBlock, 1}}));
}

TEST(XModemSend, StartCharacterCBringsOneKilobyteBlocksWithCrc)
{
    TXSendFixture f; // Protocol is XModem, yet C means 1024-byte blocks with CRC-16
    Feed(f.x, {'C'});
    Bytes b1 = Block(1, f.Padded(1024), true);
    ASSERT_TRUE(f.link.WaitForBytes(b1));
    // The replies are fed ahead in one go: ACK for the block, NAK for the first EOT, ACK for the
    // second.
    Feed(f.x, {ACK, NAK, ACK}); // NAK to the EOT: it is sent again
    EXPECT_EQ(f.end.Wait(), 0);
    EXPECT_EQ(f.link.Written(), Concat({b1, {EOT, EOT}}));
}

TEST(XModemSend, RepeatedStartCharactersAreNoReplies)
{
    TXSendFixture f;
    // The first C starts the transfer. The other two, and the one after the block, must be neither
    // taken as replies nor counted as errors, so the block goes out once and the log stays empty.
    Feed(f.x, {'C', 'C', 'C'}); // a receiver that asked while we were not yet listening
    Bytes b1 = Block(1, f.Padded(1024), true);
    ASSERT_TRUE(f.link.WaitForBytes(b1));
    Feed(f.x, {'C', ACK, ACK}); // one more crossed our first block on the line
    EXPECT_EQ(f.end.Wait(), 0);
    EXPECT_EQ(f.link.Written(), Concat({b1, {EOT}}));
    EXPECT_TRUE(f.log.Get().empty());
}

// The peer's words after the last reply, and what comes until the host asks, are handed back
// once; later bytes are the host's own again.
TEST(XModemSend, BytesAfterTheEndAreHandedBackOnce)
{
    TXSendFixture f;
    const Bytes words = {'\r', '\n', 'O', 'K', '\r', '\n'};
    Feed(f.x, {NAK});
    ASSERT_TRUE(f.link.WaitFor([&](const Bytes& w) { return Count(w, {SOH}) >= 1; }));
    Feed(f.x, {ACK});
    ASSERT_TRUE(f.link.WaitFor([&](const Bytes& w) { return Count(w, {SOH}) >= 2; }));
    Feed(f.x, {ACK});
    ASSERT_TRUE(f.link.WaitForBytes({EOT}));
    // The last ACK and the peer's words arrive in one piece, so the engine has to split them: the
    // ACK ends the transfer and the rest is kept.
    Feed(f.x, Concat({{ACK}, words}));
    EXPECT_EQ(f.end.Wait(), 0);
    // Arrives after the end but before the host asks, so it is added to the kept words.
    Feed(f.x, {'>'});
    EXPECT_EQ(f.x.TakeUnreadBytes(), Concat({words, {'>'}}));
    // Once the bytes have been taken the engine keeps no more, and a second call returns nothing.
    Feed(f.x, {'x'});
    EXPECT_TRUE(f.x.TakeUnreadBytes().empty());
}

TEST(XModemSend, PeerCancelAndStrictRepliesEndTheTransfer)
{
    struct TCase {
        const char* name;
        Bytes script;
        int exitCode;
        std::vector<std::pair<int, int>> errors;
        bool cancelSent; // a peer that cancelled is not cancelled again
    };
    // Garbage is judged by when it comes. Before the start it is counted and reported, and the
    // tenth byte reaches the limit and ends the transfer unreported, which is why nine errors are
    // listed. After a block, one wrong byte ends the transfer without any OnError.
    const TCase cases[] = {
        {"CAN after a block", {NAK, CAN}, xf::ExitPeerCancelled, {}, false},
        {"garbage reply in strict mode", {NAK, 'x'}, xf::ExitProtocol, {}, true},
        {"garbage before the start", {'x', 'y', NAK, CAN}, xf::ExitPeerCancelled, {{xf::ErrUnexpected, 1}, {xf::ErrUnexpected, 2}}, false},
        {"garbage up to the error limit", Bytes(10, 'x'), xf::ExitTooManyErrors, {{xf::ErrUnexpected, 1}, {xf::ErrUnexpected, 2}, {xf::ErrUnexpected, 3}, {xf::ErrUnexpected, 4}, {xf::ErrUnexpected, 5}, {xf::ErrUnexpected, 6}, {xf::ErrUnexpected, 7}, {xf::ErrUnexpected, 8}, {xf::ErrUnexpected, 9}}, true},
    };
    for (const auto& c : cases) {
        TXSendFixture f;
        Feed(f.x, c.script);
        EXPECT_EQ(f.end.Wait(), c.exitCode) << c.name;
        EXPECT_EQ(f.log.Get(), c.errors) << c.name;
        Bytes w = f.link.Written();
        // The length check comes first because a sender that failed early may have written fewer
        // than two bytes.
        bool cancelled = w.size() >= 2 && w[w.size() - 1] == CAN && w[w.size() - 2] == CAN;
        EXPECT_EQ(cancelled, c.cancelSent) << c.name;
    }
}

// ---- YMODEM ----------------------------------------------------------------------------------

TEST(YModemReceive, CancelWhileWaitingForAHeaderEndsWithNoSender)
{
    TTempDir dir;
    TScriptLink link;
    TXfYModem y;
    y.Comm = &link;
    y.Mode = TXfTransferMode::tmDownload;
    y.TargetFolder = dir.path().string();
    TEndWaiter end;
    end.Attach(y);
    y.Execute();
    ASSERT_TRUE(link.WaitForBytes({'C'}));
    y.Cancel();
    EXPECT_EQ(end.Wait(), xf::ExitNoSender);
}

// Block 0's size trims the padding of the last block and must be reached: a file that ends
// short of it is no success (a lost block, an early EOT); without a size the blocks are kept whole.
TEST(YModemReceive, FileEndingShortOfItsAnnouncedSizeFails)
{
    struct TCase {
        const char* name;
        const char* sizeField;
        Bytes frames; // after block 0, before EOT EOT
        int32_t expected;
        Bytes stored;
    };
    const Bytes a(128, 'a');
    // The received bytes stay in the file even when the transfer fails: with 128 of 1000 bytes the
    // code is ExitSizeMismatch, yet those 128 are stored. A size of 100 cuts the same block to 100
    // bytes.
    const TCase cases[] = {
        {"a damaged block, then nothing of 1000 bytes", "1000", Block(1, a, true, true), xf::ExitSizeMismatch, {}},
        {"128 of 1000 bytes", "1000", Block(1, a, true), xf::ExitSizeMismatch, a},
        {"100 bytes, trimmed", "100", Block(1, a, true), xf::Success, Bytes(100, 'a')},
        {"no size", "", Block(1, a, true), xf::Success, a},
    };
    for (const TCase& c : cases) {
        TTempDir dir;
        TScriptLink link;
        TXfYModem y;
        y.Comm = &link;
        y.Mode = TXfTransferMode::tmDownload;
        y.TargetFolder = dir.path().string();
        TEndWaiter end;
        end.Attach(y);
        y.Execute();
        ASSERT_TRUE(link.WaitForBytes({'C'})) << c.name;
        Bytes header(128, 0);
        // Block 0 holds the name, a NUL and the size in decimal digits, with NUL up to 128 bytes.
        // Adding '\0' as a char keeps it in the string, and copying by info.size() carries it
        // over.
        std::string info = std::string("f.bin") + '\0' + c.sizeField;
        std::memcpy(header.data(), info.data(), info.size());
        Feed(y, Block(0, header, true));
        // Block 0 is answered with ACK, and a second C then asks for the file's data. Feeding the
        // data before that would skip this check.
        ASSERT_TRUE(link.WaitForBytes({ACK, 'C'})) << c.name;
        Feed(y, Concat({c.frames, {EOT, EOT}}));
        if (c.expected == xf::Success) {
            // The first EOT gets NAK, the second ACK, and the C asks for the next file's header.
            // An empty block 0 then says that the batch is over.
            ASSERT_TRUE(link.WaitForBytes({NAK, ACK, 'C'})) << c.name;
            Feed(y, Block(0, Bytes(128, 0), true));
        }
        EXPECT_EQ(end.Wait(), c.expected) << c.name;
        EXPECT_EQ(ReadFile(dir / "f.bin"), c.stored) << c.name;
        Bytes w = link.Written();
        bool cancelled = w.size() >= 2 && w[w.size() - 1] == CAN && w[w.size() - 2] == CAN;
        // A size mismatch must be told to the sender with CAN CAN, while a good transfer must not
        // end that way.
        EXPECT_EQ(cancelled, c.expected != xf::Success) << c.name;
    }
}

// Path parts are cut off, not refused: the file is stored under its last name. Only ".." leaves no
// name at all, and the transfer ends with ExitCreateFailed.
TEST(YModemReceive, NamesNeverLeaveTheTargetFolder)
{
    struct TCase {
        const char* announced;
        const char* stored; // nullptr: refused
    };
    const TCase cases[] = {
        {"../escape.txt", "escape.txt"},
        {"/etc/passwd", "passwd"},
        {"dir\\sub\\win.txt", "win.txt"},
        {"..", nullptr},
    };
    for (const auto& c : cases) {
        TTempDir dir;
        // The target is a subfolder, so "../escape.txt" would name a real place beside it within
        // the temporary folder.
        std::filesystem::create_directories(dir.path() / "in");
        TScriptLink link;
        TXfYModem y;
        y.Comm = &link;
        y.Mode = TXfTransferMode::tmDownload;
        y.TargetFolder = dir / "in";
        TEndWaiter end;
        end.Attach(y);
        y.Execute();
        ASSERT_TRUE(link.WaitForBytes({'C'}));
        Bytes header(128, 0);
        // The size 3 trims the 128-byte block, so three letters are expected in the stored file.
        std::string info = std::string(c.announced) + '\0' + "3";
        std::memcpy(header.data(), info.data(), info.size());
        Feed(y, Block(0, header, true));
        if (!c.stored) {
            EXPECT_EQ(end.Wait(), xf::ExitCreateFailed) << c.announced;
            // After a refusal there is no data phase to play.
            continue;
        }
        ASSERT_TRUE(link.WaitForBytes({ACK, 'C'})) << c.announced;
        Feed(y, Concat({Block(1, Bytes(128, 'a'), true), {EOT, EOT}}));
        ASSERT_TRUE(link.WaitForBytes({ACK, NAK, ACK, 'C'})) << c.announced;
        Feed(y, Block(0, Bytes(128, 0), true));
        EXPECT_EQ(end.Wait(), 0) << c.announced;
        EXPECT_EQ(ReadFile(dir.path() / "in" / c.stored), (Bytes{'a', 'a', 'a'})) << c.announced;
        // Files must report the path actually used, not the name the sender announced.
        EXPECT_EQ(y.Files, std::vector<std::string>{(dir.path() / "in" / c.stored).string()});
    }
}

} // namespace
} // namespace brisel::test
