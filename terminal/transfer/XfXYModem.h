#pragma once
// XMODEM block layer shared by the XMODEM and YMODEM components, and the two components.
#include <string>
#include <vector>

#include "XfProtocol.h"

namespace brisel {

enum class TXfXProtocol { XModem = 0,
                          XModem1K = 1,
                          XModemG = 2 };
enum class TXfYProtocol { YModem = 0,
                          YModemG = 1 };

namespace xy {
inline constexpr uint8_t SOH = 1;
inline constexpr uint8_t STX = 2;
inline constexpr uint8_t EOT = 4;
inline constexpr uint8_t ACK = 6;
inline constexpr uint8_t NAK = 21;
inline constexpr uint8_t CAN = 24;
inline constexpr uint8_t StartCrc = 'C';
inline constexpr uint8_t StartG = 'G';
// The expected size of a YMODEM file whose block 0 carries none.
inline constexpr int64_t kSizeUnknown = 0x7FFFFFFF;

// Start characters by protocol.
inline constexpr uint8_t kXStart[] = {NAK, StartCrc, StartG};
inline constexpr uint8_t kYStart[] = {StartCrc, StartG};
} // namespace xy

class TXfXYModem : public TXfProtocol {
public:
    using TPacketEvent = std::function<void(TXfProtocol& Sender, int64_t Packet, int64_t ByteCount)>;
    TFileEvent OnFileInfo;
    TPacketEvent OnPacketEvent;

    // True when the receiver learns each file's size before the data (YMODEM's block 0).
    virtual bool SizeAnnounced() const { return false; }
};

class TXfXModem : public TXfXYModem {
public:
    ~TXfXModem() override { TerminateTransfer(); }
    std::string FileName;
    TXfXProtocol Protocol = TXfXProtocol::XModem;

protected:
    std::shared_ptr<TXfProtocolThread> CreateThread() override;
};

class TXfYModem : public TXfXYModem {
public:
    ~TXfYModem() override { TerminateTransfer(); }
    std::vector<std::string> Files; // to send; after a receive, the paths written
    std::string TargetFolder;
    TXfYProtocol Protocol = TXfYProtocol::YModem;
    bool SizeAnnounced() const override { return true; }

protected:
    std::shared_ptr<TXfProtocolThread> CreateThread() override;
    void TransferFinished(TXfProtocolThread& thread) override;
};

class TXfXYModemThread : public TXfProtocolThread {
public:
    TXfXYModemThread(TXfXYModem& owner, uint8_t protocolStart);

protected:
    enum class TBlockResult { Block,
                              EndOfFile };

    void WriteCancelSequence() override;
    void StopPeer(int32_t exitCode) override;
    uint8_t WaitStart();
    // Sends the start character and repeats it after each StartTimeout of silence, as the
    // published receivers do, so that a start character lost before the sender listened costs
    // one wait, not the transfer. False on abort; unwinds with -10 when no sender answers.
    bool SendStartUntilData(uint8_t start);
    void SendPacket(uint32_t number, size_t size, uint8_t start);
    void SendEOT();
    TBlockResult ReceivePacket(uint32_t number, uint8_t start, size_t& size);
    // Both return normally on success and unwind with the exit code otherwise. An expected size
    // below 0 means unknown: the last block is kept whole, padding included. A known size trims
    // the padding and must be reached (kSizeUnknown trims nothing and need not be).
    void TransmitFile(const std::string& name);
    std::string ReceiveFile(const std::string& name, int64_t expectedSize, uint8_t start);

    TXfXYModem& component_;
    const uint8_t protocolStart_;
    uint8_t packet_[1024] = {};

private:
    void RaiseFileInfo(const std::string& name, int64_t size);
    void RaisePacket(int64_t packet, int64_t byteCount);
    int Tries() const { return strict_ ? 10 : 1000; }
};

} // namespace brisel
