// Typed values: their stored text, the private-profile reading rules and the fences.
#include "settings/IniGT.h"
#include "IniTestDir.h"

#include <cmath>
#include <limits>

namespace virelo {
namespace {

using test::IniTestDir;
using F = TIniGTFence;

constexpr const char* kOpen = "\xEF\xBD\xA2";  // U+FF62
constexpr const char* kClose = "\xEF\xBD\xA3"; // U+FF63

// Each mark takes three bytes in UTF-8, so bracket("abc") is nine bytes long and a fence cannot be
// stripped by dropping one byte at each end.
std::string bracket(const std::string& text)
{
    return kOpen + text + kClose;
}

class IniGTValues : public IniTestDir {};

TEST_F(IniGTValues, StoredTextReadsByThePrivateProfileRules)
{
    struct Case {
        const char* name;
        std::string line; // the key's line in [SYS]
        std::string expected;
    };
    // The order of the steps shows here: blanks outside the quotes go first, then one matching
    // pair of quotes, and what stood inside stays as it is. So `" COM3 "` keeps its blanks, and
    // `""COM3""` still has one quote on each side.
    const Case cases[] = {
        {"blanks around the value are dropped", "Port =  COM3 \t", "COM3"},
        {"blanks around the key are ignored", "  Port\t= COM3", "COM3"},
        {"key in another case", "PORT=COM3", "COM3"},
        {"double quotes are removed", "Port=\" COM3 \"", " COM3 "},
        {"single quotes are removed", "Port=' COM3 '", " COM3 "},
        {"mismatched quotes stay", "Port=\"COM3'", "\"COM3'"},
        {"a lone double quote stays", "Port=\"", "\""},
        {"only one pair is removed", "Port=\"\"COM3\"\"", "\"COM3\""},
        {"empty value", "Port=", ""},
        {"equals signs after the first belong to the value", "Port=a=b", "a=b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The section is stored as [sys] and asked for as SYS, so every row also relies on section
        // names ignoring case.
        put("[sys]\n" + c.line + "\n");
        // The default is a word no row expects, so "Port=" giving an empty string proves that a
        // key without a value counts as present.
        EXPECT_EQ(TIniGT(path_).ReadStr("SYS", "port", "default"), c.expected);
    }
}

TEST_F(IniGTValues, FencesWrapOnWritingAndReadBackTheBlanks)
{
    struct Case {
        F fence;
        std::string stored; // the line written for " x y "
        std::string readBack;
    };
    // Without a fence the blanks are written but lost on reading, because the profile rules trim
    // them. The other three fences keep them inside their marks, and fnVer11Mode writes the same
    // marks as fnParenthesis.
    const Case cases[] = {
        {F::fnNone, "Name= x y ", "x y"},
        {F::fnDoubleQuote, "Name=\" x y \"", " x y "},
        {F::fnParenthesis, "Name=" + bracket(" x y "), " x y "},
        {F::fnVer11Mode, "Name=" + bracket(" x y "), " x y "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        // Each row starts without a file, so the exact comparison below sees only what this one
        // write produced.
        std::filesystem::remove(path_);
        TIniGT ini(path_);
        ini.SetFence(c.fence);
        ini.WriteStr("S", "Name", " x y ");
        EXPECT_EQ(contents(), "[S]\n" + c.stored + "\n");
        EXPECT_EQ(ini.ReadStr("S", "Name", ""), c.readBack);
        EXPECT_EQ(ini.ReadStr("S", "Missing", " d "), " d ")
            << "a missing key gives the default exactly";
    }
}

TEST_F(IniGTValues, FencesStripOnlyWhatTheirTableSays)
{
    struct Case {
        F fence;
        std::string stored;
        std::string expected;
    };
    // A fence comes off only when both marks are there, at the very start and the very end: a lone
    // opening mark stays, and so does a pair with "b" after it. Marks of the other kind are plain
    // text, so fnDoubleQuote leaves the brackets alone.
    const Case cases[] = {
        {F::fnVer11Mode, "\"abc\"", "abc"},
        {F::fnVer11Mode, bracket("abc"), "abc"},
        {F::fnVer11Mode, bracket(""), ""},
        {F::fnVer11Mode, kOpen, kOpen},
        {F::fnVer11Mode, bracket("a") + "b", bracket("a") + "b"},
        {F::fnDoubleQuote, bracket("abc"), bracket("abc")},
        {F::fnParenthesis, bracket("abc"), "abc"},
        {F::fnNone, bracket("abc"), bracket("abc")},
        {F::fnNone, "\"abc\"", "abc"}, // the private-profile rule, not a fence
        {F::fnVer11Mode, "\"", "\""},
        {F::fnDoubleQuote, "\"", "\""},
        {F::fnDoubleQuote, "\"\"\"", "\""}, // profile pair gone, one quote left, not a fence
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        put("[S]\nName=" + c.stored + "\n");
        TIniGT ini(path_);
        ini.SetFence(c.fence);
        EXPECT_EQ(ini.ReadStr("S", "Name", ""), c.expected);
    }
}

TEST_F(IniGTValues, SettingTheFenceClearsVer11FlgEvenWhenUnchanged)
{
    TIniGT ini(path_);
    EXPECT_TRUE(ini.Ver11Flg());
    EXPECT_EQ(ini.Fence(), F::fnNone);
    // The fence is already fnNone, so a setter that returned early on an equal value would leave
    // the flag set and fail here.
    ini.SetFence(F::fnNone);
    EXPECT_FALSE(ini.Ver11Flg());
}

TEST_F(IniGTValues, IntegersReadDecimalAndHexAndFallBackOnAnythingElse)
{
    struct Case {
        std::string stored;
        std::int32_t expected;
    };
    // No row stores -99, so getting it back can only mean that the text was refused.
    constexpr std::int32_t d = -99;
    // Hex may fill all 32 bits and wraps, so 0xFFFFFFFF is -1, while $100000000 needs a 33rd bit
    // and is refused. Decimal does not wrap: 2147483648 is one past the maximum and gives the
    // default. Quotes are gone before the number is parsed, so '17' reads as 17.
    const Case cases[] = {
        {"42", 42},
        {"-7", -7},
        {"+7", 7},
        {"0x1F", 31},
        {"0X1f", 31},
        {"$1f", 31},
        {"0xFFFFFFFF", -1},
        {"-$10", -16},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"2147483648", d},
        {"$100000000", d},
        {"12abc", d},
        {"1.5", d},
        {"", d},
        {"0x", d},
        {"$", d},
        {"- 1", d},
        {"--1", d},
        {"+-1", d},
        {"'17'", 17},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        put("[S]\nN=" + c.stored + "\n");
        EXPECT_EQ(TIniGT(path_).ReadInt("S", "N", d), c.expected);
    }
    EXPECT_EQ(TIniGT(path_).ReadInt("S", "Missing", d), d);
}

TEST_F(IniGTValues, BooleansAreOneAndZeroAndAnyOtherIntegerIsTrue)
{
    TIniGT ini(path_);
    ini.WriteBool("S", "On", true);
    ini.WriteBool("S", "Off", false);
    EXPECT_EQ(contents(), "[S]\nOn=1\nOff=0\n");

    struct Case {
        std::string stored;
        bool fallback;
        bool expected;
    };
    // Where the text is an integer, the fallback is the opposite of the expected result, so it
    // cannot pass for a real read. "yes" appears with both fallbacks to show that the caller's own
    // value comes back.
    const Case cases[] = {
        {"1", false, true},
        {"0", true, false},
        {"2", false, true},
        {"-1", false, true},
        {"0x0", true, false},
        {"yes", true, true},
        {"yes", false, false},
        {"", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        put("[S]\nB=" + c.stored + "\n");
        EXPECT_EQ(TIniGT(path_).ReadBool("S", "B", c.fallback), c.expected);
    }
}

TEST_F(IniGTValues, HexAndColourUseZeroXAndEightUpperCaseDigits)
{
    TIniGT ini(path_);
    ini.WriteHex("S", "All", -1);
    ini.WriteHex("S", "Small", 0xabc);
    ini.WriteColor("S", "Blue", colorFromRgb(0, 0, 255));
    // Pure blue is stored as 0x00FF0000, so the blue component sits in bits 16 to 23 and not in
    // the lowest byte as in a web colour.
    EXPECT_EQ(contents(), "[S]\nAll=0xFFFFFFFF\nSmall=0x00000ABC\nBlue=0x00FF0000\n");
    EXPECT_EQ(ini.ReadHex("S", "All", 0), -1);
    EXPECT_EQ(ini.ReadColor("S", "Blue", 0), colorFromRgb(0, 0, 255));
    EXPECT_EQ(ini.ReadHex("S", "Missing", 0x1234), 0x1234);
    EXPECT_EQ(ini.ReadColor("S", "Missing", -5), -5);
}

TEST_F(IniGTValues, HexReadsTheEightCharactersAfterTheFirstTwo)
{
    struct Case {
        std::string stored;
        std::int32_t expected;
    };
    // The first two characters are skipped unchecked, so "XX" does as well as "0x". At most eight
    // are then read: 0x0000ABCDEF yields 0000ABCD, which is 43981, and the final EF is ignored.
    const Case cases[] = {
        {"0x0000ABCD", 43981},
        {"0x12", 0x12},
        {"0x0000ABCDEF", 43981},
        {"XX0000abcd", 43981},
        {"0x80000000", -2147483647 - 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        put("[S]\nH=" + c.stored + "\n");
        EXPECT_EQ(TIniGT(path_).ReadHex("S", "H", 0), c.expected);
    }
}

TEST_F(IniGTValues, HexThatDoesNotConvertReachesTheCaller)
{
    // Unlike ReadInt, a key that is present but unreadable does not fall back to the default. "12"
    // fails because nothing follows its first two characters, and "0x-1" because a sign is not a
    // hex digit.
    for (const std::string stored : {"", "0x", "12", "0xGG", "0x-1", "0x 12", "blue"}) {
        SCOPED_TRACE(stored);
        put("[S]\nH=" + stored + "\n");
        TIniGT ini(path_);
        EXPECT_THROW(ini.ReadHex("S", "H", 0), EIniGTConvertError);
        EXPECT_THROW(ini.ReadColor("S", "H", 0), EIniGTConvertError);
    }
}

TEST_F(IniGTValues, FloatsAndDateTimesRoundTripWithTheDecimalSeparator)
{
    // The comparison is exact, so the stored text must carry enough digits to rebuild the same
    // double, even for 0.1 and 1/3, which have no finite binary form.
    const double values[] = {0.1, -2.5, 1e20, 1e-7, 45678.123456789, 1.0 / 3, 0.0, -0.0,
                             std::numeric_limits<double>::max()};
    for (const char* separator : {".", ","}) {
        TIniGT ini(path_);
        ini.SetDecimalSeparator(separator);
        for (double value : values) {
            SCOPED_TRACE(value);
            ini.WriteFloat("S", "F", value);
            EXPECT_EQ(ini.ReadFloat("S", "F", 99), value);
            ini.WriteDateTime("S", "T", value);
            EXPECT_EQ(ini.ReadDateTime("S", "T", 99), value);
        }
        ini.WriteFloat("S", "F", 2.5);
        // Reading the raw text proves that the separator really reaches the file; a round trip
        // alone would also pass if both directions ignored it.
        EXPECT_EQ(ini.ReadStr("S", "F", ""), std::string("2") + separator + "5");
        EXPECT_EQ(ini.ReadFloat("S", "Missing", 0.25), 0.25);
    }
    TIniGT ini(path_);
    ini.WriteFloat("S", "Nan", std::nan(""));
    // NaN is unequal even to itself, so it needs its own check outside the loop.
    EXPECT_TRUE(std::isnan(ini.ReadFloat("S", "Nan", 0)));
}

TEST_F(IniGTValues, FloatsWrittenUnderAnotherSeparatorStillRead)
{
    put("[S]\nDot=1.5\nComma=1,5\n");
    TIniGT comma(path_);
    comma.SetDecimalSeparator(",");
    // A point is accepted under a comma locale, but not the reverse: the "." reader below throws
    // on 1,5 instead of stopping at 1.
    EXPECT_EQ(comma.ReadFloat("S", "Dot", 0), 1.5);
    EXPECT_EQ(comma.ReadFloat("S", "Comma", 0), 1.5);
    TIniGT dot(path_);
    dot.SetDecimalSeparator(".");
    EXPECT_THROW(dot.ReadFloat("S", "Comma", 0), EIniGTConvertError);
}

TEST_F(IniGTValues, FloatsThatDoNotConvertReachTheCaller)
{
    // 1e999 is beyond the range of a double, and 0x10 is refused although ReadInt would take it as
    // 16.
    for (const std::string stored : {"", "abc", "1.5x", "1.2.3", "1e999", "+-1", "0x10"}) {
        SCOPED_TRACE(stored);
        put("[S]\nF=" + stored + "\n");
        TIniGT ini(path_);
        ini.SetDecimalSeparator(".");
        EXPECT_THROW(ini.ReadFloat("S", "F", 0), EIniGTConvertError);
        EXPECT_THROW(ini.ReadDateTime("S", "F", 0), EIniGTConvertError);
    }
}

TEST_F(IniGTValues, CheckIsTrueOnlyForANonEmptyValue)
{
    put("[S]\nFull=x\nEmpty=\nBlank=   \nQuotes=\"\"\nZero=0\n");
    TIniGT ini(path_);
    struct Case {
        const char* key;
        bool expected;
    };
    // What counts is the text left after trimming and unquoting, so three blanks or a bare pair of
    // quotes are empty, while "0" is text and therefore true.
    for (const Case c : {Case{"Full", true}, Case{"full", true}, Case{"Zero", true}, Case{"Empty", false},
                         Case{"Blank", false}, Case{"Quotes", false}, Case{"Missing", false}}) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(ini.Check("S", c.key), c.expected);
    }
    EXPECT_FALSE(ini.Check("Other", "Full"));
}

} // namespace
} // namespace virelo
