// Hex text as typed and pasted: what becomes bytes and what is shown as a problem.
#include <gtest/gtest.h>

#include "hexedit/HexText.h"

namespace brisel {
namespace {

using enum THexProblem;

// Each row gives a text with its expected bytes and its issues as start, length and problem. Rows
// with both show that a faulty group leaves its neighbours alone: "01 2 03" still yields 01 and
// 03. An odd group is reported whole, prefix included, so "0x1" has length 3.
TEST(HexText, ParsesPairsWithOrWithoutBlanksAndMarksEveryProblem)
{
    const struct {
        const char* name;
        QString text;
        QByteArray bytes;
        QList<THexIssue> issues;
    } cases[] = {
        {"empty", "", "", {}},
        {"blanks", "01 02 03", "\x01\x02\x03", {}},
        {"no blanks", "010203", "\x01\x02\x03", {}},
        {"mixed case, lines, tabs", "ab Cd\n\tEF\r\n", "\xAB\xCD\xEF", {}},
        {"C source", "0x01, 0x02,0X03", "\x01\x02\x03", {}},
        {"no-break space", QStringLiteral("01\u00A002"), "\x01\x02", {}},
        {"single digit", "1", "", {{0, 1, hpOddDigits}}},
        {"odd group among pairs", "01 2 03", "\x01\x03", {{3, 1, hpOddDigits}}},
        {"odd long group", "01234", "", {{0, 5, hpOddDigits}}},
        {"prefix with odd digits", "0x1", "", {{0, 3, hpOddDigits}}},
        {"prefix alone", "0x", "", {{1, 1, hpNonHex}}},
        {"letter in a pair", "0g 10", "\x10", {{1, 1, hpNonHex}}},
        {"word", "01 zz 02", "\x01\x02", {{3, 2, hpNonHex}}},
        {"two runs in a group", "0q1r", "", {{1, 1, hpNonHex}, {3, 1, hpNonHex}}},
        {"full-width digits", QStringLiteral("０１"), "", {{0, 2, hpNonHex}}},
        {"semicolon", "01;02", "", {{2, 1, hpNonHex}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const THexParse parse = ParseHexText(c.text);
        EXPECT_EQ(parse.bytes, c.bytes);
        EXPECT_EQ(parse.issues, c.issues);
        EXPECT_EQ(parse.Ok(), c.issues.isEmpty());
        // Every byte needs its own start position, since the highlighter looks one up per byte.
        ASSERT_EQ(parse.byteStarts.size(), parse.bytes.size());
    }
}

TEST(HexText, FormatsSixteenToALineAndReadsBackTheSameBytes)
{
    QByteArray bytes;
    // The values wrap past 255: 250, 257 and 264 become FA, 01 and 08. 35 bytes fill two lines of
    // 16 and leave 3, the last being 34 * 7 + 250 = 488, or E8.
    for (int i = 0; i < 35; ++i)
        bytes.append(char(i * 7 + 250));
    const QString text = FormatHex(bytes);
    const QStringList lines = text.split('\n');
    ASSERT_EQ(lines.size(), 3);
    // Sixteen pairs with 15 blanks between them make 47 characters, so a trailing blank would fail
    // here.
    EXPECT_EQ(lines.at(0).size(), 16 * 3 - 1);
    EXPECT_TRUE(lines.at(0).startsWith("FA 01 08"));
    EXPECT_EQ(lines.at(2), "DA E1 E8");
    EXPECT_EQ(ParseHexText(text).bytes, bytes);
    EXPECT_EQ(FormatHex({}), "");
}

// The place counts from 1 and restarts after each line break. In the last row "zz" begins at
// offset 3, hence column 4, and the "q" adds the second problem to the count.
TEST(HexText, DescribesTheCountOrTheFirstProblemWithItsPlace)
{
    const struct {
        QString text;
        const char* description;
    } cases[] = {
        {"", "0 bytes"},
        {"7f", "1 byte"},
        {"01 02 03", "3 bytes"},
        {"01 02\n03 4 05", "Odd number of digits at line 2, column 4"},
        {"01 zz 02 0q", "Not a hex digit \"zz\" at line 1, column 4 (2 problems)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DescribeHexParse(ParseHexText(c.text), c.text).toStdString(), c.description);
}

} // namespace
} // namespace brisel
