// Values kept under several keys: lists, fonts and window placement.
#include "settings/IniGT.h"
#include "IniTestDir.h"

namespace virelo {
namespace {

using test::IniTestDir;
using Lines = std::vector<std::string>;

class IniGTCompound : public IniTestDir {};

// Covers the stored form of a list, then what happens when a shorter list is written over a longer
// one.
TEST_F(IniGTCompound, ListsKeepCountAndNumberedLines)
{
    TIniGT ini(path_);
    ini.SetFence(TIniGTFence::fnVer11Mode);
    // The blanks around "padded" and the empty last line are the cases that would be hard to tell
    // apart without a fence.
    ini.WriteList("MRU", "File", {"/a b/c", " padded ", ""});
    // The count is stored bare, while every line, even the empty one, is wrapped in brackets.
    EXPECT_EQ(contents(), "[MRU]\nFile.Count=3\nFile.0=\xEF\xBD\xA2/a b/c\xEF\xBD\xA3\n"
                          "File.1=\xEF\xBD\xA2 padded \xEF\xBD\xA3\nFile.2=\xEF\xBD\xA2\xEF\xBD\xA3\n");
    Lines read{"old"};
    ini.ReadList("MRU", "File", read);
    EXPECT_EQ(read, (Lines{"/a b/c", " padded ", ""}));

    // A shorter list leaves the longer list's extra keys in the file.
    ini.WriteList("MRU", "File", {"x"});
    EXPECT_NE(contents().find("File.2="), std::string::npos);
    // File.Count is now 1, so reading stops after File.0 and the leftover File.1 and File.2 are
    // ignored.
    ini.ReadList("MRU", "File", read);
    EXPECT_EQ(read, Lines{"x"});
}

// Each case gives ReadList a file and a starting list, and checks which of the two supplies each
// line.
TEST_F(IniGTCompound, ListLinesMissingFromTheFileComeFromTheGivenList)
{
    struct Case {
        const char* name;
        std::string file;
        Lines given;
        Lines expected;
    };
    // In the second case the count of 2 cuts the given three lines: I.0 is missing and falls back
    // to "x", I.1 comes from the file, and "z" is dropped. In the last case the count is over the
    // limit, so the list's own length of 1 is used instead.
    const Case cases[] = {
        {"count 3 over a one-line list", "[L]\nI.Count=3\n", {"first"}, {"first", "", ""}},
        {"stored lines win over the list's", "[L]\nI.Count=2\nI.1=b\n", {"x", "y", "z"}, {"x", "b"}},
        {"no count keeps the list's length", "[L]\nI.0=a\n", {"x", "y"}, {"a", "y"}},
        {"unreadable count keeps the list's length", "[L]\nI.Count=many\n", {"x"}, {"x"}},
        {"zero count empties the list", "[L]\nI.Count=0\nI.0=a\n", {"x"}, {}},
        {"negative count empties the list", "[L]\nI.Count=-4\n", {"x"}, {}},
        {"absurd count keeps the list", "[L]\nI.Count=2000000000\n", {"x"}, {"x"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        put(c.file);
        // ReadList overwrites its argument, so it works on a copy and the case table stays
        // constant.
        Lines list = c.given;
        TIniGT(path_).ReadList("L", "I", list);
        EXPECT_EQ(list, c.expected);
    }
}

// The double-quote fence is set to show that WriteFont ignores it for the name.
TEST_F(IniGTCompound, FontsRoundTripWithTheNameWrittenBare)
{
    TIniGT ini(path_);
    ini.SetFence(TIniGTFence::fnDoubleQuote);
    // Bold and strike-out together are stored as 9. The colour keeps red in the lowest byte, so
    // RGB 1, 2, 3 becomes 0x00030201.
    const TIniGTFont font{"Noto Sans Mono", 11, TIniGTFont::fsBold | TIniGTFont::fsStrikeOut, colorFromRgb(1, 2, 3)};
    ini.WriteFont("Disp", "Font", font);
    EXPECT_EQ(contents(), "[Disp]\nFont.Name=Noto Sans Mono\nFont.Size=11\nFont.Style=9\nFont.Color=0x00030201\n");
    TIniGTFont read;
    ini.ReadFont("Disp", "Font", read);
    EXPECT_EQ(read, font);
    // ReadFont reads the name under fnVer11Mode, but only as an argument; the object's own fence
    // must not change.
    EXPECT_EQ(ini.Fence(), TIniGTFence::fnDoubleQuote);
}

TEST_F(IniGTCompound, FontNamesReadBackBareQuotedOrBracketed)
{
    // All three stored forms must give the same name, while size, style and colour have no keys
    // and keep the given values.
    for (const std::string stored : {"Mono", "\"Mono\"", "\xEF\xBD\xA2Mono\xEF\xBD\xA3"}) {
        SCOPED_TRACE(stored);
        put("[D]\nF.Name=" + stored + "\n");
        TIniGTFont font{"Other", 9, 0, 0};
        TIniGT(path_).ReadFont("D", "F", font);
        EXPECT_EQ(font, (TIniGTFont{"Mono", 9, 0, 0}));
    }
}

TEST_F(IniGTCompound, FontKeysMissingOrOutOfRangeKeepTheFontsValues)
{
    // "x" is no integer, so the size stays 9. Of 0x1F2 only the 2 survives the mask, and that is
    // fsItalic.
    put("[D]\nF.Size=x\nF.Style=0x1F2\n");
    TIniGTFont font{"Mono", 9, TIniGTFont::fsItalic, 0x123};
    TIniGT(path_).ReadFont("D", "F", font);
    EXPECT_EQ(font, (TIniGTFont{"Mono", 9, TIniGTFont::fsItalic, 0x123})) << "only the four style bits are kept";

    put("[D]\nF.Name=New\nF.Color=blue\n");
    // The new name is read before the colour throws, so this catches a ReadFont that assigns
    // fields straight into the caller's font.
    EXPECT_THROW(TIniGT(path_).ReadFont("D", "F", font), EIniGTConvertError);
    EXPECT_EQ(font.name, "Mono") << "a failed read leaves the font untouched";
}

// A window that only records what the store does to it; the Qt widget adapter is tested apart.
struct RecordedWindow : WindowPlacementTarget {
    TWindowPlacement p;
    int x = 0, y = 0, w = 0, h = 0;
    // Counts setPlacement calls, to show that ReadWin applies its result once and that the
    // position and size reads make no such call.
    int placements = 0;

    TWindowPlacement placement() const override { return p; }
    void setPlacement(const TWindowPlacement& value) override
    {
        p = value;
        ++placements;
    }
    // Position and size are kept apart from p, so a test can tell which of the setters was used.
    int left() const override { return x; }
    int top() const override { return y; }
    void setPosition(int l, int t) override { x = l, y = t; }
    int width() const override { return w; }
    int height() const override { return h; }
    void setSize(int wi, int he) override { w = wi, h = he; }
};

TEST_F(IniGTCompound, WindowPlacementUsesItsEightKeys)
{
    RecordedWindow window;
    // The last four numbers are edges: left 10, top 20, right 410, bottom 320. XSize is therefore
    // stored as 410, not as the width 400.
    window.p = {wpfRestoreToMaximized, swShowMaximized, -1, -1, 10, 20, 410, 320};
    TIniGT ini(path_);
    ini.WriteWin("FORM", "Main", window);
    EXPECT_EQ(contents(), "[FORM]\nMain.Flags=2\nMain.Show=3\nMain.MaxX=-1\nMain.MaxY=-1\n"
                          "Main.X=10\nMain.Y=20\nMain.XSize=410\nMain.YSize=320\n");
    RecordedWindow other;
    // Section and item are given in another case than they were written in, and must still match.
    ini.ReadWin("form", "MAIN", other);
    EXPECT_EQ(other.p, window.p);
    EXPECT_EQ(other.placements, 1);
}

TEST_F(IniGTCompound, WindowKeysThatAreMissingKeepTheCurrentPlacement)
{
    // X is the only usable key. XSize exists but is not a number, so the right edge keeps its 3.
    put("[FORM]\nMain.X=5\nMain.XSize=junk\n");
    RecordedWindow window;
    window.p = {0, swShowNormal, 7, 8, 1, 2, 3, 4};
    TIniGT(path_).ReadWin("FORM", "Main", window);
    EXPECT_EQ(window.p, (TWindowPlacement{0, swShowNormal, 7, 8, 5, 2, 3, 4}));
}

TEST_F(IniGTCompound, WindowPositionAndSizeAreSeparateKeyPairs)
{
    RecordedWindow window;
    // A negative position is legitimate, for example on a screen left of the main one, and must
    // survive the round trip.
    window.x = -30, window.y = 40, window.w = 640, window.h = 480;
    TIniGT ini(path_);
    ini.WriteWinPos("FORM", "Jog", window);
    ini.WriteWinSize("FORM", "Jog", window);
    EXPECT_EQ(contents(), "[FORM]\nJog.X=-30\nJog.Y=40\nJog.XSize=640\nJog.YSize=480\n");

    RecordedWindow other;
    other.x = 1, other.y = 2, other.w = 3, other.h = 4;
    ini.ReadWinPos("FORM", "Jog", other);
    // ReadWinPos has run but ReadWinSize has not, so width and height are still the starting 3 and
    // 4.
    EXPECT_EQ(std::tie(other.x, other.y, other.w, other.h), std::make_tuple(-30, 40, 3, 4));
    ini.ReadWinSize("FORM", "Jog", other);
    EXPECT_EQ(std::tie(other.w, other.h), std::make_tuple(640, 480));

    // No key exists for "Trend", so both reads hand the window back its own values.
    RecordedWindow untouched;
    untouched.x = 9, untouched.w = 99;
    ini.ReadWinPos("FORM", "Trend", untouched);
    ini.ReadWinSize("FORM", "Trend", untouched);
    EXPECT_EQ(std::tie(untouched.x, untouched.w), std::make_tuple(9, 99));
    EXPECT_EQ(other.placements + untouched.placements, 0);
}

} // namespace
} // namespace virelo
