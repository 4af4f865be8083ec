#pragma once
#include <string>

namespace virelo {

// Where a program keeps its INI file: $XDG_CONFIG_HOME (or ~/.config) + "/" + folder + "/" +
// fileName, the folder made when missing; the bare file name (beside the working directory)
// when the folder cannot be made.
std::string SettingsFilePath(const std::string& folder, const std::string& fileName);

} // namespace virelo
