#include <cstring>
#include <filesystem>
#include <sys/statvfs.h>

#include "XfZModemThread.h"

namespace brisel {

using namespace zm;

namespace {
constexpr uint8_t kReceiverFlags = CANFDX | CANOVIO | CANFC32;
}

int32_t TXfZModemThread::Receive()
{
    lastSent_ = 0;
    zsinitSeen_ = false;
    failure_ = xf::Success;
    TReceiveState state = TReceiveState::AwaitFile;
    while (state != TReceiveState::SessionOver && state != TReceiveState::Failed)
        state = ReceiveStep(state);
    return state == TReceiveState::SessionOver ? xf::Success : failure_;
}

TXfZModemThread::TReceiveState TXfZModemThread::ReceiveStep(TReceiveState state)
{
    switch (state) {
    case TReceiveState::AwaitFile: return AwaitFile();
    case TReceiveState::OpenFile: return OpenFile();
    case TReceiveState::ReceiveData: return ReceiveData();
    case TReceiveState::CloseFile: return CloseFile();
    case TReceiveState::SessionOver:
    case TReceiveState::Failed: break;
    }
    return state;
}

TXfZModemThread::TReceiveState TXfZModemThread::Fail(int32_t exitCode)
{
    failure_ = exitCode;
    return TReceiveState::Failed;
}

TXfZModemThread::TReceiveState TXfZModemThread::CancelAndFail(int32_t exitCode)
{
    SendCancel();
    return Fail(exitCode);
}

// Greets the sender until it offers a file (OpenFile) or ends the session.
TXfZModemThread::TReceiveState TXfZModemThread::AwaitFile()
{
    const TZHeader zrinit = TZHeader::Flags(ZRINIT, kReceiverFlags);
    // A ZRINIT lost before the sender listened would leave both sides waiting.
    TSilenceAction repeat(onSilence_, [&] { SendHexHeader(zrinit); });
    for (int attempt = 0; attempt < 11; ++attempt) {
        SendHexHeader(zrinit);
        for (bool attempting = true; attempting;) {
            TZHeader h = GetHeader();
            size_t size = 0;
            switch (h.type) {
            case ZRQINIT: SendHexHeader(zrinit); break;
            case ZSINIT: {
                attention_.fill(0);
                int end = ReceiveDataSubpacket(buffer_, size);
                if (end == ZCRCW && size <= kMaxAttention) {
                    std::memcpy(attention_.data(), buffer_, size);
                    zsinitSeen_ = true;
                    SendHexHeader(TZHeader::Position(ZACK, 0));
                } else {
                    // A longer attention string than the protocol's 32 bytes is refused: its
                    // pause bytes alone could hold up every resynchronisation for minutes.
                    SendHexHeader(TZHeader::Position(ZNAK, 0));
                    CountError(end == ZCRCW ? xf::ErrBadHeader : xf::ErrBadBlock, true);
                }
                break;
            }
            case ZFILE:
                resume_ = h.data[3] == ZCRESUM;
                std::memset(buffer_, 0, sizeof buffer_);
                if (ReceiveDataSubpacket(buffer_, size) == ZCRCW) {
                    ParseFileInfo(size);
                    return TReceiveState::OpenFile;
                }
                SendHexHeader(TZHeader::Position(ZNAK, 0));
                CountError(xf::ErrBadBlock, true);
                break;
            case ZNAK:
                CountError(xf::ErrNak, true);
                attempting = false;
                break;
            case ZFIN:
                if (AnswerBye())
                    return TReceiveState::SessionOver;
                SendHexHeader(TZHeader::Position(ZNAK, 0));
                CountError(xf::ExitProtocol, true);
                break;
            case ZCAN: return Fail(xf::ExitPeerCancelled);
            case ZFREECNT: {
                struct statvfs vfs {};
                uint64_t bytes = statvfs(".", &vfs) == 0 ? uint64_t{vfs.f_bavail} * vfs.f_frsize : 0;
                SendHexHeader(TZHeader::Position(ZACK, static_cast<int64_t>(std::min<uint64_t>(bytes, 0xFFFFFFFFu))));
                break;
            }
            case ZCOMMAND:
                if (RefuseCommand())
                    return TReceiveState::SessionOver;
                SendHexHeader(TZHeader::Position(ZNAK, 0));
                CountError(xf::ErrCommandRefused, true);
                break;
            case ZEOF:
                // The sender repeats its end of file: our ZRINIT after it was lost.
                CountError(xf::ErrBadHeader, true);
                SendHexHeader(zrinit);
                break;
            default: CountError(xf::ErrBadHeader, true); break;
            }
        }
    }
    return Fail(xf::ExitNoSender);
}

void TXfZModemThread::ParseFileInfo(size_t size)
{
    size_t i = 0;
    receivedName_.clear();
    while (i < size && buffer_[i] != 0)
        receivedName_.push_back(static_cast<char>(buffer_[i++]));
    ++i;
    std::string digits;
    while (i < size && buffer_[i] > ' ')
        digits.push_back(static_cast<char>(buffer_[i++]));
    receivedSize_ = 0;
    sizeAnnounced_ = !digits.empty() && digits.size() < 19 && digits.find_first_not_of("0123456789") == std::string::npos;
    if (sizeAnnounced_)
        receivedSize_ = std::stoll(digits);
    ++i;
    receivedTime_ = 0;
    for (; i < size && buffer_[i] >= '0' && buffer_[i] <= '9' && receivedTime_ < (int64_t{1} << 56); ++i)
        receivedTime_ = receivedTime_ * 8 + (buffer_[i] - '0');
}

std::string TXfZModemThread::ClaimPartial(const std::string& name, const std::string& path)
{
    namespace fs = std::filesystem;
    const std::string partial = partialFolder_ + name + ".part";
    std::error_code ec;
    if (!fs::is_regular_file(fs::symlink_status(partial, ec)))
        return {};
    std::string claimed = UniqueFileName(path);
    fs::rename(partial, claimed, ec);
    return ec ? std::string() : claimed;
}

// A sender's resume request appends only to what this program kept of a cut-short receive of
// the same name; any other file of that name stays as it is and the data gets a free name.
int32_t TXfZModemThread::OpenReceivedFile(const std::string& name, const std::string& path)
{
    if (resume_) {
        if (std::string partial = ClaimPartial(name, path); !partial.empty()) {
            receivedPath_ = partial;
            return file_.OpenUpdate(partial) ? xf::Success : xf::ExitOpenFailed;
        }
    }
    receivedPath_ = UniqueFileName(path);
    return file_.Create(receivedPath_) ? xf::Success : xf::ExitCreateFailed;
}

// Opens the offered file and asks for its data from where it ends; a file that cannot be
// positioned is skipped.
TXfZModemThread::TReceiveState TXfZModemThread::OpenFile()
{
    std::string name = SafeReceivedName(receivedName_);
    if (name.empty())
        return CancelAndFail(xf::ExitCreateFailed);
    std::string announced = folder_ + name;
    RaiseFileEvent(component_.OnBeforeFileRead, announced, receivedSize_);
    if (int32_t failure = OpenReceivedFile(name, announced); failure != xf::Success)
        return CancelAndFail(failure);
    if (!file_.SeekEnd()) {
        SendHexHeader(TZHeader::Position(ZSKIP, 0));
        file_.Close();
        CountError(xf::ErrReposition, true);
        return TReceiveState::AwaitFile;
    }
    RaiseFileEvent(component_.OnFileInfo, receivedPath_, receivedSize_);
    SendBinaryHeader(TZHeader::Position(ZRPOS, file_.Position()));
    return TReceiveState::ReceiveData;
}

// A file that ends short of (or beyond) its announced size is not complete: it stays where it
// was written, as the part of a cut-short receive.
TXfZModemThread::TReceiveState TXfZModemThread::CloseFile()
{
    if (sizeAnnounced_ && file_.Position() != receivedSize_)
        return CancelAndFail(xf::ExitSizeMismatch);
    if (!file_.Close())
        return CancelAndFail(xf::ExitWriteFailed);
    received_.push_back(receivedPath_);
    return TReceiveState::AwaitFile;
}

// Takes the file's data until the sender's end of file at our position (CloseFile).
TXfZModemThread::TReceiveState TXfZModemThread::ReceiveData()
{
    auto askAgain = [this] {
        SendAttention();
        SendBinaryHeader(TZHeader::Position(ZRPOS, file_.Position()));
    };
    TSilenceAction repeat(onSilence_, [this] { SendBinaryHeader(TZHeader::Position(ZRPOS, file_.Position())); });
    for (;;) {
        TZHeader h = GetHeader();
        switch (h.type) {
        case ZNAK:
            CountError(xf::ErrNak, true);
            SendBinaryHeader(TZHeader::Position(ZRPOS, file_.Position()));
            break;
        case ZFILE:
            // The sender missed our ZRPOS and offers the file again.
            SendBinaryHeader(TZHeader::Position(ZRPOS, file_.Position()));
            break;
        case ZDATA:
            // Data is only ever taken at the position we expect; anything else is asked again.
            if (h.Value() != static_cast<uint32_t>(file_.Position())) {
                CountError(xf::ErrBadBlock, true);
                askAgain();
                break;
            }
            for (bool more = true; more;) {
                size_t size = 0;
                int end = ReceiveDataSubpacket(buffer_, size);
                if (end == kBadSubpacket) {
                    CountError(xf::ErrBadBlock, true);
                    askAgain();
                    break;
                }
                if (!file_.Write(buffer_, size))
                    return CancelAndFail(xf::ExitWriteFailed);
                RaiseProgress(file_.Position());
                if (end == ZCRCQ || end == ZCRCW)
                    SendHexHeader(TZHeader::Position(ZACK, file_.Position()));
                more = end == ZCRCG || end == ZCRCQ;
            }
            break;
        case ZEOF:
            // An end of file for data we have not got (a damaged last subpacket) is not the end.
            if (h.Value() == static_cast<uint32_t>(file_.Position()))
                return TReceiveState::CloseFile;
            CountError(xf::ErrBadHeader, true);
            askAgain();
            break;
        default: break;
        }
    }
}

void TXfZModemThread::SendAttention()
{
    for (uint8_t c : attention_) {
        if (c == 0 || Aborted())
            break;
        if (c == 0xDD)
            continue;
        if (c == 0xDE)
            Pause(2000);
        else
            WriteByte(c);
    }
}

bool TXfZModemThread::AnswerBye()
{
    PurgeInput();
    int os = 0;
    for (;;) {
        SendHexHeader(TZHeader::Position(ZFIN, 0));
        if (!WaitForData(startTimeout_)) {
            if (Aborted())
                ZReadByte(); // unwinds as cancelled, like any read after a cancel
            return false;
        }
        while (HasData()) {
            if (ReadStripped() != 'O') {
                os = 0;
                continue;
            }
            if (++os == 2)
                return true;
        }
    }
}

bool TXfZModemThread::RefuseCommand()
{
    size_t size = 0;
    if (ReceiveDataSubpacket(buffer_, size) != ZCRCW)
        return false;
    SendHexHeader(TZHeader::Position(ZCOMPL, 0));
    for (;;) {
        TZHeader h = GetHeader();
        if (h.type == ZNAK) {
            CountError(xf::ErrNak, true);
            SendHexHeader(TZHeader::Position(ZCOMPL, 0));
        } else if (h.type == ZFIN) {
            return AnswerBye();
        }
    }
}

} // namespace brisel
