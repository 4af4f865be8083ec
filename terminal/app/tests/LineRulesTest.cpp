// The rules behind the line ends, the text log's stamps, the VT220 keys and the [Extras]
// section, without a port.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "app/Extras.h"
#include "app/KeySequences.h"
#include "app/LineEnds.h"
#include "app/LogStamper.h"

namespace brisel::test {
namespace {

std::string Shown(const QByteArray& bytes) { return bytes.toHex(' ').toStdString(); }

TEST(LineEnds, EnterAndPastedTextGoOutWithTheChosenLineEnd)
{
    EXPECT_EQ(EnterBytes(TSendLineEnd::CR), "\r");
    EXPECT_EQ(EnterBytes(TSendLineEnd::LF), "\n");
    EXPECT_EQ(EnterBytes(TSendLineEnd::CRLF), "\r\n");
    EXPECT_EQ(EnterBytes(TSendLineEnd::AsIs), "\r");

    // Every kind of break in one text: CR LF counts once, lone CR and LF count once each,
    // and two breaks in a row stay two (an empty line is not swallowed).
    const QByteArray text("a\r\nb\rc\nd\n\ne\r\r");
    struct Row {
        TSendLineEnd choice;
        QByteArray wire;
    };
    const Row rows[] = {
        {TSendLineEnd::CR, "a\rb\rc\rd\r\re\r\r"},
        {TSendLineEnd::LF, "a\nb\nc\nd\n\ne\n\n"},
        {TSendLineEnd::CRLF, "a\r\nb\r\nc\r\nd\r\n\r\ne\r\n\r\n"},
        {TSendLineEnd::AsIs, text},
    };
    for (const Row& row : rows)
        EXPECT_EQ(Shown(ConvertLineEnds(text, row.choice)), Shown(row.wire)) << static_cast<int>(row.choice);
}

TEST(LineEnds, TheEchoOfASentLineEndIsOneNewLineInEveryScreenMode)
{
    // CR mode: a CR is a new line of its own, so an LF after it would leave an empty row.
    struct Row {
        QByteArray sent;
        TLineBreak mode;
        QByteArray echo;
    };
    const Row rows[] = {
        {"ab", TLineBreak::LF, "ab"},
        {"\r", TLineBreak::LF, "\r\n"},
        {"\r\n", TLineBreak::LF, "\r\n"},
        {"\n", TLineBreak::CRLF, "\r\n"},
        {"x\r\ny", TLineBreak::CR, "x\ry"},
        {"\n\n", TLineBreak::CR, "\r\r"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(Shown(EchoLineEnds(row.sent, row.mode)), Shown(row.echo)) << Shown(row.sent);
}

TEST(LogStamper, EachLineCarriesTheTimeItsFirstByteArrivedAndNoByteIsLostOrAdded)
{
    const QDateTime t0(QDate(2027, 1, 4), QTime(7, 23, 25, 5));
    const QDateTime t1 = t0.addMSecs(250);
    const QDateTime t2 = t0.addMSecs(1500);
    const QByteArray s0 = TLogStamper::StampText(t0);
    const QByteArray s1 = TLogStamper::StampText(t1);
    const QByteArray s2 = TLogStamper::StampText(t2);
    EXPECT_EQ(s0, "[2027-01-04 07:23:25.005] ");

    TLogStamper stamper;
    QByteArray log;
    // A line split over chunks keeps its start's time; CR LF split between chunks is one end;
    // a CR followed by other text ends a line too; a chunk that ends a line stamps nothing yet.
    log += stamper.Stamp("ab", 2, t0);
    log += stamper.Stamp("c\r", 2, t1);
    log += stamper.Stamp("\nde\rf\n", 6, t1);
    log += stamper.Stamp("\x00\xffg", 3, t2);
    EXPECT_EQ(Shown(log), Shown(s0 + "abc\r\n" + s1 + "de\r" + s1 + "f\n" + s2 + QByteArray("\x00\xffg", 3)));
}

TEST(Vt220Keys, EditingAndFunctionKeysSendTheirSequencesUnlessShiftIsHeld)
{
    struct Row {
        int key;
        const char* bytes;
    };
    const Row rows[] = {
        {Qt::Key_Home, "\x1b[1~"},
        {Qt::Key_Insert, "\x1b[2~"},
        {Qt::Key_End, "\x1b[4~"},
        {Qt::Key_PageUp, "\x1b[5~"},
        {Qt::Key_PageDown, "\x1b[6~"},
        {Qt::Key_F1, "\x1bOP"},
        {Qt::Key_F2, "\x1bOQ"},
        {Qt::Key_F3, "\x1bOR"},
        {Qt::Key_F4, "\x1bOS"},
        {Qt::Key_F5, "\x1b[15~"},
        {Qt::Key_F6, "\x1b[17~"},
        {Qt::Key_F7, "\x1b[18~"},
        {Qt::Key_F8, "\x1b[19~"},
        {Qt::Key_F9, "\x1b[20~"},
        {Qt::Key_F10, "\x1b[21~"},
        {Qt::Key_F11, "\x1b[23~"},
        {Qt::Key_F12, "\x1b[24~"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(Vt220KeyBytes(row.key, Qt::NoModifier), row.bytes) << row.key;
        EXPECT_EQ(Vt220KeyBytes(row.key, Qt::KeypadModifier), row.bytes) << row.key;
        EXPECT_TRUE(Vt220KeyBytes(row.key, Qt::ShiftModifier).isEmpty()) << row.key;
    }
    // Delete keeps its 127 and the letters are typed text: neither is a sequence here.
    EXPECT_TRUE(Vt220KeyBytes(Qt::Key_Delete, Qt::NoModifier).isEmpty());
    EXPECT_TRUE(Vt220KeyBytes(Qt::Key_A, Qt::NoModifier).isEmpty());
}

TEST(ExtrasSection, ChoicesRoundTripAndDamagedValuesTakeTheirDefaults)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("BRISEL.INI").toStdString();
    virelo::TIniGT ini(path, virelo::TIniGTDefaultDir::ddNone);
    EXPECT_EQ(ReadExtras(ini), TExtras{}) << "a file without the section gives the defaults";

    TExtras chosen;
    chosen.EnterSends = TSendLineEnd::CRLF;
    chosen.PasteLineEnds = TSendLineEnd::LF;
    chosen.LogTimestamps = true;
    chosen.LogAppend = true;
    chosen.Vt220Keys = false;
    chosen.HistoryRows = 250;
    WriteExtras(ini, chosen);
    EXPECT_EQ(ReadExtras(ini), chosen);

    QFile file(dir.filePath("BRISEL.INI"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("[DEFAULT]\nCOM-PORT=3\n[Extras]\nSEND-ENTER=3\nSEND-PASTE=9\nLOG-TIMESTAMPS=2\nLOG-APPEND=x\nKEYS-VT220=-1\n");
    file.close();
    EXPECT_EQ(ReadExtras(ini), TExtras{}) << "\"as is\" is no choice for Enter; odd numbers are damage";
    EXPECT_EQ(ini.ReadInt("DEFAULT", "COM-PORT", 0), 3);
}

} // namespace
} // namespace brisel::test
