/*
 * Turns the argument list into a TCommandLine in one left-to-right pass, and supplies the usage
 * text and the path normaliser that the upload file goes through. File values are checked against
 * the disk, ports against the port map or the caller's port list. A value that cannot be used
 * becomes a complaint, a default or an unset field, and parsing goes on with the next argument.
 */
#include "CommandLine.h"

#include <QDir>
#include <QFileInfo>

#include "serial/PortMap.h"

namespace brisel {

// Matches whole arguments, case-sensitively, so -H does not count. ParseCommandLine drops -h as
// too short and finds no option for --help.
bool AsksForUsage(const QStringList& arguments)
{
    return arguments.contains(QLatin1String("--help")) || arguments.contains(QLatin1String("-h"));
}

QString UsageText(const QString& guidePath)
{
    return QStringLiteral(
               "Usage: brisel [-C<port>] [-B<baud>] [-P<profile>] [-S<script>] [-D1] [upload file]\n"
               "A serial and Telnet terminal with XMODEM, YMODEM, ZMODEM and download scripts.\n"
               "\n"
               "  -C<port>     serial port: COM1 to COM255, or a device path (-C/dev/ttyUSB0)\n"
               "  -B<baud>     baud rate, e.g. -B115200\n"
               "  -P<profile>  settings profile (a section of BRISEL.INI), e.g. -Pbench\n"
               "  -S<script>   download script file\n"
               "  -D1          hand the file, script and baud rate to a running Brisel of the same profile\n"
               "  upload file  the file that transfers and scripts send\n"
               "  -h, --help   this text\n"
               "  --version    the version\n"
               "\n"
               "User guide: press F1 in Brisel, or read %1\n")
        .arg(guidePath);
}

// Walks down from the root while the next part exists, resolves links in that stretch, then
// appends the rest. If /data links to /mnt/d and holds no new.txt, /data/new.txt becomes
// /mnt/d/new.txt.
QString LongPath(const QString& path)
{
    QString full = QFileInfo(path).absoluteFilePath();
    // Linux has no short names; the stored form is the path with links resolved as far as
    // the path exists.
    QStringList parts = full.split('/', Qt::SkipEmptyParts);
    QString existing = "/";
    int i = 0;
    for (; i < parts.size(); ++i) {
        QString next = QDir(existing).filePath(parts[i]);
        if (!QFileInfo::exists(next))
            break;
        existing = next;
    }
    QString stored = QFileInfo(existing).canonicalFilePath();
    // canonicalFilePath is empty when the path has vanished since the loop looked at it; the
    // unresolved form then stands in.
    if (stored.isEmpty())
        stored = existing;
    for (; i < parts.size(); ++i)
        stored = QDir(stored).filePath(parts[i]);
    return stored;
}

TCommandLine ParseCommandLine(const QStringList& arguments, const std::function<bool(const QString&)>& portListed,
                              const QString& programDir)
{
    TCommandLine line;
    for (const QString& arg : arguments) {
        // Guarantees below that arg[1] exists and that an option's value has at least one
        // character.
        if (arg.size() <= 2)
            continue;
        if (!arg.startsWith('-')) {
            if (QFileInfo(arg).isFile())
                line.UploadFile = LongPath(arg);
            else
                line.Complaints << arg + ": no such file";
            continue;
        }
        const QChar letter = arg[1].toUpper();
        const QString value = arg.mid(2);
        if (letter == 'B') {
            bool ok = false;
            uint v = value.toUInt(&ok, 10);
            line.Baudrate = ok ? v : 9600u;
        } else if (letter == 'C') {
            // Tested before the upper-casing below, because device paths are case-sensitive.
            if (value.startsWith('/')) {
                // A device path: the COM name the port map gives it.
                auto number = virelo::comNumberOfDevice(value.toStdString());
                if (number)
                    line.PortNum = static_cast<uint32_t>(*number);
                else
                    line.Complaints << "-C" + value + ": not a COM port of the port map";
                continue;
            }
            const QString upper = value.toUpper();
            if (portListed(upper)) {
                line.PortNum = upper.mid(3).toUInt();
            } else if (upper.contains("COM")) {
                // An unlisted port still counts: COM7 gives 7, while COMX leaves X, which is no
                // number, and gives 1.
                bool ok = false;
                uint v = QString(upper).remove("COM").toUInt(&ok);
                line.PortNum = ok ? v : 1u;
            }
        } else if (letter == 'P') {
            line.Profile = value;
        } else if (letter == 'D') {
            line.DPFlag = true;
        } else if (letter == 'S') {
            // The path as given wins; otherwise its bare file name is tried in programDir, so
            // -Sjobs/a.txt also finds a.txt there. If neither exists, ScriptFile stays unset.
            if (QFileInfo(value).isFile())
                line.ScriptFile = QFileInfo(value).absoluteFilePath();
            else if (QFileInfo(QDir(programDir).filePath(QFileInfo(value).fileName())).isFile())
                line.ScriptFile = QDir(programDir).filePath(QFileInfo(value).fileName());
        }
    }
    return line;
}

} // namespace brisel
