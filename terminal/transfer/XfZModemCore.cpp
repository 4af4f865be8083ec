/*
 * Forms the wire layer of ZMODEM, turning headers and data subpackets into escaped bytes with a
 * CRC and back. Outgoing bytes gather in out_ and leave by Flush; incoming ones pass through
 * ZReadByte, whose abort check spares the loops above it their own. GetHeader must run before
 * ReceiveDataSubpacket, since a binary header sets crc32_, the CRC width used for later
 * subpackets; a hex header leaves it as it was.
 */
#include <cstring>

#include "XfCrc.h"
#include "XfZModemThread.h"

namespace brisel {

using namespace zm;

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

// Bytes that never go out bare: DLE, XON, XOFF and ZDLE, with or without bit 7.
constexpr std::array<bool, 256> MakeEscapeTable()
{
    std::array<bool, 256> table{};
    for (int c = 0; c < 256; ++c) {
        int low = c & 0x7F;
        table[static_cast<size_t>(c)] = low == 0x10 || low == XON || low == XOFF || low == ZDLE;
    }
    return table;
}
constexpr auto kEscape = MakeEscapeTable();

// Lower case only, as kHexDigits writes it; anything else gives -1, 'A' included.
int HexValue(uint8_t c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

} // namespace

// Low byte first: position 0x12345678 is stored as 78 56 34 12. The cast keeps the low 32 bits.
TZHeader TZHeader::Position(uint8_t type, int64_t position)
{
    TZHeader h;
    h.type = type;
    auto p = static_cast<uint32_t>(position);
    for (size_t i = 0; i < 4; ++i)
        h.data[i] = static_cast<uint8_t>(p >> (8 * i));
    return h;
}

// The flag byte goes last, where Position puts the highest bits.
TZHeader TZHeader::Flags(uint8_t type, uint8_t zf0)
{
    TZHeader h;
    h.type = type;
    h.data[3] = zf0;
    return h;
}

// The top byte is widened first, because shifting 0x80 or more left by 24 does not fit a signed
// int.
uint32_t TZHeader::Value() const
{
    return data[0] | (data[1] << 8) | (data[2] << 16) | (static_cast<uint32_t>(data[3]) << 24);
}

// partialFolder_ may copy folder_, so folder_ must stay declared before it in the class: members
// are initialised in declaration order.
TXfZModemThread::TXfZModemThread(TXfZModem& owner)
    : TXfProtocolThread(owner)
    , component_(owner)
    , files_(owner.Files)
    , folder_(FolderPrefix(owner.TargetFolder))
    , partialFolder_(owner.PartialFolder.empty() ? folder_ : FolderPrefix(owner.PartialFolder))
{
    out_.reserve(2 * kMaxSubpacket + 64);
}

std::shared_ptr<TXfProtocolThread> TXfZModem::CreateThread()
{
    return std::make_shared<TXfZModemThread>(*this);
}

void TXfZModem::TransferFinished(TXfProtocolThread& thread)
{
    if (Mode == TXfTransferMode::tmDownload)
        Files = static_cast<TXfZModemThread&>(thread).received_;
}

void TXfZModemThread::RaiseFileEvent(const TXfProtocol::TFileEvent& event, const std::string& name,
                                     int64_t size)
{
    Raise([&] {
        if (event)
            event(component_, name, size);
    });
}

void TXfZModemThread::RaiseProgress(int64_t byteCount)
{
    Raise([&] {
        if (component_.OnFileProgress)
            component_.OnFileProgress(component_, byteCount);
    });
}

// ---- reading ---------------------------------------------------------------------------------

uint8_t TXfZModemThread::ZReadByte()
{
    uint8_t c = ReadByte();
    if (Aborted()) {
        SendCancel();
        FailTransfer(xf::ExitCancelled);
    }
    return c;
}

// Parity is removed before the flow control test, so 0x91 is dropped as XON too.
uint8_t TXfZModemThread::ReadStripped()
{
    for (;;) {
        uint8_t c = ZReadByte() & 0x7F;
        if (c != XON && c != XOFF)
            return c;
    }
}

// One int tells data from control: a data byte is 0 to 0xFF, a frame end has kFrameEnd set, and a
// malformed escape gives kBadEscape.
int TXfZModemThread::ReadEscaped()
{
    uint8_t c = ZReadByte();
    if (c != ZDLE)
        return c;
    c = ZReadByte();
    for (int skipped = 0; c == CAN; ++skipped) {
        if (skipped == 3)
            FailTransfer(xf::ExitPeerCancelled); // five CAN in a row, the ZDLE counted
        c = ZReadByte();
    }
    switch (c) {
    case ZCRCE:
    case ZCRCG:
    case ZCRCQ:
    case ZCRCW: return kFrameEnd | c;
    case ZRUB0: return 0x7F;
    case ZRUB1: return 0xFF;
    // An escaped byte travels with bit 6 flipped, so 0x58 after ZDLE gives 0x18. Codes outside
    // 0x40-0x5F and 0xC0-0xDF are rejected.
    default: return (c & 0x60) == 0x40 ? c ^ 0x40 : kBadEscape;
    }
}

// ---- writing ---------------------------------------------------------------------------------

void TXfZModemThread::AppendEscaped(uint8_t byte)
{
    // A CR after '@' is escaped as well, because some packet networks take that pair as a command;
    // it goes out as ZDLE 0x4D. lastSent_ holds the byte as sent, not as given.
    if (kEscape[byte] || ((byte & 0x7F) == '\r' && (lastSent_ & 0x7F) == '@')) {
        out_.push_back(ZDLE);
        byte ^= 0x40;
    }
    out_.push_back(byte);
    lastSent_ = byte;
}

// lastSent_ is kept, so the '@' rule also holds across two writes.
void TXfZModemThread::Flush()
{
    Write(out_.data(), out_.size());
    out_.clear();
}

void TXfZModemThread::SendRaw(const uint8_t* data, size_t size)
{
    out_.insert(out_.end(), data, data + size);
    Flush();
}

void TXfZModemThread::SendHexHeader(const TZHeader& header)
{
    uint8_t raw[5] = {header.type, header.data[0], header.data[1], header.data[2], header.data[3]};
    // The CRC covers type and data, high byte first. Hex digits need no escaping, so they bypass
    // AppendEscaped: 0x1f becomes the characters 1 and f.
    uint16_t crc = Crc16(raw, sizeof raw);
    const uint8_t crcBytes[2] = {static_cast<uint8_t>(crc >> 8), static_cast<uint8_t>(crc)};
    out_.insert(out_.end(), {ZPAD, ZPAD, ZDLE, ZHEX});
    auto hex = [this](uint8_t b) {
        out_.push_back(static_cast<uint8_t>(kHexDigits[b >> 4]));
        out_.push_back(static_cast<uint8_t>(kHexDigits[b & 15]));
    };
    for (uint8_t b : raw)
        hex(b);
    for (uint8_t b : crcBytes)
        hex(b);
    out_.push_back('\r');
    out_.push_back('\n');
    Flush();
}

void TXfZModemThread::SendBinaryHeader(const TZHeader& header)
{
    uint8_t raw[5] = {header.type, header.data[0], header.data[1], header.data[2], header.data[3]};
    // A streaming sender takes the first byte of our header off the line to see whether we want
    // attention, and then hunts for a header start: a second ZPAD leaves it one (as hex headers do).
    if (mode_ == TXfTransferMode::tmDownload)
        out_.push_back(ZPAD);
    out_.insert(out_.end(), {ZPAD, ZDLE, crc32_ ? ZBIN32 : ZBIN});
    for (uint8_t b : raw)
        AppendEscaped(b);
    if (crc32_) {
        // Taken over the bare bytes, before escaping, and sent low byte first, unlike the 16 bit
        // CRC.
        uint32_t crc = ~Crc32Register(raw, sizeof raw);
        for (int i = 0; i < 4; ++i)
            AppendEscaped(static_cast<uint8_t>(crc >> (8 * i)));
    } else {
        uint16_t crc = Crc16(raw, sizeof raw);
        AppendEscaped(static_cast<uint8_t>(crc >> 8));
        AppendEscaped(static_cast<uint8_t>(crc));
    }
    Flush();
}

void TXfZModemThread::SendDataSubpacket(const uint8_t* data, size_t size, uint8_t frameEnd)
{
    for (size_t i = 0; i < size; ++i)
        AppendEscaped(data[i]);
    out_.push_back(ZDLE);
    out_.push_back(frameEnd);
    lastSent_ = frameEnd;
    if (crc32_) {
        // The frame end counts in the CRC though the ZDLE before it does not, so a damaged end
        // code is noticed too.
        uint32_t crc = ~UpdateCrc32(Crc32Register(data, size), frameEnd);
        for (int i = 0; i < 4; ++i)
            AppendEscaped(static_cast<uint8_t>(crc >> (8 * i)));
    } else {
        uint16_t crc = UpdateCrc16(Crc16(data, size), frameEnd);
        AppendEscaped(static_cast<uint8_t>(crc >> 8));
        AppendEscaped(static_cast<uint8_t>(crc));
    }
    // Streamed subpackets go out a few at a time: fewer, larger writes keep a fast line full.
    // Anything that waits for the receiver flushes first, so nothing is held back then.
    if (frameEnd != ZCRCG || out_.size() >= kStreamChunk)
        Flush();
}

// Clearing out_ matters as much as PurgeOutput: bytes gathered there would otherwise go out with
// the next Flush.
void TXfZModemThread::DiscardPendingOutput()
{
    out_.clear();
    PurgeOutput();
}

void TXfZModemThread::WriteCancelSequence()
{
    PurgeInput();
    DiscardPendingOutput();
    // GetHeader gives up at five CAN in a row, so eight leave three to spare.
    for (int i = 0; i < 8; ++i) {
        WriteByte(CAN);
        Pause(100, false);
    }
    const uint8_t backspaces[10] = {8, 8, 8, 8, 8, 8, 8, 8, 8, 8};
    Write(backspaces, sizeof backspaces);
}

void TXfZModemThread::Silence()
{
    if (onSilence_)
        onSilence_();
}

// ---- headers and subpackets ------------------------------------------------------------------

bool TXfZModemThread::ReadHexHeader(TZHeader& header)
{
    // Type, four data bytes and a two-byte CRC arrive as 14 digits. The caller's header is written
    // only after the CRC has matched.
    uint8_t raw[7];
    for (uint8_t& b : raw) {
        int high = HexValue(ReadStripped());
        int low = high < 0 ? -1 : HexValue(ReadStripped());
        if (low < 0)
            return false;
        b = static_cast<uint8_t>(high << 4 | low);
    }
    if (Crc16(raw, 5) != (raw[5] << 8 | raw[6]))
        return false;
    // Takes the CR and LF off the line, so they are not read as the start of data that follows.
    if ((PeekByte() & 0x7F) == '\r') {
        ReadByte();
        ReadByte();
    }
    header.type = raw[0];
    std::memcpy(header.data.data(), raw + 1, 4);
    return true;
}

bool TXfZModemThread::ReadBinaryHeader(TZHeader& header, bool crc32)
{
    uint8_t raw[9];
    // Lengths count unescaped bytes: type 1, data 4, CRC 4 or 2.
    size_t length = crc32 ? 9 : 7;
    for (size_t i = 0; i < length; ++i) {
        int v = ReadEscaped();
        if (v < 0 || v > 0xFF)
            return false;
        raw[i] = static_cast<uint8_t>(v);
    }
    if (crc32) {
        uint32_t crc = ~Crc32Register(raw, 5);
        for (int i = 0; i < 4; ++i)
            if (raw[5 + i] != static_cast<uint8_t>(crc >> (8 * i)))
                return false;
    } else if (Crc16(raw, 5) != (raw[5] << 8 | raw[6])) {
        return false;
    }
    header.type = raw[0];
    std::memcpy(header.data.data(), raw + 1, 4);
    return true;
}

TZHeader TXfZModemThread::GetHeader()
{
    for (;;) {
        uint8_t previous = 0;
        uint8_t last = 0;
        int cans = 0;
        for (;;) {
            uint8_t c = ReadStripped();
            // ZDLE is the same byte as CAN, so it is counted and skipped here. ZPAD ZDLE ZHEX is
            // therefore seen as ZPAD followed directly by ZHEX, while five in a row mean a cancel.
            if (c == CAN) {
                if (++cans == 5)
                    FailTransfer(xf::ExitPeerCancelled);
                continue;
            }
            cans = 0;
            previous = last;
            last = c;
            if (previous == ZPAD && (last == ZHEX || last == ZBIN || last == ZBIN32))
                break;
        }
        TZHeader header;
        bool good;
        if (last == ZHEX) {
            good = ReadHexHeader(header);
        } else {
            crc32_ = last == ZBIN32;
            good = ReadBinaryHeader(header, crc32_);
        }
        if (good)
            return header;
        // A sender stops its stream; a receiver's pending output is its answer (a ZRPOS
        // just sent), which must still reach the sender.
        if (mode_ == TXfTransferMode::tmUpload)
            DiscardPendingOutput();
        CountError(xf::ErrBadHeader, true);
    }
}

// The buffer must hold kMaxSubpacket bytes. Its contents and size count only when a frame end is
// returned, not after kBadSubpacket.
int TXfZModemThread::ReceiveDataSubpacket(uint8_t* buffer, size_t& size)
{
    size = 0;
    for (;;) {
        // Copies a plain run up to the next ZDLE in one go; ReadEscaped then takes the escape, or
        // the next byte if the run was cut short.
        size += TakeUntil(buffer + size, kMaxSubpacket - size, ZDLE);
        int v = ReadEscaped();
        // Tested before the frame end bit, which a negative code could also have set.
        if (v == kBadEscape)
            return kBadSubpacket;
        if (v & kFrameEnd) {
            auto frameEnd = static_cast<uint8_t>(v & 0xFF);
            uint8_t crc[4];
            size_t crcLength = crc32_ ? 4 : 2;
            for (size_t i = 0; i < crcLength; ++i) {
                int b = ReadEscaped();
                if (b < 0 || b > 0xFF)
                    return kBadSubpacket;
                crc[i] = static_cast<uint8_t>(b);
            }
            if (crc32_) {
                uint32_t expect = ~UpdateCrc32(Crc32Register(buffer, size), frameEnd);
                for (size_t i = 0; i < 4; ++i)
                    if (crc[i] != static_cast<uint8_t>(expect >> (8 * i)))
                        return kBadSubpacket;
            } else {
                uint16_t expect = UpdateCrc16(Crc16(buffer, size), frameEnd);
                if ((crc[0] << 8 | crc[1]) != expect)
                    return kBadSubpacket;
            }
            overlongRun_ = 0;
            return frameEnd;
        }
        // A full buffer is still fine when a frame end comes next; only a further data byte makes
        // the subpacket too long.
        if (size == kMaxSubpacket) {
            // Noise on a frame end runs the data on past it: a bad subpacket like any other.
            // Only a peer that keeps sending longer subpackets than we take is given up on.
            if (++overlongRun_ == kOverlongLimit) {
                SendCancel();
                FailTransfer(xf::ExitSubpacketTooLong);
            }
            return kBadSubpacket;
        }
        buffer[size++] = static_cast<uint8_t>(v);
    }
}

} // namespace brisel
