#pragma once
// TIniGT: the settings store both programs keep their INI files in. Typed reads with defaults,
// writes that reach the file at once, fences that carry leading and trailing blanks through
// the private-profile rules, and the placement of a bare file name.
#include "settings/IniGTError.h"
#include "settings/WindowPlacement.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace virelo {

class IniDocument;

enum class TIniGTDefaultDir {
    ddApplication, // the directory of the program file
    ddWindows,     // the system configuration directory, /etc
    ddNone,        // the name unchanged, i.e. relative to the current directory
};

enum class TIniGTFence { fnDoubleQuote,
                         fnParenthesis,
                         fnVer11Mode,
                         fnNone };

// Days since 1899-12-30, the fraction being the time of day.
using TDateTime = double;

// A colour as 0x00BBGGRR: red in the low byte, so pure blue is 0x00FF0000.
using TColor = std::int32_t;
constexpr TColor colorFromRgb(int red, int green, int blue)
{
    return static_cast<TColor>((red & 0xFF) | (green & 0xFF) << 8 | (blue & 0xFF) << 16);
}
constexpr int redOf(TColor color) { return color & 0xFF; }
constexpr int greenOf(TColor color) { return (color >> 8) & 0xFF; }
constexpr int blueOf(TColor color) { return (color >> 16) & 0xFF; }

// A font as the settings files hold it; widgets convert it to their own font type.
struct TIniGTFont {
    static constexpr int fsBold = 1;
    static constexpr int fsItalic = 2;
    static constexpr int fsUnderline = 4;
    static constexpr int fsStrikeOut = 8;

    std::string name;
    int size = 10; // points
    int style = 0; // the fs* bits
    TColor color = 0;

    bool operator==(const TIniGTFont&) const = default;
};

class TIniGT {
public:
    // No file until a name is set (or Loaded()): reads give their defaults, writes throw.
    TIniGT();
    explicit TIniGT(std::string fileName, TIniGTDefaultDir defaultDir = TIniGTDefaultDir::ddApplication);

    // The name as set (bare name or path) and where a bare name is placed; setting either
    // re-resolves Path(). The file need not exist: the first write creates it (never its
    // directory).
    const std::string& FileName() const { return fileName_; }
    void SetFileName(std::string fileName);
    TIniGTDefaultDir DefaultDir() const { return defaultDir_; }
    void SetDefaultDir(TIniGTDefaultDir defaultDir);
    // The file every read and write goes to.
    const std::string& Path() const { return path_; }

    TIniGTFence Fence() const { return fence_; }
    // Ver11Flg turns false on every set, changed or not.
    void SetFence(TIniGTFence fence);
    bool Ver11Flg() const { return ver11Flg_; }

    // Applies the default name (see DefaultFileNameFor) when FileName is still empty.
    void Loaded();
    // The program file's name with the extension replaced by ".INI", in lower case, then with
    // its first character upper-cased if it is a letter a-z: ".../Brisel.exe" -> "Brisel.ini".
    static std::string DefaultFileNameFor(std::string_view programPath);
    static std::string ProgramPath(); // from /proc/self/exe
    static std::string ProgramDir();

    // Floats are written with this decimal separator; by default the user's locale's.
    const std::string& DecimalSeparator() const { return decimalSeparator_; }
    void SetDecimalSeparator(std::string separator) { decimalSeparator_ = std::move(separator); }

    // Every read returns Default when the key is missing. Nothing is cached: each read reads
    // the file, each write rewrites it at once (throwing EIniGTWriteError when it cannot).
    bool ReadBool(std::string_view section, std::string_view item, bool fallback) const;
    void WriteBool(std::string_view section, std::string_view item, bool value);
    // Unreadable text gives Default.
    std::int32_t ReadInt(std::string_view section, std::string_view item, std::int32_t fallback) const;
    void WriteInt(std::string_view section, std::string_view item, std::int32_t value);
    std::string ReadStr(std::string_view section, std::string_view item, std::string_view fallback) const;
    void WriteStr(std::string_view section, std::string_view item, std::string_view value);
    // Unconvertible text throws EIniGTConvertError.
    std::int32_t ReadHex(std::string_view section, std::string_view item, std::int32_t fallback) const;
    void WriteHex(std::string_view section, std::string_view item, std::int32_t value);
    TColor ReadColor(std::string_view section, std::string_view item, TColor fallback) const;
    void WriteColor(std::string_view section, std::string_view item, TColor value);
    // Unconvertible text throws EIniGTConvertError.
    double ReadFloat(std::string_view section, std::string_view item, double fallback) const;
    void WriteFloat(std::string_view section, std::string_view item, double value);
    TDateTime ReadDateTime(std::string_view section, std::string_view item, TDateTime fallback) const;
    void WriteDateTime(std::string_view section, std::string_view item, TDateTime value);

    // Item.Count lines at Item.0, Item.1, ...; the list's own lines are the defaults and the
    // read replaces its content in one step. Writing a shorter list leaves the extra keys.
    void ReadList(std::string_view section, std::string_view item, std::vector<std::string>& list) const;
    void WriteList(std::string_view section, std::string_view item, const std::vector<std::string>& list);
    // Item.Name, .Size, .Style, .Color; the font's own values are the defaults. The name reads
    // bare, quoted or bracketed alike and is written without fence.
    void ReadFont(std::string_view section, std::string_view item, TIniGTFont& font) const;
    void WriteFont(std::string_view section, std::string_view item, const TIniGTFont& font);

    // Item.Flags, .Show, .MaxX, .MaxY, .X, .Y, .XSize, .YSize (.XSize/.YSize are the right and
    // bottom coordinates of the normal position). Missing keys keep the window's current field.
    void ReadWin(std::string_view section, std::string_view item, WindowPlacementTarget& form) const;
    void WriteWin(std::string_view section, std::string_view item, const WindowPlacementTarget& form);
    // Item.X, Item.Y: left and top.
    void ReadWinPos(std::string_view section, std::string_view item, WindowPlacementTarget& form) const;
    void WriteWinPos(std::string_view section, std::string_view item, const WindowPlacementTarget& form);
    // Item.XSize, Item.YSize: width and height.
    void ReadWinSize(std::string_view section, std::string_view item, WindowPlacementTarget& form) const;
    void WriteWinSize(std::string_view section, std::string_view item, const WindowPlacementTarget& form);

    std::vector<std::string> ReadSection(std::string_view section) const;
    // "key=value" per key, the value as a string read gives it.
    std::vector<std::string> ReadSectionValues(std::string_view section) const;
    void EraseSection(std::string_view section);
    // True when the key exists with a non-empty value.
    bool Check(std::string_view section, std::string_view item) const;

private:
    using Entries = std::vector<std::pair<std::string, std::string>>;
    static std::string wrapFence(TIniGTFence fence, std::string_view value);
    static std::string stripFence(TIniGTFence fence, std::string text);
    void reopen();
    IniDocument load() const;
    IniDocument loadForWrite() const;
    // Sets every entry in one rewrite, so a font or a window placement never lands half.
    void store(std::string_view section, const Entries& entries);
    std::string rawFrom(const IniDocument& doc, std::string_view section, std::string_view item,
                        std::string_view fallback) const;
    std::string strFrom(const IniDocument& doc, std::string_view section, std::string_view item,
                        std::string_view fallback, TIniGTFence fence) const;
    std::int32_t intFrom(const IniDocument& doc, std::string_view section, std::string_view item,
                         std::int32_t fallback) const;
    std::int32_t hexFrom(const IniDocument& doc, std::string_view section, std::string_view item,
                         std::int32_t fallback) const;

    std::string fileName_;
    TIniGTDefaultDir defaultDir_ = TIniGTDefaultDir::ddApplication;
    std::string path_;
    TIniGTFence fence_ = TIniGTFence::fnNone;
    bool ver11Flg_ = true;
    std::string decimalSeparator_;
};

} // namespace virelo
