#include <algorithm>
#include <cctype>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <sys/stat.h>

#include "XfCrc.h"
#include "XfZModemThread.h"

namespace brisel {

using namespace zm;

namespace {

// name NUL size SP 0<octal seconds to the local modification date's midnight>
std::string FileInformation(const std::string& path, int64_t size)
{
    std::string name = BaseName(path);
    for (char& c : name)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    struct stat st {};
    long long days = 0;
    if (stat(path.c_str(), &st) == 0) {
        std::tm local{};
        time_t mtime = st.st_mtime;
        localtime_r(&mtime, &local);
        local.tm_hour = local.tm_min = local.tm_sec = 0;
        days = static_cast<long long>(timegm(&local)) / 86400;
    }
    char date[32];
    std::snprintf(date, sizeof date, "0%llo", days * 86400);
    std::string info = name;
    info.push_back('\0');
    info += std::to_string(size) + " " + date;
    return info;
}

} // namespace

int32_t TXfZModemThread::Transmit()
{
    lastSent_ = 0;
    nextFile_ = 0;
    failure_ = xf::Success;
    TSendState state = TSendState::ReceiverInit;
    while (state != TSendState::Sent && state != TSendState::PeerAborted && state != TSendState::Failed)
        state = SendStep(state);
    switch (state) {
    case TSendState::Sent: return xf::Success;
    case TSendState::PeerAborted: return xf::ExitPeerCancelled;
    default: return failure_;
    }
}

TXfZModemThread::TSendResult TXfZModemThread::SendFailed(int32_t exitCode)
{
    failure_ = exitCode;
    return TSendResult::Failed;
}

TXfZModemThread::TSendState TXfZModemThread::SendStep(TSendState state)
{
    switch (state) {
    case TSendState::ReceiverInit: GetReceiverInit(); return TSendState::NextFile;
    case TSendState::NextFile: {
        if (nextFile_ == files_.size())
            return TSendState::SayBye;
        std::error_code ec;
        const std::string& path = files_[nextFile_++];
        if (!std::filesystem::exists(path, ec))
            return TSendState::NextFile; // a missing path is skipped
        switch (SendFile(path)) {
        case TSendResult::Continue: return TSendState::NextFile;
        // The receiver's ZSKIP ends the whole batch at once, without a goodbye.
        case TSendResult::BatchSkipped: return TSendState::Sent;
        case TSendResult::PeerAborted: return TSendState::ByeAfterAbort;
        case TSendResult::Failed: return TSendState::Failed;
        }
        return TSendState::NextFile;
    }
    case TSendState::SayBye: SayBye(); return TSendState::Sent;
    case TSendState::ByeAfterAbort: SayBye(); return TSendState::PeerAborted;
    case TSendState::Sent:
    case TSendState::PeerAborted:
    case TSendState::Failed: break;
    }
    return state;
}

void TXfZModemThread::GetReceiverInit()
{
    const uint8_t wakeUp[] = {'r', 'z', '\r'};
    SendRaw(wakeUp, sizeof wakeUp);
    SendHexHeader(TZHeader::Position(ZRQINIT, 0));
    for (;;) {
        TZHeader h = GetHeader();
        switch (h.type) {
        case ZRINIT:
            receiverBufferSize_ = h.data[0] + 256u * h.data[1];
            crc32_ = (h.data[3] & CANFC32) != 0;
            return;
        case ZCHALLENGE: {
            TZHeader ack = h;
            ack.type = ZACK;
            SendHexHeader(ack);
            break;
        }
        case ZCOMMAND: SendHexHeader(TZHeader::Position(ZRQINIT, 0)); break;
        case ZRQINIT: break;
        default:
            SendHexHeader(TZHeader::Position(ZNAK, 0));
            CountError(xf::ErrBadHeader, true);
            break;
        }
    }
}

// A file the receiver does not take to its end stays open: EndTransfer closes it.
TXfZModemThread::TSendResult TXfZModemThread::SendFile(const std::string& path)
{
    if (!file_.OpenRead(path)) {
        SendCancel();
        return SendFailed(xf::ExitOpenFailed);
    }
    int64_t size = file_.Size();
    RaiseFileEvent(component_.OnFileInfo, path, size);
    if (TSendResult result = OfferFile(FileInformation(path, size)); result != TSendResult::Continue)
        return result;
    if (TSendResult result = SendData(); result != TSendResult::Continue)
        return result;
    file_.Close();
    return TSendResult::Continue;
}

TXfZModemThread::TSendResult TXfZModemThread::OfferFile(const std::string& info)
{
    uint8_t subpacket[kMaxSubpacket] = {};
    // The last byte stays NUL, however long the name.
    std::copy_n(info.begin(), std::min(info.size(), sizeof subpacket - 1), subpacket);
    auto offer = [&] {
        SendBinaryHeader(TZHeader::Flags(ZFILE, ZCRESUM));
        SendDataSubpacket(subpacket, sizeof subpacket, ZCRCW);
    };
    // A damaged ZFILE header gets no answer of its own from some receivers: offer again.
    TSilenceAction repeat(onSilence_, offer);
    for (;;) {
        offer();
        for (bool offered = true; offered;) {
            TZHeader h = GetHeader();
            switch (h.type) {
            case ZSKIP: return TSendResult::BatchSkipped;
            case ZNAK:
                CountError(xf::ErrNak, true);
                offered = false;
                break;
            case ZRPOS:
                if (HandleRpos(h.Value()) == TSendResult::Failed)
                    return TSendResult::Failed;
                forceZcrcw_ = false;
                return TSendResult::Continue;
            case ZCRC: {
                TZHeader answer = TZHeader::Position(ZCRC, FileCrc());
                SendHexHeader(answer);
                break;
            }
            default: break;
            }
        }
    }
}

TXfZModemThread::TSendResult TXfZModemThread::SendData()
{
    const size_t blockLength =
        receiverBufferSize_ >= 1 && receiverBufferSize_ <= kMaxSubpacket ? receiverBufferSize_ : kMaxSubpacket;
    const int64_t size = file_.Size();
    for (;;) {
        uint8_t frameEnd;
        do {
            repositioned_ = false;
            // A ZCRCW or ZCRCE ended the frame: the receiver now waits for a header.
            if (frameEnded_)
                SendDataHeader();
            std::memset(buffer_, 0, sizeof buffer_);
            long n = file_.Read(buffer_, blockLength);
            if (n < 0) {
                SendCancel();
                return SendFailed(xf::ExitReadFailed);
            }
            if (forceZcrcw_) {
                frameEnd = ZCRCW;
                forceZcrcw_ = false;
            } else {
                frameEnd = file_.Position() >= size ? ZCRCE : ZCRCG;
            }
            SendDataSubpacket(buffer_, static_cast<size_t>(n), frameEnd);
            frameEnded_ = frameEnd != ZCRCG;
            RaiseProgress(file_.Position());
            if (frameEnd == ZCRCW) {
                if (TSendResult result = GetInSync(); result != TSendResult::Continue)
                    return result;
                forceZcrcw_ = false;
            }
            // Reverse channel: a header start from the receiver interrupts the stream.
            for (int c; (c = PeekByte()) >= 0;) {
                if (c == CAN || c == ZPAD) {
                    std::memset(buffer_, 0, sizeof buffer_);
                    DiscardPendingOutput();
                    SendDataSubpacket(buffer_, 0, ZCRCE);
                    frameEnded_ = true;
                    if (TSendResult result = GetInSync(); result != TSendResult::Continue)
                        return result;
                } else {
                    ReadByte();
                }
            }
            if (!WaitOutputEmpty()) {
                SendCancel();
                return SendFailed(xf::ExitCancelled);
            }
            // After a reposition the data must go on from the new place, whatever ended the
            // previous subpacket; an end of file announced now would cut the file short.
        } while (frameEnd != ZCRCE || repositioned_);
        if (SendEndOfFile() == TSendResult::Failed)
            return TSendResult::Failed;
        if (!repositioned_)
            return TSendResult::Continue;
    }
}

// Continue: back to the data after a reposition (repositioned_), or on to the next file.
TXfZModemThread::TSendResult TXfZModemThread::SendEndOfFile()
{
    repositioned_ = false;
    auto sendEof = [this] { SendBinaryHeader(TZHeader::Position(ZEOF, file_.Position())); };
    sendEof();
    // Silence after ZEOF: the receiver may wait elsewhere (its ZRPOS was lost) and ignore an end
    // of file at the wrong place; the probe makes it say where it is.
    TSilenceAction repeat(onSilence_, [this, sendEof] {
        Probe();
        sendEof();
    });
    for (;;) {
        TZHeader h = GetHeader();
        switch (h.type) {
        case ZNAK:
            CountError(xf::ErrNak, true);
            SendBinaryHeader(TZHeader::Position(ZEOF, file_.Position()));
            break;
        case ZRPOS:
            return HandleRpos(h.Value());
        case ZFERR:
            SendCancel();
            return SendFailed(xf::ExitFileError);
        case ZRINIT: return TSendResult::Continue;
        default: SendBinaryHeader(TZHeader::Position(ZEOF, file_.Position())); break;
        }
    }
}

TXfZModemThread::TSendResult TXfZModemThread::HandleRpos(int64_t position)
{
    PurgeInput();
    DiscardPendingOutput();
    if (position > file_.Size() || !file_.Seek(position)) {
        SendHexHeader(TZHeader::Position(ZFERR, 0));
        return SendFailed(xf::ErrReposition);
    }
    SendDataHeader();
    forceZcrcw_ = true;
    repositioned_ = true;
    return TSendResult::Continue;
}

void TXfZModemThread::SendDataHeader()
{
    SendBinaryHeader(TZHeader::Position(ZDATA, file_.Position()));
    frameEnded_ = false;
}

// A data header and an empty ZCRCW subpacket: a receiver at this position answers ZACK, one
// elsewhere answers ZRPOS. Sent when the receiver stays silent while we wait for it.
void TXfZModemThread::Probe()
{
    SendDataHeader();
    SendDataSubpacket(buffer_, 0, ZCRCW);
    frameEnded_ = true;
}

TXfZModemThread::TSendResult TXfZModemThread::GetInSync()
{
    // Our ZCRCW subpacket or the receiver's answer was lost: ask where the receiver stands.
    TSilenceAction probe(onSilence_, [this] { Probe(); });
    for (;;) {
        TZHeader h = GetHeader();
        switch (h.type) {
        case ZACK: return TSendResult::Continue;
        case ZSKIP: return TSendResult::BatchSkipped;
        case ZABORT: return TSendResult::PeerAborted;
        case ZRPOS: return HandleRpos(h.Value());
        case ZCAN: return SendFailed(xf::ExitPeerCancelled);
        default: SendBinaryHeader(TZHeader::Position(ZNAK, 0)); break;
        }
    }
}

void TXfZModemThread::SayBye()
{
    auto sendFin = [this] { SendBinaryHeader(TZHeader::Position(ZFIN, 0)); };
    sendFin();
    TSilenceAction repeat(onSilence_, sendFin);
    for (;;) {
        TZHeader h = GetHeader();
        switch (h.type) {
        case ZNAK:
            CountError(xf::ErrNak, true);
            SendBinaryHeader(TZHeader::Position(ZFIN, 0));
            break;
        case ZFIN: {
            const uint8_t over[] = {'O', 'O'};
            SendRaw(over, sizeof over);
            Pause(500);
            return;
        }
        case ZRINIT:
            // The receiver still waits for a file: our ZFIN was lost. A ZNAK would only make it
            // repeat its ZRINIT until it gives up.
            CountError(xf::ErrBadHeader, true);
            sendFin();
            break;
        default:
            SendBinaryHeader(TZHeader::Position(ZNAK, 0));
            CountError(xf::ErrBadHeader, true);
            break;
        }
    }
}

uint32_t TXfZModemThread::FileCrc()
{
    uint32_t crc = 0xFFFFFFFFu;
    if (!file_.Seek(0))
        return crc;
    uint8_t piece[1024];
    for (long n; (n = file_.Read(piece, sizeof piece)) > 0;)
        crc = Crc32Register(piece, static_cast<size_t>(n), crc);
    return crc;
}

} // namespace brisel
