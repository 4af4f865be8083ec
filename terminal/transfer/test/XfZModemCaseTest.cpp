// ZMODEM cases: a scripted peer for the framing rules, an engine pair for resumption and batches.
#include <gtest/gtest.h>

#include <algorithm>

#include "transfer/XfCrc.h"
#include "XfFrames.h"
#include "XfTestSupport.h"
#include "transfer/XfZModem.h"

namespace brisel::test {
namespace {

// The tests take this header as the sign that the receiver is up. A second copy in the output
// shows that it has answered a new ZRQINIT or finished a file and is asking for the next one.
const Bytes kZrinitOfReceiver = HexHeader(ZRINIT, {0, 0, 0, 0x23});

// One real engine on a recording link; the test plays the other side by calling Feed and watching
// what the link has kept. The folder and the link are declared before the engine, so both outlive
// it when the fixture is destroyed.
struct TZFixture {
    TTempDir dir;
    TScriptLink link;
    TXfZModem z;
    TEndWaiter end;
    std::vector<std::pair<int, int>> errors;

    explicit TZFixture(TXfTransferMode mode, std::vector<std::string> files = {})
    {
        z.Comm = &link;
        z.Mode = mode;
        z.Timeout = 3000;
        z.StartTimeout = 3000;
        z.TargetFolder = dir.path().string();
        z.Files = std::move(files);
        // Attached before a test calls Execute, so that even a transfer that ends at once is
        // noticed.
        end.Attach(z);
        // Keeps each error with the engine's running count, which goes on across different codes.
        // The vector has no lock, so the tests read it only after end.Wait() has returned.
        z.OnError = [this](TXfProtocol&, int32_t code, int32_t count) { errors.emplace_back(code, count); };
    }
};

TEST(ZModemReceive, FiveCanInARowEndTheTransferButFourDoNot)
{
    // Both sides of the limit: four CAN bytes must be survived, five must end the transfer.
    for (int cans : {4, 5}) {
        TZFixture f(TXfTransferMode::tmDownload);
        f.z.Execute();
        // Nothing is fed before the receiver's first ZRINIT, so a second one can be put down to
        // the bytes fed here.
        ASSERT_TRUE(f.link.WaitForBytes(kZrinitOfReceiver));
        Feed(f.z, Concat({Bytes(static_cast<size_t>(cans), 0x18), HexHeader(ZRQINIT)}));
        if (cans == 5) {
            EXPECT_EQ(f.end.Wait(), xf::ExitPeerCancelled);
            continue;
        }
        // Four are skipped: the ZRQINIT behind them is answered with a second ZRINIT.
        ASSERT_TRUE(f.link.WaitFor([](const Bytes& w) { return Count(w, kZrinitOfReceiver) == 2; }));
        EXPECT_TRUE(f.z.IsActive());
        // The receiver is still waiting for a file at this point, so the test has to end the
        // transfer itself.
        f.z.Cancel();
        EXPECT_EQ(f.end.Wait(), xf::ExitCancelled);
    }
}

TEST(ZModemReceive, EscapedCanRunOfFiveEndsTheTransfer)
{
    TZFixture f(TXfTransferMode::tmDownload);
    f.z.Execute();
    ASSERT_TRUE(f.link.WaitForBytes(kZrinitOfReceiver));
    // ZDLE and CAN are the same byte, 0x18. The ZDLE after 'A' and the four bytes behind it
    // therefore make a run of five inside a binary header; the ZDLE before 'A' does not count, as
    // 'A' breaks the run.
    Feed(f.z, Concat({Bytes{'*', ZDLE, 'A', ZDLE, 0x18, 0x18, 0x18, 0x18}}));
    EXPECT_EQ(f.end.Wait(), xf::ExitPeerCancelled);
}

TEST(ZModemReceive, BadHeaderCostsOneCountedError)
{
    TZFixture f(TXfTransferMode::tmDownload);
    f.z.Execute();
    ASSERT_TRUE(f.link.WaitForBytes(kZrinitOfReceiver));
    Bytes bad = HexHeader(ZRQINIT);
    // A hex header is two '*', ZDLE, 'B' and then pairs of hex digits, so index 6 is the first
    // digit after the type. 'f' is still a valid digit, which leaves the CRC as the only thing
    // wrong.
    bad[6] = 'f'; // CRC no longer matches
    Bytes digit = HexHeader(ZRQINIT);
    // Index 5 is the second digit of the type, so this header already fails while its digits are
    // read.
    digit[5] = 'X'; // not a hex digit
    Feed(f.z, Concat({bad, digit, HexHeader(ZRQINIT)}));
    ASSERT_TRUE(f.link.WaitFor([](const Bytes& w) { return Count(w, kZrinitOfReceiver) == 2; }));
    f.z.Cancel();
    EXPECT_EQ(f.end.Wait(), xf::ExitCancelled);
    // Two damaged headers give exactly two errors: what is left of a broken header is not counted
    // again, and the good header behind them adds none.
    EXPECT_EQ(f.errors, (std::vector<std::pair<int, int>>{{xf::ErrBadHeader, 1}, {xf::ErrBadHeader, 2}}));
}

TEST(ZModemReceive, AttentionStringOfMoreThanThirtyTwoBytesIsRefused)
{
    struct TCase {
        size_t length;
        bool taken;
    };
    // 32 is the longest string taken and 33 the shortest refused; 1023 is far over the limit but
    // still fits a subpacket of 1024 bytes.
    for (const TCase& c : {TCase{32, true}, TCase{33, false}, TCase{1023, false}}) {
        TZFixture f(TXfTransferMode::tmDownload);
        f.z.Execute();
        ASSERT_TRUE(f.link.WaitForBytes(kZrinitOfReceiver));
        Feed(f.z, Concat({BinHeader(ZSINIT), Subpacket(Bytes(c.length, 0xDE), 'k')}));
        ASSERT_TRUE(f.link.WaitForBytes(HexHeader(c.taken ? ZACK : ZNAK))) << c.length;
        f.z.Cancel();
        EXPECT_EQ(f.end.Wait(), xf::ExitCancelled) << c.length;
        // The whole output is counted, so a refused string must not have been acknowledged at any
        // time, not even before or after the ZNAK.
        EXPECT_EQ(Count(f.link.Written(), HexHeader(ZACK)), c.taken ? 1u : 0u) << c.length;
        using TErrors = std::vector<std::pair<int, int>>;
        // A refusal is reported as a bad header, although header and subpacket arrive undamaged.
        const TErrors expected = c.taken ? TErrors{} : TErrors{{xf::ErrBadHeader, 1}};
        EXPECT_EQ(f.errors, expected) << c.length;
    }
}

TEST(ZModemReceive, CommandIsRefusedAndNeverRun)
{
    TZFixture f(TXfTransferMode::tmDownload);
    f.z.Execute();
    ASSERT_TRUE(f.link.WaitForBytes(kZrinitOfReceiver));
    // Running the command would create this file, so its absence at the end shows that the command
    // was only answered.
    std::string marker = f.dir / "ran";
    Feed(f.z, Concat({BinHeader(ZCOMMAND), Subpacket(Text("touch " + marker), 'k')}));
    ASSERT_TRUE(f.link.WaitForBytes(HexHeader(ZCOMPL)));
    // The goodbye goes in a fixed order: the sender's ZFIN, the receiver's ZFIN, then "OO" from
    // the sender. The test waits for the middle step before it feeds the last.
    Feed(f.z, HexHeader(ZFIN));
    ASSERT_TRUE(f.link.WaitForBytes(HexHeader(ZFIN)));
    Feed(f.z, Text("OO"));
    EXPECT_EQ(f.end.Wait(), 0);
    EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST(ZModemReceive, DataIsOnlyWrittenWhereTheReceiverExpectsIt)
{
    TZFixture f(TXfTransferMode::tmDownload);
    f.z.Execute();
    ASSERT_TRUE(f.link.WaitForBytes(kZrinitOfReceiver));
    // The file information is the name, a NUL, then text fields of which the first is the size:
    // here "f.txt" with 10 bytes.
    Bytes info = Text("f.txt");
    info.push_back(0);
    info = Concat({info, Text("10 0")});
    Feed(f.z, Concat({BinHeader(ZFILE), Subpacket(info, 'k')}));
    ASSERT_TRUE(f.link.WaitForBytes(BinHeader(ZRPOS, {0, 0, 0, 0})));
    // A damaged subpacket is answered with ZRPOS at the current position.
    Feed(f.z, Concat({BinHeader(ZDATA), Subpacket(Text("hello"), 'i'), Subpacket(Text("world"), 'h', true)}));
    // The position stands in the header with its low byte first. "hello" was good and moved the
    // file to 5; the damaged "world" did not, so 5 is asked for.
    Bytes rpos5 = BinHeader(ZRPOS, {5, 0, 0, 0});
    ASSERT_TRUE(f.link.WaitForBytes(rpos5));
    // Data announced for another position is not taken either.
    Feed(f.z, Concat({BinHeader(ZDATA, {2, 0, 0, 0}), Subpacket(Text("XXX"), 'h')}));
    ASSERT_TRUE(f.link.WaitFor([&](const Bytes& w) { return Count(w, rpos5) == 2; }));
    // An end of file for data not received is no end.
    Feed(f.z, BinHeader(ZEOF, {10, 0, 0, 0}));
    Feed(f.z, Concat({BinHeader(ZDATA, {5, 0, 0, 0}), Subpacket(Text("world"), 'h'), BinHeader(ZEOF, {10, 0, 0, 0})}));
    // The first ZRINIT opened the transfer; the second comes once the end of file is accepted and
    // asks for another file.
    ASSERT_TRUE(f.link.WaitFor([](const Bytes& w) { return Count(w, kZrinitOfReceiver) == 2; }));
    Feed(f.z, HexHeader(ZFIN));
    ASSERT_TRUE(f.link.WaitForBytes(HexHeader(ZFIN)));
    Feed(f.z, Text("OO"));
    EXPECT_EQ(f.end.Wait(), 0);
    EXPECT_EQ(ReadFile(f.dir / "f.txt"), Text("helloworld"));
    // One entry for each of the three faults, in the order they were fed: the damaged subpacket,
    // the data for position 2 and the early ZEOF.
    EXPECT_EQ(f.errors, (std::vector<std::pair<int, int>>{{xf::ErrBadBlock, 1}, {xf::ErrBadBlock, 2}, {xf::ErrBadHeader, 3}}));
    // After a download Files lists the full paths of what was received.
    EXPECT_EQ(f.z.Files, std::vector<std::string>{f.dir / "f.txt"});
}

// The ZFILE size is what the file must come to: a file that ends short of it (or runs past it)
// is no success, and the data stays where it was written; without a size any length is taken.
TEST(ZModemReceive, FileEndingAtAnotherLengthThanAnnouncedFails)
{
    struct TCase {
        const char* name;
        std::string sizeField; // after the name's NUL
        int32_t expected;
    };
    const TCase cases[] = {
        {"short of the size", "3000 0", xf::ExitSizeMismatch},
        {"beyond the size", "5 0", xf::ExitSizeMismatch},
        {"at the size", "10 0", xf::Success},
        {"no size", "", xf::Success},
    };
    // Each case sends the same ten bytes and a ZEOF at 10; only the announced size differs. 3000
    // makes the file too short, 5 makes it too long, 10 fits, and an empty field announces
    // nothing.
    for (const TCase& c : cases) {
        TZFixture f(TXfTransferMode::tmDownload);
        f.z.Execute();
        ASSERT_TRUE(f.link.WaitForBytes(kZrinitOfReceiver));
        Bytes info = Text("a.bin");
        info.push_back(0);
        info = Concat({info, Text(c.sizeField)});
        Feed(f.z, Concat({BinHeader(ZFILE), Subpacket(info, 'k')}));
        ASSERT_TRUE(f.link.WaitForBytes(BinHeader(ZRPOS))) << c.name;
        Feed(f.z, Concat({BinHeader(ZDATA), Subpacket(Text("helloworld"), 'h'), BinHeader(ZEOF, {10, 0, 0, 0})}));
        // Only a file that is taken leads on to the next ZRINIT and the goodbye. On a wrong size
        // the receiver ends the transfer by itself, so waiting for a ZRINIT would time out.
        if (c.expected == xf::Success) {
            ASSERT_TRUE(f.link.WaitFor([](const Bytes& w) { return Count(w, kZrinitOfReceiver) == 2; })) << c.name;
            Feed(f.z, HexHeader(ZFIN));
            ASSERT_TRUE(f.link.WaitForBytes(HexHeader(ZFIN))) << c.name;
            Feed(f.z, Text("OO"));
        }
        EXPECT_EQ(f.end.Wait(), c.expected) << c.name;
        EXPECT_EQ(ReadFile(f.dir / "a.bin"), Text("helloworld")) << c.name;
        // The failed file stays on disk but is not listed, so a caller going by Files does not
        // take it for complete.
        std::vector<std::string> listed;
        if (c.expected == xf::Success)
            listed = {f.dir / "a.bin"};
        EXPECT_EQ(f.z.Files, listed) << c.name;
        if (c.expected != xf::Success) {
            Bytes w = f.link.Written();
            // The cancel sequence is 8 CAN and 10 backspaces, 18 bytes, and must be the very last
            // output. The headers sent earlier make the output longer than that, so end() - 18
            // stays in range.
            EXPECT_EQ(Bytes(w.end() - 18, w.end()), Concat({Bytes(8, 0x18), Bytes(10, 8)})) << c.name;
        }
    }
}

// Noise on a frame end makes a subpacket run on past 1024 bytes: asked again like any bad
// subpacket; only a peer that keeps doing it ends the transfer (-23, after the cancel sequence).
TEST(ZModemReceive, OverlongSubpacketIsAskedAgainUnlessThePeerKeepsSendingThem)
{
    // 1100 bytes are 76 more than a subpacket may hold; the CRC is correct, so the length alone is
    // at fault.
    const Bytes overlong = Subpacket(Bytes(1100, 'a'), 'i');
    for (int overlongs : {1, 3}) {
        TZFixture f(TXfTransferMode::tmDownload);
        f.z.Execute();
        ASSERT_TRUE(f.link.WaitForBytes(kZrinitOfReceiver));
        Bytes info = Text("o.txt");
        info.push_back(0);
        info = Concat({info, Text("5 0")});
        Feed(f.z, Concat({BinHeader(ZFILE), Subpacket(info, 'k')}));
        Bytes rpos0 = BinHeader(ZRPOS, {0, 0, 0, 0});
        ASSERT_TRUE(f.link.WaitForBytes(rpos0));
        for (int i = 1; i <= overlongs; ++i) {
            Feed(f.z, Concat({BinHeader(ZDATA), overlong}));
            // The ZFILE brought the first ZRPOS and each of the first two overlong subpackets
            // brings one more, hence i + 1. The third gets no ZRPOS but ends the transfer, so
            // there is nothing to wait for.
            if (i < 3) {
                ASSERT_TRUE(f.link.WaitFor([&](const Bytes& w) { return Count(w, rpos0) == static_cast<size_t>(i) + 1; }));
            }
        }
        if (overlongs == 3) {
            EXPECT_EQ(f.end.Wait(), xf::ExitSubpacketTooLong);
            Bytes w = f.link.Written();
            EXPECT_EQ(Bytes(w.end() - 18, w.end()), Concat({Bytes(8, 0x18), Bytes(10, 8)}));
            // The third overlong subpacket shows only in the exit code; OnError has reported the
            // first two.
            EXPECT_EQ(f.errors, (std::vector<std::pair<int, int>>{{xf::ErrBadBlock, 1}, {xf::ErrBadBlock, 2}}));
            continue;
        }
        // Nothing of the overlong subpacket was stored: the file still stands at 0, and "hello"
        // sent from there is the whole of it.
        Feed(f.z, Concat({BinHeader(ZDATA), Subpacket(Text("hello"), 'h'), BinHeader(ZEOF, {5, 0, 0, 0})}));
        ASSERT_TRUE(f.link.WaitFor([](const Bytes& w) { return Count(w, kZrinitOfReceiver) == 2; }));
        Feed(f.z, HexHeader(ZFIN));
        ASSERT_TRUE(f.link.WaitForBytes(HexHeader(ZFIN)));
        Feed(f.z, Text("OO"));
        EXPECT_EQ(f.end.Wait(), 0);
        EXPECT_EQ(ReadFile(f.dir / "o.txt"), Text("hello"));
        EXPECT_EQ(f.errors, (std::vector<std::pair<int, int>>{{xf::ErrBadBlock, 1}}));
    }
}

// Undoes the escaping of the data subpacket that starts at `from`.
Bytes Unescape(const Bytes& w, size_t from)
{
    Bytes data;
    // Stops one byte early so that the byte after a ZDLE can be read without a further check.
    for (size_t i = from; i + 1 < w.size(); ++i) {
        if (w[i] != ZDLE) {
            data.push_back(w[i]);
            continue;
        }
        uint8_t c = w[++i];
        // ZDLE with 'h' to 'k' ends a subpacket; the CRC behind it is not looked at.
        if (c >= 'h' && c <= 'k')
            break;
        // An escaped byte is sent with bit 0x40 flipped: 0x18 travels as ZDLE 0x58, and 0x58 ^
        // 0x40 is 0x18 again.
        data.push_back(static_cast<uint8_t>(c ^ 0x40));
    }
    return data;
}

TEST(ZModemSend, OffersLowerCaseNameInAFullSubpacketAndStopsOnSkip)
{
    TTempDir files;
    WriteFile(files / "Mixed.TXT", RandomBytes(3000, 1));
    WriteFile(files / "second.txt", RandomBytes(10, 2));
    TZFixture f(TXfTransferMode::tmUpload, {files / "Mixed.TXT", files / "second.txt"});
    f.z.Execute();
    ASSERT_TRUE(f.link.WaitForBytes(Concat({Text("rz\r"), HexHeader(ZRQINIT)})));
    // The sender must send the four challenge bytes back unchanged in its ZACK before it is given
    // a ZRINIT.
    Feed(f.z, HexHeader(ZCHALLENGE, {1, 2, 3, 4}));
    ASSERT_TRUE(f.link.WaitForBytes(HexHeader(ZACK, {1, 2, 3, 4})));
    Feed(f.z, HexHeader(ZRINIT));
    Bytes zfile = BinHeader(ZFILE, {0, 0, 0, 3}); // ZCRESUM
    ASSERT_TRUE(f.link.WaitForBytes(Concat({zfile})));
    // The header is written before its subpacket. Waiting for the end mark as well makes sure that
    // Unescape finds all of the data.
    ASSERT_TRUE(f.link.WaitForBytes({ZDLE, 'k'}));
    Bytes w = f.link.Written();
    size_t at = static_cast<size_t>(std::search(w.begin(), w.end(), zfile.begin(), zfile.end()) - w.begin());
    Bytes info = Unescape(w, at + zfile.size());
    ASSERT_EQ(info.size(), 1024u);
    std::string text(info.begin(), info.end());
    EXPECT_EQ(text.substr(0, text.find('\0')), "mixed.txt");
    // c_str() reads up to the next NUL, so this is the text between the name's NUL and the
    // padding.
    std::string rest = text.c_str() + text.find('\0') + 1;
    EXPECT_EQ(rest.substr(0, 6), "3000 0");
    // 10 is "mixed.txt" with its NUL; from the end of the text fields up to byte 1024 there must
    // be nothing but zeros.
    EXPECT_TRUE(std::all_of(info.begin() + static_cast<long>(10 + rest.size()), info.end(),
                            [](uint8_t b) { return b == 0; }));
    Feed(f.z, HexHeader(ZSKIP));
    EXPECT_EQ(f.end.Wait(), 0);
    w = f.link.Written();
    EXPECT_EQ(Count(w, BinHeader(ZFIN)), 0u); // no goodbye and no second file
    EXPECT_EQ(Count(w, zfile), 1u);
}

// ---- engine pair -----------------------------------------------------------------------------

struct TZPair {
    TXfZModem sender;
    TXfZModem receiver;
    TPipeLink toReceiver;
    TPipeLink toSender;
    TEndWaiter senderEnd;
    TEndWaiter receiverEnd;
    // One entry per file: OnFileInfo adds -1 and the first OnFileProgress replaces it, later ones
    // leave it alone. It shows from where a file was sent.
    std::vector<int64_t> firstProgress;

    TZPair(std::vector<std::string> files, const std::string& folder)
    {
        sender.Files = std::move(files);
        receiver.TargetFolder = folder;
        receiver.Mode = TXfTransferMode::tmDownload;
        for (TXfZModem* z : {&sender, &receiver})
            z->Timeout = z->StartTimeout = 2000;
        // Each link is named after the engine it feeds: what the sender writes to its Comm goes to
        // the receiver, and the other way round.
        toReceiver.peer = &receiver;
        toSender.peer = &sender;
        sender.Comm = &toReceiver;
        receiver.Comm = &toSender;
        senderEnd.Attach(sender);
        receiverEnd.Attach(receiver);
        receiver.OnFileInfo = [this](TXfProtocol&, const std::string&, int64_t) { firstProgress.push_back(-1); };
        receiver.OnFileProgress = [this](TXfProtocol&, int64_t n) {
            if (!firstProgress.empty() && firstProgress.back() == -1)
                firstProgress.back() = n;
        };
    }
    void Run()
    {
        // Both engines must be running before either end is awaited, as neither can finish without
        // the other's answers.
        sender.Execute();
        receiver.Execute();
        EXPECT_EQ(senderEnd.Wait(), 0);
        EXPECT_EQ(receiverEnd.Wait(), 0);
    }
};

// Only what a cut-short receive kept ("<name>.part") is resumed; any other file of the name is
// never appended to: the data gets a free name.
TEST(ZModemPair, OnlyThePartOfACutShortReceiveIsResumed)
{
    struct TCase {
        const char* name;
        const char* existingName;
        size_t existing;
        int64_t firstProgress; // after the first subpacket: only the rest was sent
        const char* stored;    // where the whole file ends up
    };
    // With 5000 bytes kept, the first subpacket of 1024 brings the progress to 6024. A part of
    // 9000 leaves nothing to send, so it starts at 9000. A new file starts at 0 and shows 1024.
    const TCase cases[] = {
        {"part of a cut-short receive", "r.bin.part", 5000, 6024, "r.bin"},
        {"part holding the whole file", "r.bin.part", 9000, 9000, "r.bin"},
        {"file of the same name", "r.bin", 5000, 1024, "r-1.bin"},
    };
    for (const auto& c : cases) {
        TTempDir dir;
        std::filesystem::create_directories(dir.path() / "in");
        Bytes data = RandomBytes(9000, 8);
        // The existing file is a true beginning of the data in each case, so the name alone
        // decides whether it is resumed.
        Bytes existing(data.begin(), data.begin() + static_cast<long>(c.existing));
        WriteFile(dir / "r.bin", data);
        WriteFile(dir.path() / "in" / c.existingName, existing);
        TZPair pair({dir / "r.bin"}, dir / "in");
        pair.Run();
        EXPECT_EQ(ReadFile(dir.path() / "in" / c.stored), data) << c.name;
        EXPECT_EQ(pair.firstProgress, std::vector<int64_t>{c.firstProgress}) << c.name;
        EXPECT_EQ(pair.receiver.Files, std::vector<std::string>{dir.path() / "in" / c.stored}) << c.name;
        // Once the file is complete its data stands under the final name and no part is left to be
        // resumed later.
        EXPECT_FALSE(std::filesystem::exists(dir.path() / "in" / "r.bin.part")) << c.name;
        if (std::string(c.existingName) == "r.bin") {
            EXPECT_EQ(ReadFile(dir.path() / "in" / "r.bin"), existing) << c.name;
        }
    }
}

TEST(ZModemPair, MissingPathsAreSkipped)
{
    TTempDir dir;
    std::filesystem::create_directories(dir.path() / "in");
    WriteFile(dir / "a.bin", RandomBytes(100, 1));
    WriteFile(dir / "b.bin", RandomBytes(2000, 2));
    struct TCase {
        std::vector<std::string> files;
        std::vector<std::string> received;
    };
    // A missing path between two good ones, a missing path alone, and no files at all: Run expects
    // exit code 0 on both sides each time.
    const TCase cases[] = {
        {{dir / "a.bin", dir / "missing.bin", dir / "b.bin"}, {dir.path() / "in" / "a.bin", dir.path() / "in" / "b.bin"}},
        {{dir / "missing.bin"}, {}},
        {{}, {}},
    };
    for (const auto& c : cases) {
        // Files of an earlier case would make the receiver pick other names, such as "a-1.bin".
        std::filesystem::remove_all(dir.path() / "in");
        std::filesystem::create_directories(dir.path() / "in");
        TZPair pair(c.files, dir / "in");
        pair.Run();
        EXPECT_EQ(pair.receiver.Files, c.received);
    }
}

} // namespace
} // namespace brisel::test
