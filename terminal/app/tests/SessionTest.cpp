// Start-up, the settings file, the command line and shutdown.
#include "TestSupport.h"

#include <QFileInfo>

#include "settings/IniGT.h"

namespace brisel::test {

namespace {

// Checks what the terminal takes from its settings file and command line at start, and what it
// puts back in the file. Each test prepares a private settings file or leaves it out, starts the
// window through the fixture, and compares the form, the screen and the file with the expected
// values. FormClose ends a session and saves it, so tests that look at saved state call it before
// they open the file. This helper opens the file anew on each call, so a check sees what is on
// disk and not what the form holds in memory.
int IniInt(const QString& path, const char* section, const char* key, int fallback = -12345)
{
    virelo::TIniGT ini(path.toStdString(), virelo::TIniGTDefaultDir::ddNone);
    return ini.ReadInt(section, key, fallback);
}

} // namespace

TEST_F(TerminalTest, FirstStartWritesTheDefaultsAtOnce)
{
    TForm1& f = Start();
    EXPECT_TRUE(desktop.messages.empty());
    const QString ini = IniPath();
    ASSERT_TRUE(QFileInfo::exists(ini));
    struct Key {
        const char* section;
        const char* key;
        int value;
    };
    const Key keys[] = {
        {"DEFAULT", "COM-PORT", 1},
        {"DEFAULT", "COM-BAUDRATE", 57600},
        {"DEFAULT", "COM-DATABIT", 4},
        {"DEFAULT", "COM-STOPBIT", 0},
        {"DEFAULT", "COM-PARITY", 0},
        {"DEFAULT", "COM-FLOWCTRL", 0},
        {"DEFAULT", "COM-DTR", 1},
        {"DEFAULT", "TERM-LINEBREAK", 2},
        {"DEFAULT", "TERM-FONTSIZE", 9},
        {"DEFAULT", "TERM-TEXTCOLOR", 16777215},
        {"DEFAULT", "TERM-BACKCOLOR", 0},
        {"DEFAULT", "TERM-PROTOCOL", 0},
        {"DEFAULT", "TRANS-COUNTER", 0},
        {"DEFAULT", "SYS-USBEVENTDELAY", 50},
        {"DEFAULT", "SYS-USBRESHOLDTIME", 300},
        {"DEFAULT", "SYS-BOTHUPDATE", 0},
        {"DEFAULT", "SYS-MAXCOLCOUNT", 5000},
    };
    for (const Key& k : keys)
        EXPECT_EQ(IniInt(ini, k.section, k.key), k.value) << k.key;
    virelo::TIniGT store(ini.toStdString(), virelo::TIniGTDefaultDir::ddNone);
    EXPECT_EQ(store.ReadStr("TELNET", "HOST", "?"), "127.0.0.1");
    EXPECT_EQ(store.ReadStr("TELNET", "PORT", "?"), "23");
    EXPECT_EQ(f.ConnectionField(), "COM1 57600bps 8-Non-1");
    EXPECT_EQ(screen->Columns(), 80);
    EXPECT_EQ(screen->Rows(), 24);
    EXPECT_EQ(f.FNowConnectionMode, TSTCom);
}

TEST_F(TerminalTest, StoredValuesAreCorrectedAtStartUp)
{
    struct Case {
        const char* stored;
        uint32_t port;
        int delay;
        TSTHostMode mode;
    };
    // Ports below 1 become 1 and 300 is cut to 255, but 999 is kept because it selects Telnet
    // instead of a serial port. The delay is held between 50 and 10000: 10 and -1 become 50, 20000
    // becomes 10000, and 51 stays.
    const Case cases[] = {
        {"COM-PORT=0\nSYS-USBEVENTDELAY=10", 1, 50, TSTCom},
        {"COM-PORT=300\nSYS-USBEVENTDELAY=20000", 255, 10000, TSTCom},
        {"COM-PORT=999\nSYS-USBEVENTDELAY=51", 999, 51, TSTTelnet},
        {"COM-PORT=-4\nSYS-USBEVENTDELAY=-1", 1, 50, TSTCom},
    };
    for (const Case& c : cases) {
        // WriteIni truncates the file, so what the previous row saved on closing does not reach
        // this one.
        WriteIni(QStringLiteral("[DEFAULT]\n") + c.stored + "\n");
        TForm1& f = Start();
        EXPECT_EQ(f.Prop.PortNum, c.port) << c.stored;
        EXPECT_EQ(f.USBEventDelay, c.delay) << c.stored;
        EXPECT_EQ(f.FNowConnectionMode, c.mode) << c.stored;
        f.FormClose();
    }
}

TEST_F(TerminalTest, AHostileSettingsFileGivesDefaultsAndNoCrash)
{
    // Mixes text where a number belongs, values out of range, an empty value, a list count far
    // above the entries present, bytes that are not UTF-8 and a section header that is cut off.
    QByteArray junk("[DEFAULT]\nCOM-BAUDRATE=abc\nCOM-DATABIT=99999\nCOM-PARITY=-7\nTERM-FONTSIZE=\nTERM-COLUMNS=100000\n"
                    "TERM-ROWS=-3\n[TELNET]\nHLIST.Count=100000\nHLIST.0=\xff\xfe\n[");
    junk += QByteArray(3000, '\0');
    QDir().mkpath(home.filePath("config/Virelo/Quessa"));
    // Written as raw bytes, because WriteIni goes through QString and would re-encode the invalid
    // ones.
    QFile file(IniPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(junk);
    file.close();
    TForm1& f = Start();
    EXPECT_EQ(f.Prop.Baudrate, 57600u);
    // Only the range is checked: 100000 columns and -3 rows must end as a size the screen can
    // have.
    EXPECT_GE(screen->Columns(), 2);
    EXPECT_LE(screen->Columns(), 512);
    EXPECT_GE(screen->Rows(), 2);
    // The odd indexes still give a connection text; opening such a line fails with a beep.
    EXPECT_TRUE(f.ConnectionField().startsWith("COM1 57600bps "));
    f.FormClose();
}

TEST_F(TerminalTest, ASettingsFileThatCannotBeWrittenIsReportedOnceAndTheTerminalStillWorks)
{
    // A folder where the file should be: no write can replace it, for root too.
    ASSERT_TRUE(QDir().mkpath(IniPath()));
    // The option has to take effect even though the settings cannot be stored.
    TForm1& f = Start({"-B19200"});
    ASSERT_EQ(desktop.messages.size(), 1u);
    EXPECT_EQ(desktop.messages[0], "ERROR: You are unauthorized person.");
    EXPECT_EQ(f.Prop.Baudrate, 19200u);
    f.FormClose();
    // Closing the window must not bring up the message a second time.
    EXPECT_EQ(desktop.messages.size(), 1u);
}

TEST_F(TerminalTest, CommandLineOptions)
{
    // The file may be empty but has to exist, since canonicalFilePath gives an empty string for a
    // missing one.
    QFile firmware(home.filePath("firmware.bin"));
    ASSERT_TRUE(firmware.open(QIODevice::WriteOnly));
    firmware.close();
    // The upload file is passed as a bare name, which is resolved against the current folder.
    QDir::setCurrent(home.path());
    TForm1& f = Start({"-B115200", "-CCOM7", "firmware.bin", "-D"});
    EXPECT_EQ(f.Prop.Baudrate, 115200u);
    EXPECT_EQ(f.Prop.PortNum, 7u);
    EXPECT_EQ(f.UploadFile, QFileInfo(home.filePath("firmware.bin")).canonicalFilePath());
    EXPECT_EQ(f.MessageField(), "firmware.bin");
    EXPECT_EQ(f.MessageIcon(), TMessageIcon::UploadFile);
    EXPECT_FALSE(f.DPFlag) << "-D alone has two characters and is ignored";
    f.FormClose();

    struct Case {
        QStringList args;
        uint32_t baud;
        uint32_t port;
        bool dp;
    };
    // A baud rate that is no number gives 9600, not the default 57600, while an unreadable port
    // leaves port 1. Of two -C options the last one wins, option letters work in lower case, and
    // unknown options change nothing.
    const Case cases[] = {
        {{"-Bfast"}, 9600, 1, false},
        {{"-Ccomx"}, 57600, 1, false},
        {{"-CCOM12", "-CCOM13"}, 57600, 13, false},
        {{"-D1", "-b300"}, 300, 1, true},
        {{"-Xyz", "-cfoo"}, 57600, 1, false},
    };
    for (const Case& c : cases) {
        // Closing saves the baud rate and would pass it on: without this, the 9600 of the first
        // row would be the starting value of the second, which expects 57600.
        QFile::remove(IniPath());
        TForm1& g = Start(c.args);
        EXPECT_EQ(g.Prop.Baudrate, c.baud) << c.args.join(' ').toStdString();
        EXPECT_EQ(g.Prop.PortNum, c.port) << c.args.join(' ').toStdString();
        EXPECT_EQ(g.DPFlag, c.dp) << c.args.join(' ').toStdString();
        g.FormClose();
    }
}

TEST_F(TerminalTest, AProfileNamesTheSectionAndTheCaption)
{
    WriteIni("[bench]\nCOM-BAUDRATE=250000\n[DEFAULT]\nCOM-BAUDRATE=1200\n");
    QString caption;
    // Make and FormShow are called separately here, because the caption is announced during
    // FormShow and the slot has to be connected by then.
    Make();
    QObject::connect(form.get(), &TForm1::CaptionChanged, [&](const QString& c) { caption = c; });
    form->FormShow({"-Pbench"});
    EXPECT_EQ(form->Prop.Baudrate, 250000u);
    EXPECT_EQ(caption, "- [bench]");
    // The new rate must go to the profile's section only; DEFAULT keeps its 1200.
    form->Prop.Baudrate = 4800;
    form->FormClose();
    EXPECT_EQ(IniInt(IniPath(), "bench", "COM-BAUDRATE"), 4800);
    EXPECT_EQ(IniInt(IniPath(), "DEFAULT", "COM-BAUDRATE"), 1200);
}

TEST_F(TerminalTest, ShutdownWritesTheSessionState)
{
    TForm1& f = Start();
    f.Prop.TelnetHP = "bench.local";
    f.Prop.TelnetHL = {"bench.local", "10.0.0.2"};
    screen->SetColumns(100);
    f.UploadFile = "/tmp/some.bin";
    f.FormClose();
    virelo::TIniGT ini(IniPath().toStdString(), virelo::TIniGTDefaultDir::ddNone);
    EXPECT_EQ(ini.ReadInt("DEFAULT", "TERM-COLUMNS", 0), 100);
    // The path of the upload file is kept under the key DOWNLOAD-FILENAME.
    EXPECT_EQ(ini.ReadStr("DEFAULT", "DOWNLOAD-FILENAME", ""), "/tmp/some.bin");
    EXPECT_EQ(ini.ReadStr("TELNET", "HOST", ""), "bench.local");
    std::vector<std::string> hosts;
    // The host list has to come back complete and in the same order.
    ini.ReadList("TELNET", "HLIST", hosts);
    EXPECT_EQ(hosts, (std::vector<std::string>{"bench.local", "10.0.0.2"}));
}

} // namespace brisel::test
