#pragma once
// Where Brisel's shipped files lie (language files, the sample script, the user guide): beside
// the program in the build tree, <prefix>/share/brisel once installed.
#include <QString>

namespace brisel {

QString ShippedFilesDirectory();

} // namespace brisel
