#pragma once
// The terminal's command line: -B<baud> -C<port> -P<profile> -D<any> -S<script> and an upload
// file. Arguments of two characters or fewer are ignored; a later option overrides an earlier one.
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace brisel {

struct TCommandLine {
    std::optional<QString> Profile;
    std::optional<uint32_t> Baudrate; // a -B that is not a number gives 9600
    std::optional<uint32_t> PortNum;
    bool DPFlag = false;
    std::optional<QString> ScriptFile; // full path of an existing file
    std::optional<QString> UploadFile; // full path of an existing file
    QStringList Complaints;            // what was given but could not be used
};

// `portListed` tells whether a "COM<n>" name is in the port list. `programDir` is where a bare
// script name is looked for.
TCommandLine ParseCommandLine(const QStringList& arguments, const std::function<bool(const QString&)>& portListed,
                              const QString& programDir);

// Whether the arguments ask for the usage text (--help or -h) instead of the window.
bool AsksForUsage(const QStringList& arguments);
// The usage text; `guidePath` is where the user guide lies beside the program.
QString UsageText(const QString& guidePath);

// The existing part of a path as stored on disk, the rest appended unchanged.
QString LongPath(const QString& path);

} // namespace brisel
