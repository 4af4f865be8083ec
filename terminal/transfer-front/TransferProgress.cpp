/*
 * Turns an engine's byte counts and exit codes into the percent and text shown to the user.
 * ProgressFor picks between bytes against a known size and, for a receive without one, packet
 * number and bytes. The functions keep no state, so calls may come in any order.
 */
#include "TransferProgress.h"

#include <algorithm>

#include "transfer/XfProtocol.h"

namespace brisel {

int32_t AnnouncedSize(int64_t size)
{
    // The YMODEM engine passes 0x7FFFFFFF when block 0 carries no size.
    return size > 0 && size < 0x7FFFFFFF ? static_cast<int32_t>(size) : 0;
}

namespace {

std::optional<TTransferProgress> OfSize(int64_t bytes, int32_t fileSize)
{
    if (fileSize <= 0)
        return std::nullopt;
    // The product is taken in 64 bits and the division truncates, so 2999 of 3000 gives 99.
    // Padding can carry the count past the size; the clamp holds the bar at 100 while the text
    // keeps the real count.
    int percent = static_cast<int>(std::clamp<int64_t>(bytes * 100 / fileSize, 0, 100));
    return TTransferProgress{percent, std::to_string(bytes) + "/" + std::to_string(fileSize) + " byte"};
}

TTransferProgress Packets(int64_t packet, int64_t bytes)
{
    // With no total there is nothing to divide by, so the bar stays at 0.
    return TTransferProgress{0, "P:" + std::to_string(packet) + "/" + std::to_string(bytes) + " byte"};
}

} // namespace

std::optional<TTransferProgress> ProgressFor(TTransferEngineKind kind, bool receiving, int64_t packet,
                                             int64_t bytes, int32_t fileSize)
{
    if (!receiving)
        return OfSize(bytes, fileSize);
    switch (kind) {
    case TTransferEngineKind::XModem:
        return Packets(packet, bytes);
    case TTransferEngineKind::YModem:
        // Size 0 means none was announced, and OfSize would then give nullopt.
        return fileSize != 0 ? OfSize(bytes, fileSize) : Packets(packet, bytes);
    case TTransferEngineKind::ZModem:
        return OfSize(bytes, fileSize);
    }
    return std::nullopt;
}

std::string FailText(int32_t errorCount) { return "FAIL! (" + std::to_string(errorCount) + ")"; }

std::string EndFailText(int32_t exitCode)
{
    std::string what;
    switch (exitCode) {
    case xf::ExitCancelled: what = "cancelled"; break;
    case xf::ExitPeerCancelled: what = "cancelled by the other side"; break;
    case xf::ExitProtocol: what = "protocol error"; break;
    case xf::ExitReadFailed: what = "the port could not be read"; break;
    case xf::ExitWriteFailed: what = "the port could not be written"; break;
    case xf::ExitTooManyErrors: what = "too many errors"; break;
    case xf::ExitNoSender: what = "no sender"; break;
    case xf::ExitCreateFailed: what = "the file could not be created"; break;
    case xf::ExitOpenFailed: what = "the file could not be opened"; break;
    case xf::ExitOverrun: what = "overrun"; break;
    case xf::ExitFileError: what = "file error"; break;
    case xf::ExitSubpacketTooLong: what = "subpacket too long"; break;
    default: break;
    }
    // -3 gives "FAIL! (-3) cancelled"; a code without a case keeps just the number.
    std::string text = "FAIL! (" + std::to_string(exitCode) + ")";
    return what.empty() ? text : text + " " + what;
}

} // namespace brisel
