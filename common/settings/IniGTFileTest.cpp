// The file itself: odd files still read, writes touch only their own line and replace the
// file in one step, failures reach the caller, and where a bare file name is placed.
#include "settings/IniGT.h"
#include "IniTestDir.h"

#include <cstdio>
#include <functional>
#include <thread>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace virelo {
namespace {

using test::IniTestDir;
using Lines = std::vector<std::string>;

// The helpers put(), contents() and entries(), and the paths dir_ and path_, come from IniTestDir.
class IniGTFile : public IniTestDir {
protected:
    // Runs `body` as a user whom file modes bind: this one, or, when the tests run as root
    // (who reads and writes regardless of modes), `nobody` in a child process that owns the
    // test folder.
    void asUserBoundByModes(const std::function<void()>& body)
    {
        if (::geteuid() != 0) {
            body();
            return;
        }
        constexpr uid_t kNobody = 65534;
        // Has to happen while still root. The child needs to own the folder to create files in it
        // and to change its mode.
        ASSERT_EQ(::chown(dir_.c_str(), kNobody, kNobody), 0);
        // Output still buffered at the fork would be printed twice, once by each process.
        std::fflush(stdout);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The order matters: after setuid the process may no longer change its groups or group
            // id. Exit code 3 keeps a failed switch apart from failed checks, which give 1.
            if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
                ::_exit(3);
            body();
            // The child must not return into the test runner, where it would carry on with the
            // remaining tests. _exit does not flush stdio, so the failure messages are flushed by
            // hand.
            std::fflush(stdout);
            ::_exit(::testing::Test::HasFailure() ? 1 : 0);
        }
        int status = 0;
        // Failures recorded in the child stay in its own memory, so its exit code is what carries
        // them to this process. A child killed by a signal fails the WIFEXITED check.
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_NE(WEXITSTATUS(status), 3) << "could not become nobody";
        EXPECT_EQ(WEXITSTATUS(status), 0) << "the checks above failed as nobody";
    }

    void readOnlyAndUnreadableFilesAreNeverReplaced();
};

TEST_F(IniGTFile, OddFilesStillReadAndKeepTheirFormWhenRewritten)
{
    struct Case {
        const char* name;
        std::string before;
        std::string after; // once Port is changed and Baud added
        // The value read before any write; a case overrides it only where the stored text differs.
        std::string port = "COM3";
    };
    // Baud lands after the last non-blank line of its section: in the spacing case that is right
    // below Port, ahead of the blank line and "; next". "[unclosed" has no closing bracket, so it
    // opens no section and Baud follows it. A semicolon after a value belongs to the value, and of
    // two equal keys the first is read and changed while the second stays.
    const Case cases[] = {
        {"plain", "[SYS]\nPort=COM3\n", "[SYS]\nPort=COM4\nBaud=57600\n"},
        {"CR LF line ends", "[SYS]\r\nPort=COM3\r\n", "[SYS]\r\nPort=COM4\r\nBaud=57600\r\n"},
        {"byte-order mark", "\xEF\xBB\xBF[SYS]\nPort=COM3\n", "\xEF\xBB\xBF[SYS]\nPort=COM4\nBaud=57600\n"},
        {"no final newline", "[SYS]\nPort=COM3", "[SYS]\nPort=COM4\nBaud=57600\n"},
        {"no final newline, CR LF", "[SYS]\r\nPort=COM3", "[SYS]\r\nPort=COM4\r\nBaud=57600\r\n"},
        {"garbage lines",
         "junk before\n[SYS]\n\x01\x02 binary\nPort=COM3\nno equals sign\n[unclosed\n",
         "junk before\n[SYS]\n\x01\x02 binary\nPort=COM4\nno equals sign\n[unclosed\nBaud=57600\n"},
        {"comments, blanks and spacing",
         "; settings\n[ sys ]\n  Port = COM3   ; not a comment\n\n; next\n[FORM]\nX=1\n",
         "; settings\n[ sys ]\n  Port = COM4\nBaud=57600\n\n; next\n[FORM]\nX=1\n",
         "COM3   ; not a comment"},
        {"key outside any section", "Port=COM9\n[SYS]\nPort=COM3\n", "Port=COM9\n[SYS]\nPort=COM4\nBaud=57600\n"},
        {"first of duplicated keys", "[SYS]\nPort=COM3\nport=COM8\n", "[SYS]\nPort=COM4\nport=COM8\nBaud=57600\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        put(c.before);
        TIniGT ini(path_);
        EXPECT_EQ(ini.ReadStr("SYS", "Port", "none"), c.port);
        ini.WriteStr("SYS", "Port", "COM4");
        // The lower-case section name has to find [SYS] instead of adding a second section.
        ini.WriteInt("sys", "Baud", 57600);
        EXPECT_EQ(contents(), c.after);
        EXPECT_EQ(ini.ReadStr("SYS", "Port", "none"), "COM4");
    }
}

TEST_F(IniGTFile, NewSectionsGoToTheEndOfTheFile)
{
    struct Case {
        std::string before;
        std::string after;
    };
    // One blank line separates the new section from what precedes it, unless the file is empty or
    // already ends in a blank line. In the last case [New] already exists without a line end, so
    // the key joins it.
    const Case cases[] = {
        {"", "[New]\nK=v\n"},
        {"[A]\nX=1\n", "[A]\nX=1\n\n[New]\nK=v\n"},
        {"[A]\nX=1\n\n", "[A]\nX=1\n\n[New]\nK=v\n"},
        {"[A]\r\nX=1", "[A]\r\nX=1\r\n\r\n[New]\r\nK=v\r\n"},
        {"; only a comment", "; only a comment\n\n[New]\nK=v\n"},
        {"[New]", "[New]\nK=v\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        put(c.before);
        TIniGT(path_).WriteStr("New", "K", "v");
        EXPECT_EQ(contents(), c.after);
    }
}

TEST_F(IniGTFile, SectionsAndKeysListAndEraseWithoutRegardToCase)
{
    // Prof1 appears twice in different case, with a repeated port key and a line without an equals
    // sign. The listing merges both blocks, keeps the first spelling of each key and leaves out
    // "noise".
    put("; head\n[Prof1]\nPort=\" COM3 \"\n; note\nbaud=9600\nPORT=COM7\nnoise\n\n"
        "[Other]\nA=1\n[prof1]\nExtra=x\n");
    TIniGT ini(path_);
    EXPECT_EQ(ini.ReadSection("PROF1"), (Lines{"Port", "baud", "Extra"}));
    // The quotes around " COM3 " are gone while the blanks inside them remain, even with no fence
    // set.
    EXPECT_EQ(ini.ReadSectionValues("prof1"), (Lines{"Port= COM3 ", "baud=9600", "Extra=x"}));
    EXPECT_EQ(ini.ReadSection("Missing"), Lines{});

    // Both blocks go, along with the comment and blank lines inside them; "; head" stays because
    // it precedes the first section.
    ini.EraseSection("PROF1");
    EXPECT_EQ(contents(), "; head\n[Other]\nA=1\n");
    EXPECT_EQ(ini.ReadStr("Prof1", "Port", "gone"), "gone");

    const auto before = contents();
    ini.EraseSection("Missing");
    EXPECT_EQ(contents(), before);
    std::filesystem::remove(path_);
    ini.EraseSection("Other");
    EXPECT_FALSE(std::filesystem::exists(path_)) << "erasing from no file creates none";
}

TEST_F(IniGTFile, WritesLeaveOnlyTheFileBehindAndKeepItsMode)
{
    // The first write creates the file. The mode is set only afterwards, so each later rewrite has
    // to carry it over to the file that takes its place.
    TIniGT ini(path_);
    ini.WriteStr("S", "A", "1");
    ::chmod(path_.c_str(), 0640);
    for (int i = 0; i < 5; ++i)
        ini.WriteInt("S", "N", i);
    ini.WriteList("S", "L", {"a", "b"});
    ini.EraseSection("S");
    ini.WriteBool("T", "B", true);
    // A temporary file left behind by one of the rewrites would show up as a second entry.
    EXPECT_EQ(entries(), Lines{"TEST.INI"});
    struct stat st {};
    ASSERT_EQ(::stat(path_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(IniGTFile, AWriteGoesThroughASymlinkAndKeepsIt)
{
    put("[S]\nA=1\n");
    // The link target is relative, so it is resolved from the folder that holds the link.
    // contents() reads the real file, which shows that the write arrived there.
    const std::string link = dir_ + "/link.ini";
    ASSERT_EQ(::symlink("TEST.INI", link.c_str()), 0);
    TIniGT(link).WriteStr("S", "A", "2");
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(contents(), "[S]\nA=2\n");
}

TEST_F(IniGTFile, WritesThatCannotReachTheFileThrowAndChangeNothing)
{
    const std::string missingDir = dir_ + "/Virelo/Tarvik/TARVIK.INI";
    EXPECT_THROW(TIniGT(missingDir).WriteStr("SYS", "Port", "COM1"), EIniGTWriteError);
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/Virelo")) << "a missing directory is not created";

    // Reading a directory fails with an error other than ENOENT, so the read gives its fallback
    // while both kinds of write throw.
    std::filesystem::create_directory(path_); // a directory where the file should be
    EXPECT_EQ(TIniGT(path_).ReadInt("S", "K", 5), 5);
    EXPECT_THROW(TIniGT(path_).WriteInt("S", "K", 1), EIniGTWriteError);
    EXPECT_THROW(TIniGT(path_).EraseSection("S"), EIniGTWriteError);
    std::filesystem::remove(path_);

    EXPECT_THROW(TIniGT().WriteInt("S", "K", 1), EIniGTWriteError) << "no file name";
    EXPECT_EQ(TIniGT().ReadInt("S", "K", 3), 3);
    EXPECT_EQ(entries(), Lines{});
}

TEST_F(IniGTFile, ReadOnlyAndUnreadableFilesAreNeverReplaced)
{
    asUserBoundByModes([this] { readOnlyAndUnreadableFilesAreNeverReplaced(); });
}

// Each mode blocks a different step. At 0444 the file can be read, and a rename would need rights
// on the folder only, so the refusal has to come from an explicit check. At 0200 it could be
// written but not read, and loadForWrite stops. At folder mode 0500 the file itself is writable,
// but no new file can be created beside it.
void IniGTFile::readOnlyAndUnreadableFilesAreNeverReplaced()
{
    put("[S]\nK=7\n");
    ::chmod(path_.c_str(), 0444);
    EXPECT_THROW(TIniGT(path_).WriteInt("S", "K", 8), EIniGTWriteError);
    ::chmod(path_.c_str(), 0200);
    EXPECT_EQ(TIniGT(path_).ReadInt("S", "K", 1), 1) << "an unreadable file gives the defaults";
    EXPECT_THROW(TIniGT(path_).WriteInt("S", "K", 8), EIniGTWriteError);
    ::chmod(path_.c_str(), 0600);
    // The mode was put back to 0600 so that the content can be read again.
    EXPECT_EQ(contents(), "[S]\nK=7\n");
    ::chmod(dir_.c_str(), 0500);
    EXPECT_THROW(TIniGT(path_).WriteInt("S", "K", 8), EIniGTWriteError);
    ::chmod(dir_.c_str(), 0700);
    EXPECT_EQ(entries(), Lines{"TEST.INI"});
}

TEST_F(IniGTFile, NamesAndValuesThatWouldBreakTheFileAreRefused)
{
    put("[S]\nK=old\n");
    struct Case {
        const char* name;
        std::string section, key, value;
    };
    // Stored as it stands, the first value would add a section [Evil] to the file, and the key
    // "K=1" would read back as K with the value "1=v". A key of blanks only counts as empty.
    const Case cases[] = {
        {"line feed in a value", "S", "K", "a\n[Evil]\nX=1"},
        {"carriage return in a value", "S", "K", "a\rb"},
        {"equals sign in a key", "S", "K=1", "v"},
        {"key that reads as a section", "S", "[K", "v"},
        {"key that reads as a comment", "S", ";K", "v"},
        {"empty key", "S", " ", "v"},
        {"bracket in a section", "S]x", "K", "v"},
        {"line feed in a section", "S\nK", "K", "v"},
        {"empty section", "", "K", "v"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(TIniGT(path_).WriteStr(c.section, c.key, c.value), EIniGTWriteError);
        EXPECT_EQ(contents(), "[S]\nK=old\n");
    }
}

// Each thread has its own TIniGT, so nothing but the file lock coordinates them. Without it, both
// could read the same content, and the later replacement would drop the key the earlier one had
// added. A0 to A39 and B0 to B39 make the 80 expected keys.
TEST_F(IniGTFile, WritersOnOneFileNeverLoseEachOthersKeys)
{
    constexpr int kKeys = 40;
    const auto writer = [this](const char* prefix) {
        TIniGT ini(path_);
        for (int i = 0; i < kKeys; ++i)
            ini.WriteInt("S", prefix + std::to_string(i), i);
    };
    std::thread a(writer, "A");
    std::thread b(writer, "B");
    a.join();
    b.join();
    EXPECT_EQ(TIniGT(path_).ReadSection("S").size(), 2u * kKeys);
    EXPECT_EQ(entries(), Lines{"TEST.INI"});
}

TEST_F(IniGTFile, AUtf16FileIsNeverRewritten)
{
    // The length is given explicitly because the text contains zero bytes, at the first of which a
    // plain literal would end.
    const std::string utf16("\xFF\xFE[\0S\0]\0\n\0", 10);
    put(utf16);
    TIniGT ini(path_);
    EXPECT_EQ(ini.ReadStr("S", "K", "d"), "d");
    EXPECT_THROW(ini.WriteStr("S", "K", "v"), EIniGTWriteError);
    EXPECT_EQ(contents(), utf16);
}

TEST_F(IniGTFile, ABareNameIsPlacedByDefaultDir)
{
    // Only the resolved paths are compared, so no file is needed at any of these places.
    TIniGT ini("TARVIK.INI");
    EXPECT_EQ(ini.DefaultDir(), TIniGTDefaultDir::ddApplication);
    EXPECT_EQ(ini.Path(), TIniGT::ProgramDir() + "/TARVIK.INI");
    // Ties the test to the name of its own executable, as does the "Virelo_settings_test.ini"
    // expected from Loaded() further down; renaming the program means changing both.
    EXPECT_EQ(std::filesystem::path(TIniGT::ProgramPath()).filename(), "virelo_settings_test");
    ini.SetDefaultDir(TIniGTDefaultDir::ddWindows);
    EXPECT_EQ(ini.Path(), "/etc/TARVIK.INI");
    ini.SetDefaultDir(TIniGTDefaultDir::ddNone);
    EXPECT_EQ(ini.Path(), "TARVIK.INI");
    ini.SetDefaultDir(TIniGTDefaultDir::ddApplication);
    ini.SetFileName(path_);
    EXPECT_EQ(ini.Path(), path_) << "a name with a directory is used unchanged";
    ini.SetFileName("sub/BRISEL.INI");
    EXPECT_EQ(ini.Path(), "sub/BRISEL.INI");
    EXPECT_EQ(ini.FileName(), "sub/BRISEL.INI");
}

TEST_F(IniGTFile, DefaultNameComesFromTheProgramFile)
{
    struct Case {
        std::string program;
        std::string expected;
    };
    // Only the last dot starts an extension, so my.prog.v2 keeps "my.prog". In .hidden the whole
    // name counts as extension and nothing is left before ".ini", while the dot in /x.y/run
    // belongs to the directory and is ignored.
    const Case cases[] = {
        {"C:/Tools/Brisel.exe", "Brisel.ini"},
        {"/usr/bin/tarvik", "Tarvik.ini"},
        {"/opt/TARVIK", "Tarvik.ini"},
        {"/opt/9lives.bin", "9lives.ini"},
        {"my.prog.v2", "My.prog.ini"},
        {"/home/u/.hidden", ".ini"},
        {"/x.y/run", "Run.ini"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TIniGT::DefaultFileNameFor(c.program), c.expected) << c.program;

    TIniGT ini;
    ini.Loaded();
    EXPECT_EQ(ini.FileName(), "Virelo_settings_test.ini");
    ini.SetFileName("TARVIK.INI");
    ini.Loaded();
    EXPECT_EQ(ini.FileName(), "TARVIK.INI") << "a name already set stays";
}

} // namespace
} // namespace virelo
