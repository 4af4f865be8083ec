#include "XfXYModem.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "XfCrc.h"

namespace brisel {

using namespace xy;

TXfXYModemThread::TXfXYModemThread(TXfXYModem& owner, uint8_t protocolStart)
    : TXfProtocolThread(owner)
    , component_(owner)
    , protocolStart_(protocolStart)
{
}

void TXfXYModemThread::WriteCancelSequence()
{
    const uint8_t cancel[] = {CAN, CAN};
    Write(cancel, sizeof cancel);
}

// A streaming (G) sender reads nothing until its EOT, and may throw away what came before it:
// so the rest of its stream is eaten and its EOT answered with the cancel sequence, until the
// line goes quiet. The stream is followed block by block, since the data itself is full of EOT
// and CAN bytes; where noise has broken the framing it is searched byte by byte. A sender that
// goes quiet without an answer seen to its EOT (lost in the noise, or taken for data) may wait
// for one: it gets the cancel sequence once more.
void TXfXYModemThread::StopPeer(int32_t exitCode)
{
    TXfProtocolThread::StopPeer(exitCode);
    // A transfer the user cancelled ends at once: the rest of the stream goes to the terminal.
    if (mode_ != TXfTransferMode::tmDownload || protocolStart_ != StartG || exitCode == xf::ExitCancelled)
        return;
    const int quietMs = std::min(timeout_, 2000);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    size_t skip = 0;      // bytes left of the block being passed over
    bool canSeen = false; // the last header byte was CAN
    bool answered = true; // nothing arrived since the peer was last told to stop
    uint8_t chunk[1024];
    while (std::chrono::steady_clock::now() < deadline) {
        size_t n = TakeAny(chunk, sizeof chunk, quietMs);
        if (n == 0)
            break;
        for (size_t i = 0; i < n; ++i) {
            if (skip > 0) {
                --skip;
                continue;
            }
            const uint8_t c = chunk[i];
            answered = answered && c == CAN;
            if (c == SOH || c == STX) {
                skip = 2 + (c == SOH ? 128 : 1024) + 2; // number, complement, data, CRC
            } else if (c == EOT) {
                WriteCancelSequence();
                answered = true;
            } else if (c == CAN && canSeen) {
                answered = true; // the peer cancelled
            }
            canSeen = c == CAN && !canSeen;
        }
    }
    if (!answered)
        WriteCancelSequence();
}

void TXfXYModemThread::RaiseFileInfo(const std::string& name, int64_t size)
{
    Raise([&] {
        if (component_.OnFileInfo)
            component_.OnFileInfo(component_, name, size);
    });
}

void TXfXYModemThread::RaisePacket(int64_t packet, int64_t byteCount)
{
    Raise([&] {
        if (component_.OnPacketEvent)
            component_.OnPacketEvent(component_, packet, byteCount);
    });
}

uint8_t TXfXYModemThread::WaitStart()
{
    for (int tries = Tries(); tries > 0; --tries) {
        uint8_t c = ReadByte();
        if (Aborted()) {
            SendCancel();
            FailTransfer(xf::ExitCancelled);
        }
        if (c == NAK || c == StartCrc || (c == StartG && (strict_ || protocolStart_ == StartG))) {
            // A receiver repeats its start character until the first block comes: copies
            // already queued are not replies to that block.
            while (PeekByte() == c)
                ReadByte();
            return c;
        }
        if (strict_)
            CountError(xf::ErrUnexpected, false);
    }
    FailTransfer(xf::ExitProtocol);
}

void TXfXYModemThread::SendPacket(uint32_t number, size_t size, uint8_t start)
{
    uint8_t frame[3 + 1024 + 2];
    frame[0] = size == 1024 ? STX : SOH;
    frame[1] = static_cast<uint8_t>(number);
    frame[2] = static_cast<uint8_t>(255 - frame[1]);
    std::memcpy(frame + 3, packet_, size);
    size_t length = 3 + size;
    if (start == NAK) {
        frame[length++] = Checksum8(packet_, size);
    } else {
        uint16_t crc = Crc16(packet_, size);
        frame[length++] = static_cast<uint8_t>(crc >> 8);
        frame[length++] = static_cast<uint8_t>(crc);
    }
    for (;;) {
        if (Aborted()) {
            SendCancel();
            FailTransfer(xf::ExitCancelled);
        }
        Write(frame, length);
        if (start == StartG) {
            if (PeekByte() == CAN)
                FailTransfer(xf::ExitPeerCancelled);
            return;
        }
        for (;;) {
            uint8_t c = ReadByte();
            if (c == ACK)
                return;
            if (c == NAK) {
                CountError(xf::ErrBadBlock, true);
                break;
            }
            if (c == CAN)
                FailTransfer(xf::ExitPeerCancelled);
            if (c == 0)
                break; // resend after the abort check
            // The receiver repeated its start character before this first block reached it.
            if (number <= 1 && c == start && start != NAK)
                continue;
            if (strict_)
                FailTransfer(xf::ExitProtocol);
        }
    }
}

void TXfXYModemThread::SendEOT()
{
    for (int tries = Tries(); tries > 0; --tries) {
        WriteByte(EOT);
        uint8_t c = ReadByte();
        if (c == 0 && Aborted()) {
            SendCancel();
            FailTransfer(xf::ExitCancelled);
        }
        if (c == ACK)
            return;
        // Receivers that guard against a noise-made EOT answer the first one with NAK.
        if (c == NAK)
            continue;
        if (c == CAN)
            FailTransfer(xf::ExitPeerCancelled);
        if (strict_)
            CountError(xf::ErrUnexpected, false);
    }
    FailTransfer(xf::ExitProtocol);
}

TXfXYModemThread::TBlockResult TXfXYModemThread::ReceivePacket(uint32_t number, uint8_t start,
                                                               size_t& size)
{
    bool eotSeen = false;
    for (;;) {
        std::memset(packet_, 0, sizeof packet_);
        uint8_t header = ReadByte();
        switch (header) {
        case SOH: size = 128; break;
        case STX: size = 1024; break;
        case 0: size = 0; break;
        case EOT:
            // A lone EOT could be a damaged header; only a repeated one ends the file, so a
            // noise-made EOT can never pass a truncated file as complete. Streaming has no repeat.
            if (eotSeen || start == StartG) {
                WriteByte(ACK);
                return TBlockResult::EndOfFile;
            }
            eotSeen = true;
            WriteByte(NAK);
            continue;
        case CAN: FailTransfer(xf::ExitPeerCancelled);
        default: FailTransfer(xf::ExitProtocol);
        }
        uint8_t blockNumber = ReadByte();
        ReadByte(); // complement, not checked: the check value guards the data
        for (size_t got = 0; got < size;) {
            got += TakeUntil(packet_ + got, size - got);
            if (got < size)
                packet_[got++] = ReadByte();
        }
        bool good;
        if (start == NAK) {
            good = ReadByte() == Checksum8(packet_, size);
        } else {
            uint16_t crc = static_cast<uint16_t>(ReadByte() << 8);
            crc = static_cast<uint16_t>(crc | ReadByte());
            good = crc == Crc16(packet_, size);
        }
        if (Aborted()) {
            SendCancel();
            FailTransfer(xf::ExitCancelled);
        }
        if (blockNumber != static_cast<uint8_t>(number)) {
            SendCancel();
            FailTransfer(xf::ExitProtocol);
        }
        if (good && header != 0)
            return TBlockResult::Block;
        CountError(xf::ErrBadBlock, true);
        WriteByte(NAK);
        eotSeen = false;
    }
}

void TXfXYModemThread::TransmitFile(const std::string& name)
{
    if (!file_.OpenRead(name)) {
        SendCancel();
        FailTransfer(xf::ExitOpenFailed);
    }
    int64_t size = file_.Size();
    RaiseFileInfo(name, size);
    uint8_t start = WaitStart();
    size_t blockSize = start == NAK ? 128 : 1024;
    // With the size announced in block 0 an empty file needs no block at all; a block of
    // padding would turn it into 1024 zero bytes at receivers that do not trim.
    bool sized = component_.SizeAnnounced();
    for (uint32_t number = 1; !(sized && size == 0); ++number) {
        std::memset(packet_, 0, sizeof packet_);
        if (file_.Read(packet_, blockSize) < 0) {
            SendCancel();
            FailTransfer(xf::ExitReadFailed);
        }
        SendPacket(number, blockSize, start);
        RaisePacket(number, file_.Position());
        if (file_.Position() >= size)
            break;
    }
    SendEOT();
    file_.Close();
}

bool TXfXYModemThread::SendStartUntilData(uint8_t start)
{
    for (int tries = 0; tries < 10; ++tries) {
        WriteByte(start);
        if (WaitForData(startTimeout_))
            return true;
        if (Aborted())
            return false;
        CountError(xf::ErrTimeout, false);
    }
    FailTransfer(xf::ExitNoSender);
}

std::string TXfXYModemThread::ReceiveFile(const std::string& name, int64_t expectedSize, uint8_t start)
{
    std::string path = UniqueFileName(name);
    if (!file_.Create(path)) {
        SendCancel();
        FailTransfer(xf::ExitCreateFailed);
    }
    RaiseFileInfo(path, std::max<int64_t>(expectedSize, 0));
    if (!SendStartUntilData(start)) {
        SendCancel();
        FailTransfer(xf::ExitCancelled);
    }
    for (uint32_t number = 1;; ++number) {
        size_t size = 0;
        if (ReceivePacket(number, start, size) == TBlockResult::EndOfFile)
            break;
        if (expectedSize >= 0)
            size = static_cast<size_t>(std::clamp<int64_t>(expectedSize - file_.Position(), 0,
                                                           static_cast<int64_t>(size)));
        if (!file_.Write(packet_, size)) {
            SendCancel();
            FailTransfer(xf::ExitWriteFailed);
        }
        RaisePacket(number, file_.Position());
        if (start != StartG)
            WriteByte(ACK);
    }
    if (expectedSize >= 0 && expectedSize != kSizeUnknown && file_.Position() != expectedSize) {
        SendCancel();
        FailTransfer(xf::ExitSizeMismatch);
    }
    if (!file_.Close())
        FailTransfer(xf::ExitWriteFailed);
    return path;
}

} // namespace brisel
