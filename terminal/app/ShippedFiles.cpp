#include "ShippedFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace brisel {

QString ShippedFilesDirectory()
{
    QString programDir = QCoreApplication::applicationDirPath();
    // An installed program sits in <prefix>/bin; the build tree has no share folder above it,
    // so the files stay beside the program there.
    const QFileInfo installed(programDir + QStringLiteral("/../share/brisel"));
    if (QFileInfo(programDir).fileName() == QLatin1String("bin") && installed.isDir())
        return installed.canonicalFilePath();
    return programDir;
}

} // namespace brisel
