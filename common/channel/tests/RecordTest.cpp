/*
 * Checks the duplicate-start record against literal byte offsets, then the decoder against cut,
 * empty and over-long input. Encoder and decoder are tested apart because a pair that agreed on a
 * wrong layout would still pass a round trip. The remaining tests take the text payload of a
 * channel and the comparison of port names, neither of which needs a second process here.
 */
#include "channel/DualBootMess.h"
#include "channel/PortMessage.h"
#include "channel/SendData.h"
#include "TestApp.h"

#include <gtest/gtest.h>

#include <cstring>
#include <pty.h>
#include <unistd.h>

using namespace virelo;

namespace {

// Assembles the number byte by byte, so the result does not depend on the host's byte order. The
// cast to unsigned char matters: 0xA1 in a signed char would extend its sign over the higher
// bytes. The caller makes sure that at + 4 bytes exist.
uint32_t le32(const QByteArray& b, size_t at)
{
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i)
        v |= static_cast<uint32_t>(static_cast<unsigned char>(b[static_cast<qsizetype>(at + i)])) << (8 * i);
    return v;
}

// The values are chosen to show mistakes: hwd has four different bytes with the top bit set, and
// baudrate is negative, so a swapped order or a lost sign changes the result.
TDualBootMess sample()
{
    TDualBootMess r;
    r.mes = msImHere;
    r.hwd = 0xA1B2C3D4;
    r.portnumber = 7;
    r.baudrate = -1;
    SetDualBootText(r.profile, "Bench A");
    SetDualBootText(r.filenmae, "/home/u/app.mot");
    SetDualBootText(r.scriptfillename, "/home/u/boot.scr");
    return r;
}

} // namespace

TEST(DualBootMess, FieldsSitAtTheirOffsetsLittleEndian)
{
    const QByteArray b = EncodeDualBootMess(sample());
    ASSERT_EQ(b.size(), 8305);
    EXPECT_EQ(static_cast<unsigned char>(b[0]), 1u);
    EXPECT_EQ(le32(b, 1), 0xA1B2C3D4u);
    EXPECT_EQ(le32(b, 5), 7u);
    EXPECT_EQ(le32(b, 9), 0xFFFFFFFFu);
    // The numbers end at byte 13. A profile of 100 bytes puts the file name at 113, and 4096 bytes
    // more put the script name at 4209; another 4096 give the total of 8305.
    EXPECT_STREQ(b.constData() + 13, "Bench A");
    EXPECT_STREQ(b.constData() + 113, "/home/u/app.mot");
    EXPECT_STREQ(b.constData() + 4209, "/home/u/boot.scr");
}

TEST(DualBootMess, DecodeGivesBackTheRecord)
{
    const TDualBootMess r = DecodeDualBootMess(EncodeDualBootMess(sample()));
    EXPECT_EQ(r.mes, msImHere);
    EXPECT_EQ(r.hwd, 0xA1B2C3D4u);
    EXPECT_EQ(r.portnumber, 7);
    EXPECT_EQ(r.baudrate, -1);
    EXPECT_EQ(DualBootText(r.profile), "Bench A");
    EXPECT_EQ(DualBootText(r.filenmae), "/home/u/app.mot");
    EXPECT_EQ(DualBootText(r.scriptfillename), "/home/u/boot.scr");
}

TEST(DualBootMess, ShortRecordLeavesTheMissingFieldsZero)
{
    QByteArray b = EncodeDualBootMess(sample());
    // The file name starts at byte 113, so 7 of its bytes survive, which are exactly "/home/u".
    b.truncate(120); // cut inside the file name
    const TDualBootMess r = DecodeDualBootMess(b);
    EXPECT_EQ(r.baudrate, -1);
    EXPECT_EQ(DualBootText(r.profile), "Bench A");
    EXPECT_EQ(DualBootText(r.filenmae), "/home/u");
    EXPECT_EQ(DualBootText(r.scriptfillename), "");

    // With no bytes at all the kind reads as zero, which is msIsThereSomeone, so an empty record
    // looks like a question.
    const TDualBootMess empty = DecodeDualBootMess(QByteArray());
    EXPECT_EQ(empty.mes, msIsThereSomeone);
    EXPECT_EQ(empty.hwd, 0u);
    EXPECT_EQ(empty.baudrate, 0);
}

TEST(DualBootMess, OverLongRecordIsCutAndTextsAreAlwaysTerminated)
{
    // No zero byte anywhere: each text fills its field but for the last byte, which must hold the
    // terminator, hence 99 of 100 and 4095 of 4096.
    QByteArray b(9000, 'x');
    const TDualBootMess r = DecodeDualBootMess(b);
    EXPECT_EQ(DualBootText(r.profile).size(), 99);
    EXPECT_EQ(DualBootText(r.filenmae).size(), 4095);
    EXPECT_EQ(DualBootText(r.scriptfillename).size(), 4095);
}

TEST(DualBootMess, LongTextIsCutToTheFieldWithoutSplittingACharacter)
{
    TDualBootMess r;
    SetDualBootText(r.profile, QString(120, 'p'));
    EXPECT_EQ(DualBootText(r.profile), QString(99, 'p'));
    // 98 ASCII bytes and a two-byte character: the character does not fit in 99 bytes.
    SetDualBootText(r.profile, QString(98, 'a') + QChar(0x00E9));
    const QString text = DualBootText(r.profile);
    // The two-byte case exists only where the local encoding is UTF-8; elsewhere the character may
    // take one byte and fit.
    if (QByteArray("\xC3\xA9") == QString(QChar(0x00E9)).toLocal8Bit()) {
        EXPECT_EQ(text, QString(98, 'a'));
    }
}

TEST(SendDataStr, WritesTextPlusNulAndReadsUpToTheFirstNul)
{
    testApp();
    TSendData channel;
    channel.SetStr("COM3");
    EXPECT_EQ(channel.SendMemory, QByteArray("COM3\0", 5));
    // The explicit length keeps the bytes behind the NUL; without it QByteArray would stop at
    // "COM12" and the test would prove nothing.
    channel.ReceiveMemory = QByteArray("COM12\0junk", 10);
    EXPECT_EQ(channel.Str(), "COM12");
    channel.ReceiveMemory = QByteArray("COM4");
    EXPECT_EQ(channel.Str(), "COM4");
}

TEST(PortNameMatch, TheHandOverMeetsAnAliasOfTheSamePortButNoOtherName)
{
    QTemporaryDir ports;
    const QByteArray old = qgetenv("VIRELO_PORTS_DIR");
    qputenv("VIRELO_PORTS_DIR", ports.path().toLocal8Bit());
    int master = -1, slave = -1;
    char name[256] = {};
    // A pseudo-terminal supplies a real device for both links to point to, so the two names differ
    // while the port is the same.
    ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
    for (const char* entry : {"/COM150", "/COM151"})
        ASSERT_EQ(::symlink(name, (ports.path() + entry).toLocal8Bit().constData()), 0);

    EXPECT_TRUE(IsSamePortName("COM150", "COM151"));
    EXPECT_TRUE(IsSamePortName("COM3", "COM3"));
    // Neither name has an entry in the folder, so the text alone decides, and it is compared with
    // case.
    EXPECT_FALSE(IsSamePortName("com3", "COM3"));
    EXPECT_FALSE(IsSamePortName("COM3", "COM30"));
    EXPECT_FALSE(IsSamePortName("COM150", "COM152"));
    ::close(slave);
    ::close(master);
    qputenv("VIRELO_PORTS_DIR", old);
}
