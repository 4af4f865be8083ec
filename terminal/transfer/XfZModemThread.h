#pragma once
// ZMODEM framing (escaping, headers, data subpackets) and the two sides of a transfer.
#include <array>
#include <utility>

#include "XfZModem.h"

namespace brisel {

namespace zm {
inline constexpr uint8_t ZPAD = '*';
inline constexpr uint8_t ZDLE = 0x18;
inline constexpr uint8_t CAN = 0x18;
inline constexpr uint8_t ZBIN = 'A';
inline constexpr uint8_t ZHEX = 'B';
inline constexpr uint8_t ZBIN32 = 'C';
inline constexpr uint8_t ZCRCE = 'h';
inline constexpr uint8_t ZCRCG = 'i';
inline constexpr uint8_t ZCRCQ = 'j';
inline constexpr uint8_t ZCRCW = 'k';
inline constexpr uint8_t ZRUB0 = 'l';
inline constexpr uint8_t ZRUB1 = 'm';
inline constexpr uint8_t XON = 0x11;
inline constexpr uint8_t XOFF = 0x13;
inline constexpr uint8_t CANFDX = 0x01;
inline constexpr uint8_t CANOVIO = 0x02;
inline constexpr uint8_t CANFC32 = 0x20;
inline constexpr uint8_t ZCRESUM = 3;
inline constexpr size_t kMaxSubpacket = 1024;
inline constexpr size_t kMaxAttention = 32;

enum TFrameType : uint8_t {
    ZRQINIT = 0,
    ZRINIT,
    ZSINIT,
    ZACK,
    ZFILE,
    ZSKIP,
    ZNAK,
    ZABORT,
    ZFIN,
    ZRPOS,
    ZDATA,
    ZEOF,
    ZFERR,
    ZCRC,
    ZCHALLENGE,
    ZCOMPL,
    ZCAN,
    ZFREECNT,
    ZCOMMAND
};
} // namespace zm

struct TZHeader {
    uint8_t type = 0;
    std::array<uint8_t, 4> data{};

    static TZHeader Position(uint8_t type, int64_t position);
    static TZHeader Flags(uint8_t type, uint8_t zf0);
    uint32_t Value() const;
};

class TXfZModemThread : public TXfProtocolThread {
public:
    explicit TXfZModemThread(TXfZModem& owner);
    std::vector<std::string> received_;

protected:
    // ReadEscaped results besides data values 0..255.
    static constexpr int kFrameEnd = 0x100; // ORed with the frame-end letter
    static constexpr int kBadEscape = -1;
    // ReceiveDataSubpacket result for a damaged subpacket.
    static constexpr int kBadSubpacket = -1;
    static constexpr size_t kStreamChunk = 8 * 1024;
    // Subpackets over 1024 bytes in a row, with no good one between, that end the transfer.
    static constexpr int kOverlongLimit = 3;

    int32_t Transmit() override;
    int32_t Receive() override;
    void WriteCancelSequence() override;
    void Silence() override;

    uint8_t ZReadByte();
    uint8_t ReadStripped();
    int ReadEscaped();
    void SendRaw(const uint8_t* data, size_t size);
    void SendHexHeader(const TZHeader& header);
    void SendBinaryHeader(const TZHeader& header);
    TZHeader GetHeader();
    void SendDataSubpacket(const uint8_t* data, size_t size, uint8_t frameEnd);
    void DiscardPendingOutput(); // ours not yet written, and the port's
    int ReceiveDataSubpacket(uint8_t* buffer, size_t& size);

    void RaiseFileEvent(const TXfProtocol::TFileEvent& event, const std::string& name, int64_t size);
    void RaiseProgress(int64_t byteCount);

    TXfZModem& component_;
    bool crc32_ = false;
    // What to send again when the peer stays silent (a lost header would leave both sides waiting).
    std::function<void()> onSilence_;
    // Sets what a time-out repeats for the length of one wait loop.
    class TSilenceAction {
    public:
        TSilenceAction(std::function<void()>& slot, std::function<void()> action)
            : slot_(slot)
            , previous_(std::exchange(slot, std::move(action)))
        {
        }
        ~TSilenceAction() { slot_ = std::move(previous_); }
        TSilenceAction(const TSilenceAction&) = delete;
        TSilenceAction& operator=(const TSilenceAction&) = delete;

    private:
        std::function<void()>& slot_;
        std::function<void()> previous_;
    };
    uint8_t lastSent_ = 0;
    // The exit code of the failure a step ended on; Transmit and Receive return it.
    int32_t failure_ = xf::Success;
    int overlongRun_ = 0;
    uint8_t buffer_[zm::kMaxSubpacket] = {};

private:
    bool ReadHexHeader(TZHeader& header);
    bool ReadBinaryHeader(TZHeader& header, bool crc32);
    void AppendEscaped(uint8_t byte);
    void Flush();
    std::vector<uint8_t> out_;

    // Sending side: ReceiverInit -> NextFile (once per file) -> SayBye -> Sent; a receiver's
    // ZSKIP ends the batch at once (Sent), its ZABORT gets a goodbye first (PeerAborted).
    enum class TSendState { ReceiverInit,
                            NextFile,
                            SayBye,
                            ByeAfterAbort,
                            Sent,
                            PeerAborted,
                            Failed };
    // How a step within a file ended: go on, or what ends the batch.
    enum class TSendResult { Continue,
                             BatchSkipped,
                             PeerAborted,
                             Failed };
    // Keeps the failure's exit code (failure_) for Transmit to return.
    TSendResult SendFailed(int32_t exitCode);
    TSendState SendStep(TSendState state);
    void GetReceiverInit();
    TSendResult SendFile(const std::string& path);
    TSendResult OfferFile(const std::string& info);
    TSendResult SendData();
    TSendResult SendEndOfFile();
    TSendResult HandleRpos(int64_t position);
    void SendDataHeader();
    void Probe();
    TSendResult GetInSync();
    void SayBye();
    uint32_t FileCrc();
    size_t receiverBufferSize_ = 0;
    bool forceZcrcw_ = false;
    bool repositioned_ = false;
    bool frameEnded_ = false; // the last subpacket sent ended its frame (not ZCRCG)
    const std::vector<std::string> files_;
    size_t nextFile_ = 0;

    // Receiving side: AwaitFile -> OpenFile -> ReceiveData -> CloseFile -> AwaitFile, until the
    // sender says goodbye (SessionOver) or the transfer fails (Failed, with failure_).
    enum class TReceiveState { AwaitFile,
                               OpenFile,
                               ReceiveData,
                               CloseFile,
                               SessionOver,
                               Failed };
    TReceiveState ReceiveStep(TReceiveState state);
    TReceiveState AwaitFile();
    TReceiveState OpenFile();
    TReceiveState ReceiveData();
    TReceiveState CloseFile();
    TReceiveState Fail(int32_t exitCode);
    // For failures the peer does not know of yet: our cancel sequence goes out first.
    TReceiveState CancelAndFail(int32_t exitCode);
    void ParseFileInfo(size_t size);
    // Opens the offered file (receivedPath_ is the path really opened); the failure's exit code,
    // or Success.
    int32_t OpenReceivedFile(const std::string& name, const std::string& path);
    // Moves the part a cut-short receive left of `name` to a free name beside `path`; that name,
    // or empty when there is no such part.
    std::string ClaimPartial(const std::string& name, const std::string& path);
    void SendAttention();
    // True when the sender answered our ZFIN with its "OO": the session is over.
    bool AnswerBye();
    // True when the sender ended the session while its command was refused.
    bool RefuseCommand();
    // The attention string and the zero that ends it.
    std::array<uint8_t, zm::kMaxAttention + 1> attention_{};
    bool resume_ = false;
    bool zsinitSeen_ = false;
    std::string receivedName_;
    std::string receivedPath_;
    int64_t receivedSize_ = 0;
    bool sizeAnnounced_ = false;
    int64_t receivedTime_ = 0;
    const std::string folder_;
    const std::string partialFolder_;
};

} // namespace brisel
