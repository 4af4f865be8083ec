#include <cstring>

#include "XfXYModem.h"

namespace brisel {

namespace {

enum class TYSendState { HeaderStart,
                         SendHeader,
                         SendFile,
                         EndStart,
                         SendEnd,
                         Done };
enum class TYReceiveState { RequestHeader,
                            ReceiveHeader,
                            ReceiveFile,
                            Done,
                            Failed };

class TXfYModemThread : public TXfXYModemThread {
public:
    TXfYModemThread(TXfYModem& owner)
        : TXfXYModemThread(owner, xy::kYStart[static_cast<int>(owner.Protocol)])
        , files_(owner.Files)
        , folder_(FolderPrefix(owner.TargetFolder))
    {
    }

    std::vector<std::string> received_;

protected:
    int32_t Transmit() override
    {
        // An empty list still ends the batch properly: the receiver gets the empty block 0.
        TYSendState state = files_.empty() ? TYSendState::EndStart : TYSendState::HeaderStart;
        while (state != TYSendState::Done)
            state = SendStep(state);
        return xf::Success;
    }

    int32_t Receive() override
    {
        TYReceiveState state = TYReceiveState::RequestHeader;
        while (state != TYReceiveState::Done && state != TYReceiveState::Failed)
            state = ReceiveStep(state);
        // Failed is reached through CancelAndFail, which has set failure_; errors inside the block
        // layer unwind instead and never get here.
        return state == TYReceiveState::Done ? xf::Success : failure_;
    }

private:
    TYSendState SendStep(TYSendState state)
    {
        switch (state) {
        case TYSendState::HeaderStart:
            start_ = WaitStart();
            return TYSendState::SendHeader;
        case TYSendState::SendHeader:
            SendPacket(0, BuildHeader(files_[index_]), start_);
            return TYSendState::SendFile;
        case TYSendState::SendFile:
            // TransmitFile waits for a start character of its own, so the data may use another
            // check than block 0 did.
            TransmitFile(files_[index_]);
            return ++index_ < files_.size() ? TYSendState::HeaderStart : TYSendState::EndStart;
        case TYSendState::EndStart:
            start_ = WaitStart();
            return TYSendState::SendEnd;
        case TYSendState::SendEnd:
            std::memset(packet_, 0, sizeof packet_);
            SendPacket(0, 128, start_);
            return TYSendState::Done;
        case TYSendState::Done: break;
        }
        return TYSendState::Done;
    }

    // Block 0: name, NUL, decimal size (-1 when the file is missing). A name too long for 128
    // bytes goes in a 1024-byte block rather than being cut.
    size_t BuildHeader(const std::string& path)
    {
        std::memset(packet_, 0, sizeof packet_);
        std::string info = BaseName(path);
        info.push_back('\0');
        auto size = FileSizeOf(path);
        info += std::to_string(size ? *size : -1);
        // At least one zero byte is left in either block size to end the size text: 127 bytes of
        // info fit the small block, 128 take the large one.
        info.resize(std::min(info.size(), sizeof packet_ - 1));
        std::memcpy(packet_, info.data(), info.size());
        return info.size() < 128 ? 128 : 1024;
    }

    TYReceiveState ReceiveStep(TYReceiveState state)
    {
        switch (state) {
        case TYReceiveState::RequestHeader:
            // A cancel while waiting for a header means no sender came.
            if (!SendStartUntilData(protocolStart_))
                return CancelAndFail(xf::ExitNoSender);
            return TYReceiveState::ReceiveHeader;
        case TYReceiveState::ReceiveHeader: {
            size_t size = 0;
            // Block 0 carries a CRC in both protocols, so StartCrc serves for G too; it also makes
            // a lone EOT need a repeat.
            if (ReceivePacket(0, xy::StartCrc, size) == TBlockResult::EndOfFile || packet_[0] == 0) {
                if (protocolStart_ != xy::StartG)
                    WriteByte(xy::ACK);
                return TYReceiveState::Done;
            }
            // The name is checked before the ACK, so a refused one is answered with a cancel
            // instead.
            if (!ParseHeader(size))
                return CancelAndFail(xf::ExitCreateFailed);
            if (protocolStart_ != xy::StartG)
                WriteByte(xy::ACK);
            return TYReceiveState::ReceiveFile;
        }
        case TYReceiveState::ReceiveFile:
            // The path actually written is listed, also when a free name had to be chosen.
            received_.push_back(ReceiveFile(folder_ + name_, size_, protocolStart_));
            return TYReceiveState::RequestHeader;
        case TYReceiveState::Done:
        case TYReceiveState::Failed: break;
        }
        return state;
    }

    TYReceiveState CancelAndFail(int32_t exitCode)
    {
        SendCancel();
        failure_ = exitCode;
        return TYReceiveState::Failed;
    }

    // False when the name is not one a file may be given.
    bool ParseHeader(size_t size)
    {
        size_t nul = 0;
        while (nul < size && packet_[nul] != 0)
            ++nul;
        name_ = SafeReceivedName(std::string(reinterpret_cast<const char*>(packet_), nul));
        if (name_.empty())
            return false;
        int64_t value = 0;
        size_t i = nul + 1;
        bool digits = false;
        // Stopping at 0x7FFFFFFF keeps a long digit string from overflowing: 3000000000 is read
        // whole, exceeds the limit and becomes kSizeUnknown. So does "-1", which has no leading
        // digit, while "0" sets digits and stays a real size.
        for (; i < size && packet_[i] >= '0' && packet_[i] <= '9' && value < 0x7FFFFFFF; ++i) {
            value = value * 10 + (packet_[i] - '0');
            digits = true;
        }
        size_ = digits && value <= xy::kSizeUnknown ? value : xy::kSizeUnknown;
        return true;
    }

    // A copy, so changing the component's Files during the transfer does not upset index_.
    const std::vector<std::string> files_;
    const std::string folder_;
    size_t index_ = 0;
    uint8_t start_ = 0;
    std::string name_;
    int64_t size_ = 0;
    int32_t failure_ = xf::Success;
};

} // namespace

std::shared_ptr<TXfProtocolThread> TXfYModem::CreateThread()
{
    return std::make_shared<TXfYModemThread>(*this);
}

// The cast holds because CreateThread makes no other type; after an upload Files keeps the list
// sent.
void TXfYModem::TransferFinished(TXfProtocolThread& thread)
{
    if (Mode == TXfTransferMode::tmDownload)
        Files = static_cast<TXfYModemThread&>(thread).received_;
}

} // namespace brisel
