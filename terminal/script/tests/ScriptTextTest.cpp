// Script files as text: loading in every encoding, the split of a line, numbers, escapes, and
// the capture buffer.
#include <gtest/gtest.h>

#include "script/ScriptCapture.h"
#include "script/ScriptText.h"
#include "transfer/test/XfTestSupport.h"

namespace brisel::test {
namespace {

// One text in four encodings must load alike. Characters up to 0x20 are trimmed at both ends of a
// line, which takes the control characters around the SEND line as well as blanks, and a line left
// empty is dropped.
TEST(ScriptLines, EveryEncodingGivesTheSameTrimmedNonEmptyLines)
{
    const QStringList expected{QStringLiteral("SLEEP 100"), QStringLiteral("SEND 100 \"µ OK\"")};
    const QString text = QStringLiteral("  SLEEP 100\t\r\n\r\n   \n\x01\x02 SEND 100 \"µ OK\"\x1A\r\n\r");
    struct Case {
        const char* name;
        // The little-endian row copies the QString's memory as it is, so it relies on a host of
        // that byte order.
        QByteArray bytes;
    } cases[] = {
        {"utf-8 with bom", QByteArray("\xEF\xBB\xBF") + text.toUtf8()},
        {"locale (utf-8) without bom", text.toUtf8()},
        {"utf-16le", QByteArray("\xFF\xFE") + QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2)},
        {"utf-16be", [&] {
             QByteArray b("\xFE\xFF");
             // High byte first, put together by hand so that the host's byte order does not
             // matter.
             for (QChar c : text) {
                 b.append(static_cast<char>(c.unicode() >> 8));
                 b.append(static_cast<char>(c.unicode() & 0xFF));
             }
             return b;
         }()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScriptLines(c.bytes), expected) << c.name;
    // Lone CRs end lines too.
    EXPECT_EQ(ScriptLines("NOP\rNOP\rPURGE"), (QStringList{"NOP", "NOP", "PURGE"}));
}

TEST(ScriptLines, LoadingRefusesWhatIsMissingOrTooLargeAndTakesBinaryAsIs)
{
    TTempDir dir;
    QStringList lines;
    EXPECT_EQ(LoadScriptFile(dir / "none.brisel_script", lines), TScriptLoad::Missing);
    EXPECT_EQ(LoadScriptFile("", lines), TScriptLoad::Missing);

    WriteFile(dir / "huge", std::vector<uint8_t>(static_cast<size_t>(kScriptFileMax) + 1, 'A'));
    EXPECT_EQ(LoadScriptFile(dir / "huge", lines), TScriptLoad::TooLarge);
    EXPECT_TRUE(lines.isEmpty());

    WriteFile(dir / "binary", RandomBytes(5000, 9));
    EXPECT_EQ(LoadScriptFile(dir / "binary", lines), TScriptLoad::Ok);
    // Random bytes have no known lines to compare with, so only the rule for each line is checked:
    // it is not empty and has no blank or control character in front.
    for (const QString& line : lines) {
        EXPECT_FALSE(line.isEmpty());
        EXPECT_GT(line.front().unicode(), 0x20);
    }
}

// Only the command is turned to upper case; the text keeps its case and its undecoded escapes. A
// quoted text stops at the second quote and the rest is dropped, an unquoted one runs to the end
// of the line, and a missing closing quote is accepted.
TEST(ScriptLineSplit, CommandNumberAndText)
{
    struct Case {
        const char* line;
        const char* command;
        const char* number;
        const char* text;
    } cases[] = {
        {"SEND 100 \"help\\r\"", "SEND", "100", "help\\r"},
        {"bootchar 5000 \" \"", "BOOTCHAR", "5000", " "},
        {"WaitFor 0 OK", "WAITFOR", "0", "OK"},
        {"SEND  100   \"a b\" ignored", "SEND", "100", "a b"},
        {"SEND 100 a b", "SEND", "100", "a b"},
        {"SEND 100 \"unbalanced", "SEND", "100", "unbalanced"},
        {"SEND 100 \"\"", "SEND", "100", ""},
        {"SEND\t100\t\"tab\"", "SEND", "100", "tab"},
        {"NOP", "NOP", "", ""},
        {"trans 100 zmodem", "TRANS", "100", "zmodem"},
    };
    for (const Case& c : cases) {
        TScriptLine got = SplitScriptLine(QString::fromUtf8(c.line));
        EXPECT_EQ(got.command, c.command) << c.line;
        EXPECT_EQ(got.number, c.number) << c.line;
        EXPECT_EQ(got.text, c.text) << c.line;
    }
    // 100 000 characters in one line.
    QString longText(100000, u'x');
    EXPECT_EQ(SplitScriptLine("SEND 100 \"" + longText + "\"").text.size(), 100000);
}

TEST(ScriptNumbers, DecimalHexAndWhatIsNotANumber)
{
    struct Case {
        const char* word;
        // Holds no value both for a word that is not a number and for one outside int64_t, so a
        // value too large is refused rather than wrapped. INT64_MIN is valid though its magnitude
        // is one above INT64_MAX, so the range depends on the sign. The sign stands before a hex
        // prefix: -$10 is -16.
        std::optional<int64_t> value;
    } cases[] = {
        {"10", 10},
        {"-5", -5},
        {"+7", 7},
        {"$1F", 31},
        {"0x1f", 31},
        {"0X10", 16},
        {"-$10", -16},
        {"9223372036854775807", INT64_MAX},
        {"-9223372036854775808", INT64_MIN},
        {"9223372036854775808", std::nullopt},
        {"99999999999999999999999999", std::nullopt},
        {"$FFFFFFFFFFFFFFFFF", std::nullopt},
        {"abc", std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
        {"$", std::nullopt},
        {"0x", std::nullopt},
        {"1e3", std::nullopt},
        {"12a", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseScriptNumber(QString::fromUtf8(c.word)), c.value) << c.word;
}

// Each pass works on the result of the one before, so their order shows. Two backslashes and an n
// become a backslash and a line feed, because the line feed pass takes the second backslash
// together with the n. Folding the double backslash first would leave a line feed alone.
TEST(ScriptEscapes, FourPassesInOrder)
{
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"help\\r", "help\r"},
        {"a\\nb\\tc", "a\nb\tc"},
        {"back\\\\slash", "back\\slash"},
        {"\\\\n", "\\\n"}, // the "\n" pass comes first
        {"no escapes", "no escapes"},
        {"\\x", "\\x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProcessEscapes(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(ScriptCaptureBuffer, FindsAcrossChunksAndKeepsTheNewestBytes)
{
    TScriptCapture capture;
    auto queue = [&](const std::string& s) { capture.Queue(reinterpret_cast<const uint8_t*>(s.data()), s.size()); };
    queue("BOO");
    queue("T> ");
    // The match spans both chunks, as a prompt may arrive split.
    EXPECT_TRUE(capture.Find("BOOT>"));
    EXPECT_FALSE(capture.Find("BOOT>>"));
    EXPECT_FALSE(capture.Find("")); // an empty text is never "found"

    // A long banner first: the prompt that follows is still caught.
    capture.Clear();
    queue(std::string(5000, '='));
    EXPECT_EQ(capture.Length(), 4095u);
    // Six more bytes push out the six oldest, so the length stays the same.
    queue("BOOT> ");
    EXPECT_EQ(capture.Length(), 4095u);
    EXPECT_TRUE(capture.Find("BOOT> "));

    // A text longer than the buffer can never be found.
    capture.Clear();
    queue(std::string(5000, 'x'));
    EXPECT_FALSE(capture.Find(QByteArray(5000, 'x')));
    // 4095 is the longest text that can match, as it fills the buffer exactly.
    EXPECT_TRUE(capture.Find(QByteArray(4095, 'x')));
}

} // namespace
} // namespace brisel::test
