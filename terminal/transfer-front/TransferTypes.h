#pragma once
// The transfer protocols the terminal offers and the state of the transfer that owns the line.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "transfer/XfProtocol.h"

namespace brisel {

enum TTransferProtocol : uint8_t {
    tranpXModem = 0,
    tranpXModem1K = 1,
    tranpXModemG = 2,
    tranpYModem = 3,
    tranpYModemG = 4,
    tranpZModem = 5,
    tranpRAW = 6,
};
inline constexpr int kTransferProtocolCount = 7;

struct TTransferProtocolInfo {
    TTransferProtocol protocol;
    const char* dialogText; // the properties dialog's list
    const char* scriptName; // the script's TRANS argument
};

inline constexpr std::array<TTransferProtocolInfo, kTransferProtocolCount> kTransferProtocols{{
    {tranpXModem, "XModem", "XMODEM"},
    {tranpXModem1K, "XModem-1K", "XMODEM1K"},
    {tranpXModemG, "XModem-G", "XMODEMG"},
    {tranpYModem, "YModem", "YMODEM"},
    {tranpYModemG, "YModem-G", "YMODEMG"},
    {tranpZModem, "ZModem", "ZMODEM"},
    {tranpRAW, "RawData(CM-5)", "RAW"},
}};

// A script's protocol name in any letter case; nullopt when it is none of the list.
std::optional<TTransferProtocol> ProtocolFromScriptName(std::string_view name);

struct TTransferMode {
    TTransferProtocol TransferProtocol = tranpXModem;
    TXfTransferMode Mode = TXfTransferMode::tmUpload;
    bool Executing = false; // a transfer owns the line: received bytes and keys go elsewhere
};

} // namespace brisel
