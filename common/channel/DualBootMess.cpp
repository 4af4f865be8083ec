/*
 * Converts the dual-boot record between its struct and its fixed-size byte form, and moves QString
 * text in and out of its char arrays. Both directions use the same offsets, so a field has to be
 * changed in Encode and Decode together. Text is cut and terminated on the way in and read up to
 * its first NUL on the way out.
 */
#include "channel/DualBootMess.h"
#include "channel/LittleEndian.h"

#include <algorithm>
#include <cstring>

namespace virelo {

using namespace dualboot;
using channel::getU32;
using channel::putU32;

namespace {

template <size_t N>
void putText(char* out, const std::array<char, N>& field)
{
    std::memcpy(out, field.data(), N);
    out[N - 1] = '\0';
}

template <size_t N>
void getText(std::array<char, N>& field, const char* in)
{
    std::memcpy(field.data(), in, N);
    field[N - 1] = '\0';
}

} // namespace

QByteArray EncodeDualBootMess(const TDualBootMess& r)
{
    QByteArray bytes(static_cast<qsizetype>(kRecordSize), '\0');
    char* p = bytes.data();
    // Fields are written one by one at fixed offsets because the struct may contain padding: hwd
    // sits at byte 1 here, but is normally aligned to 4 in memory.
    p[kMesOffset] = static_cast<char>(r.mes);
    putU32(p + kHwdOffset, r.hwd);
    putU32(p + kPortNumberOffset, static_cast<uint32_t>(r.portnumber));
    putU32(p + kBaudRateOffset, static_cast<uint32_t>(r.baudrate));
    putText(p + kProfileOffset, r.profile);
    putText(p + kFileNameOffset, r.filenmae);
    putText(p + kScriptFileNameOffset, r.scriptfillename);
    return bytes;
}

TDualBootMess DecodeDualBootMess(const QByteArray& bytes)
{
    // Missing bytes read as zero, so a record that ends before the baud rate yields 0, not the
    // struct's default of -1.
    QByteArray full(static_cast<qsizetype>(kRecordSize), '\0');
    std::memcpy(full.data(), bytes.constData(), std::min(static_cast<size_t>(bytes.size()), kRecordSize));
    const char* p = full.constData();
    TDualBootMess r;
    r.mes = static_cast<TTDualBootMess>(static_cast<uint8_t>(p[kMesOffset]));
    r.hwd = getU32(p + kHwdOffset);
    r.portnumber = static_cast<int32_t>(getU32(p + kPortNumberOffset));
    r.baudrate = static_cast<int32_t>(getU32(p + kBaudRateOffset));
    getText(r.profile, p + kProfileOffset);
    getText(r.filenmae, p + kFileNameOffset);
    getText(r.scriptfillename, p + kScriptFileNameOffset);
    return r;
}

template <size_t N>
void SetDualBootText(std::array<char, N>& field, const QString& text)
{
    const QByteArray bytes = text.toLocal8Bit();
    // One byte is kept for the NUL. With N = 100 and 98 ASCII characters followed by a two-byte
    // UTF-8 character, len starts at 99; byte 99 is a continuation byte, so len drops to 98 and
    // the whole character is left out.
    size_t len = std::min(static_cast<size_t>(bytes.size()), N - 1);
    // Do not leave half of a UTF-8 sequence behind.
    if (len < static_cast<size_t>(bytes.size()))
        while (len > 0 && (static_cast<unsigned char>(bytes[static_cast<qsizetype>(len)]) & 0xC0) == 0x80)
            --len;
    field.fill('\0');
    std::memcpy(field.data(), bytes.constData(), len);
}

template <size_t N>
QString DualBootText(const std::array<char, N>& field)
{
    // The bound keeps the scan inside a field that has no NUL.
    const size_t len = ::strnlen(field.data(), N);
    return QString::fromLocal8Bit(field.data(), static_cast<qsizetype>(len));
}

// The templates are defined in this source file, so other sources can link only against the sizes
// instantiated here.
template void SetDualBootText(std::array<char, 100>&, const QString&);
template void SetDualBootText(std::array<char, 4096>&, const QString&);
template QString DualBootText(const std::array<char, 100>&);
template QString DualBootText(const std::array<char, 4096>&);

} // namespace virelo
