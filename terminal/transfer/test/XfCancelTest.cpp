// Cancel in every state a transfer can wait in: the transfer ends soon, whatever the peer does.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <thread>

#include "XfFrames.h"
#include "XfTestSupport.h"
#include "transfer/XfXYModem.h"
#include "transfer/XfZModem.h"

namespace brisel::test {
namespace {

using Clock = std::chrono::steady_clock;

// The receiver's first header. 0x23 is CANFDX | CANOVIO | CANFC32 (0x01 + 0x02 + 0x20); the zeros
// in the first two bytes announce no buffer limit.
const Bytes kZrinitOfReceiver = HexHeader(ZRINIT, {0, 0, 0, 0x23});

Bytes ZFileInfo(const std::string& name, const std::string& rest)
{
    // The zero byte ends the name and must stay in the data, so it is pushed separately; `rest` is
    // "size date", as in "5000 0".
    Bytes info = Text(name);
    info.push_back(0);
    return Concat({info, Text(rest)});
}

Bytes YHeader(const std::string& name, const std::string& size)
{
    // Zero-filled, so the unused tail is the padding of block 0. Name, NUL and size together must
    // fit in 128 bytes, because the copy below does not check.
    Bytes header(128, 0);
    std::string info = name + '\0' + size;
    std::memcpy(header.data(), info.data(), info.size());
    return Block(0, header, true);
}

struct TCancelCase {
    const char* name;
    TProto proto;
    bool send;
    // Plays the peer up to the state; false when the engine never got there.
    std::function<bool(TXfProtocol&, TScriptLink&)> reach;
    // Not ExitCancelled in every case: a YMODEM receive still without a file header gives
    // ExitNoSender, and a transfer that had already failed keeps its own code.
    int32_t expected;
    // The peer goes on sending after the cancel, as a streaming sender does.
    bool peerStreamsOn = false;
};

TEST(EveryEngine, CancelEndsTheTransferSoonInEveryState)
{
    // The pauses add up to 6 s, twice the 3 s limit checked at the end, so a Cancel that sat them
    // out would fail the case.
    const Bytes attentionPauses = Concat({Text("ATTN"), {0xDE, 0xDE, 0xDE}}); // three 2-second pauses
    const TCancelCase cases[] = {
        {"ZMODEM receive, waiting for the sender", TProto::Z, false,
         [](TXfProtocol&, TScriptLink& l) { return l.WaitForBytes(kZrinitOfReceiver); }, xf::ExitCancelled},
        {"ZMODEM receive, in the middle of a file", TProto::Z, false,
         [](TXfProtocol& e, TScriptLink& l) {
             Feed(e, Concat({BinHeader(ZFILE), Subpacket(ZFileInfo("a.bin", "5000 0"), 'k')}));
             if (!l.WaitForBytes(BinHeader(ZRPOS)))
                 return false;
             // 'i' (ZCRCG) keeps the frame open and asks for no answer, so there is nothing to
             // wait for: 100 of 5000 bytes have been sent and the receiver wants more.
             Feed(e, Concat({BinHeader(ZDATA), Subpacket(Bytes(100, 'a'), 'i')}));
             return true;
         },
         xf::ExitCancelled},
        {"ZMODEM receive, pausing in the attention string", TProto::Z, false,
         [&](TXfProtocol& e, TScriptLink& l) {
             Feed(e, Concat({BinHeader(ZSINIT), Subpacket(attentionPauses, 'k')}));
             if (!l.WaitForBytes(HexHeader(ZACK)))
                 return false;
             Feed(e, Concat({BinHeader(ZFILE), Subpacket(ZFileInfo("a.bin", "5000 0"), 'k')}));
             if (!l.WaitForBytes(BinHeader(ZRPOS)))
                 return false;
             // A damaged subpacket: the receiver sends the attention string before asking again.
             Feed(e, Concat({BinHeader(ZDATA), Subpacket(Bytes(100, 'a'), 'h', true)}));
             // The text comes before the pause bytes, so once it is on the link the pauses are
             // still ahead or just starting.
             return l.WaitForBytes(Text("ATTN"));
         },
         xf::ExitCancelled},
        {"ZMODEM receive, waiting for the goodbye", TProto::Z, false,
         [](TXfProtocol& e, TScriptLink& l) {
             // The receiver answers with its own ZFIN and then waits for the "OO" that this peer
             // never sends.
             Feed(e, HexHeader(ZFIN));
             return l.WaitForBytes(HexHeader(ZFIN));
         },
         xf::ExitCancelled},
        {"ZMODEM send, waiting for the receiver", TProto::Z, true,
         [](TXfProtocol&, TScriptLink& l) { return l.WaitForBytes(HexHeader(ZRQINIT)); }, xf::ExitCancelled},
        {"ZMODEM send, waiting for the receiver after the end of file", TProto::Z, true,
         [](TXfProtocol& e, TScriptLink& l) {
             Feed(e, HexHeader(ZRINIT));
             // ZCRCW ends the file information, so the whole offer is out before it is answered.
             if (!l.WaitForBytes({ZDLE, 'k'}))
                 return false;
             Feed(e, BinHeader(ZRPOS));
             // 5000 is 0x1388, low byte first: 88 13 00 00. The engine has sent everything and
             // waits in SendEndOfFile.
             return l.WaitForBytes(BinHeader(ZEOF, {0x88, 0x13, 0, 0}));
         },
         xf::ExitCancelled},
        {"ZMODEM send, waiting for the answer to a ZCRCW", TProto::Z, true,
         [](TXfProtocol& e, TScriptLink& l) {
             Feed(e, HexHeader(ZRINIT));
             if (!l.WaitForBytes(BinHeader(ZFILE, {0, 0, 0, 3})))
                 return false;
             Feed(e, BinHeader(ZRPOS));
             // The first pass holds no ZCRCW, since OfferFile clears forceZcrcw_ after the
             // receiver's ZRPOS. Only a ZRPOS answering the ZEOF leaves it set for the next
             // subpacket.
             if (!l.WaitForBytes(BinHeader(ZEOF, {0x88, 0x13, 0, 0})))
                 return false;
             // Forgets the ZCRCW that ended the file offer, which the count below would otherwise
             // include.
             l.Clear();
             // Asked again from the start: the first subpacket ends with ZCRCW and waits.
             Feed(e, BinHeader(ZRPOS));
             return l.WaitFor([](const Bytes& w) { return Count(w, {ZDLE, 'k'}) == 1; });
         },
         xf::ExitCancelled},
        {"XMODEM receive, waiting for a block", TProto::X1K, false,
         [](TXfProtocol&, TScriptLink& l) { return l.WaitForBytes({'C'}); }, xf::ExitCancelled},
        {"XMODEM send, waiting for the answer to a block", TProto::X1K, true,
         [](TXfProtocol& e, TScriptLink& l) {
             Feed(e, {'C'});
             // A full 1K block: 3 bytes of start and block number, 1024 of data, 2 of CRC.
             return l.WaitFor([](const Bytes& w) { return w.size() >= 3 + 1024 + 2; });
         },
         xf::ExitCancelled},
        {"YMODEM receive, waiting for a file header", TProto::Y, false,
         [](TXfProtocol&, TScriptLink& l) { return l.WaitForBytes({'C'}); }, xf::ExitNoSender},
        {"YMODEM receive, waiting for the next block", TProto::Y, false,
         [](TXfProtocol& e, TScriptLink& l) {
             Feed(e, YHeader("a.bin", "3000"));
             if (!l.WaitForBytes({ACK, 'C'}))
                 return false;
             Feed(e, Block(1, Bytes(1024, 'a'), true));
             // The last ACK is for block 1; with 1024 of 3000 bytes in, the receiver now waits for
             // block 2.
             return l.WaitForBytes({ACK, 'C', ACK});
         },
         xf::ExitCancelled},
        {"YMODEM-G receive, while the sender streams on", TProto::YG, false,
         [](TXfProtocol& e, TScriptLink& l) {
             Feed(e, YHeader("a.bin", "300000"));
             if (!l.WaitForBytes({'G', 'G'}))
                 return false;
             // YMODEM-G acknowledges no data blocks, so there is no reply to wait for here.
             Feed(e, Block(1, Bytes(1024, 'a'), true));
             return true;
         },
         xf::ExitCancelled, true},
        {"YMODEM-G receive, stopping the stream of a failed transfer", TProto::YG, false,
         [](TXfProtocol& e, TScriptLink& l) {
             Feed(e, YHeader("a.bin", "300000"));
             if (!l.WaitForBytes({'G', 'G'}))
                 return false;
             Feed(e, Block(3, Bytes(1024, 'a'), true)); // a block number out of turn
             // The two CANs show that the engine has failed by itself before Cancel is called,
             // hence ExitProtocol below.
             return l.WaitForBytes({'G', 'G', CAN, CAN});
         },
         xf::ExitProtocol, true},
    };
    for (const TCancelCase& c : cases) {
        TTempDir dir;
        WriteFile(dir / "s.bin", RandomBytes(5000, 1));
        // XMODEM carries no file name, so its receiver needs the path here; the other receivers
        // get names from the sender and an empty list.
        std::vector<std::string> files;
        if (c.send)
            files = {dir / "s.bin"};
        else if (c.proto == TProto::X1K)
            files = {dir / "in.bin"};
        // Declared before the engine, so that the link and the waiter outlive it.
        TScriptLink link;
        TEndWaiter end;
        auto engine = MakeEngine(c.proto, c.send, files, dir.path().string(), 5000);
        engine->Comm = &link;
        end.Attach(*engine);
        engine->Execute();
        // Leaves the whole test on failure; the peer thread is not started yet, so none is left
        // unjoined.
        ASSERT_TRUE(c.reach(*engine, link)) << c.name;

        std::atomic<bool> ended{false};
        std::thread peer;
        if (c.peerStreamsOn) {
            peer = std::thread([&] {
                // Goes on after block 1 and wraps from 255 to 0, as the protocol's block numbers
                // do.
                uint8_t number = 2;
                // The 10 s bound ends the thread even if the engine never does, within the 20 s
                // allowed below.
                for (auto until = Clock::now() + std::chrono::seconds(10); !ended && Clock::now() < until; ++number)
                    Feed(*engine, Block(number, Bytes(1024, 'b'), true));
            });
        }
        auto cancelled = Clock::now();
        engine->Cancel();
        int32_t code = end.Wait(20000);
        double seconds = std::chrono::duration<double>(Clock::now() - cancelled).count();
        // Set before the join, which would otherwise last until the peer's 10 s are over; the time
        // is already taken, so the join does not count.
        ended = true;
        if (peer.joinable())
            peer.join();
        EXPECT_EQ(code, c.expected) << c.name;
        // Well before the pauses and waits the peer could otherwise hold it in (6 s and more).
        EXPECT_LT(seconds, 3.0) << c.name;
    }
}

} // namespace
} // namespace brisel::test
