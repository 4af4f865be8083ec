#pragma once
// The record a starting terminal sends to running ones on the duplicate-start channel, and its
// 8305-byte packed little-endian wire form.
#include <QByteArray>
#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>

namespace virelo {

enum TTDualBootMess : uint8_t {
    msIsThereSomeone = 0,
    msImHere = 1,
};

struct TDualBootMess {
    TTDualBootMess mes = msIsThereSomeone;
    uint32_t hwd = 0; // the sending instance (see InstanceId)
    int32_t portnumber = 0;
    int32_t baudrate = -1; // -1 = none requested
    std::array<char, 100> profile{};
    std::array<char, 4096> filenmae{};
    std::array<char, 4096> scriptfillename{};
};

namespace dualboot {
constexpr size_t kMesOffset = 0;
constexpr size_t kHwdOffset = 1;
constexpr size_t kPortNumberOffset = 5;
constexpr size_t kBaudRateOffset = 9;
constexpr size_t kProfileOffset = 13;
constexpr size_t kFileNameOffset = 113;
constexpr size_t kScriptFileNameOffset = 4209;
constexpr size_t kRecordSize = 8305;
} // namespace dualboot

QByteArray EncodeDualBootMess(const TDualBootMess& record);
// A short record leaves the missing fields zero, a long one is cut; every text field ends in a
// NUL (its last byte is forced to zero).
TDualBootMess DecodeDualBootMess(const QByteArray& bytes);

// Text fields hold 8-bit text in the locale's encoding, cut to fit with room for the NUL
// (never inside a multi-byte character).
template <size_t N>
void SetDualBootText(std::array<char, N>& field, const QString& text);
template <size_t N>
QString DualBootText(const std::array<char, N>& field);

} // namespace virelo
