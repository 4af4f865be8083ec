/*
 * Builds the progress and failure texts of a transfer. AnnouncedSize turns an unusable size into
 * 0, and ProgressFor takes 0 as unknown: it then falls back to a packet count or returns nothing,
 * depending on direction and engine.
 */
#include "XfrProgress.h"

#include <algorithm>

namespace brisel {

int32_t AnnouncedSize(int64_t size)
{
    // The YMODEM engine passes 0x7FFFFFFF when block 0 carries no size.
    return size > 0 && size < 0x7FFFFFFF ? static_cast<int32_t>(size) : 0;
}

namespace {

std::optional<TXfrProgress> OfSize(int64_t bytes, int32_t fileSize)
{
    if (fileSize <= 0)
        return std::nullopt;
    // 150 of 200 bytes gives 75. The product is 64-bit, and the clamp holds 100 when more bytes
    // arrive than were announced.
    int percent = static_cast<int>(std::clamp<int64_t>(bytes * 100 / fileSize, 0, 100));
    return TXfrProgress{percent, std::to_string(bytes) + "/" + std::to_string(fileSize) + " byte"};
}

TXfrProgress Packets(int64_t packet, int64_t bytes)
{
    return TXfrProgress{0, "P:" + std::to_string(packet) + "/" + std::to_string(bytes) + " byte"};
}

} // namespace

std::optional<TXfrProgress> ProgressFor(TXfrEngineKind kind, bool receiving, int64_t packet,
                                        int64_t bytes, int32_t fileSize)
{
    if (!receiving)
        return OfSize(bytes, fileSize);
    switch (kind) {
    case TXfrEngineKind::XModem:
        return Packets(packet, bytes);
    case TXfrEngineKind::YModem:
        // Without a size in block 0 there is no percentage, so packets are counted as for XMODEM.
        return fileSize != 0 ? OfSize(bytes, fileSize) : Packets(packet, bytes);
    case TXfrEngineKind::ZModem:
        return OfSize(bytes, fileSize);
    }
    return std::nullopt;
}

std::string FailText(int32_t errorCount) { return "FAIL! (" + std::to_string(errorCount) + ")"; }

} // namespace brisel
