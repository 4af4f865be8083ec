/*
 * Builds the settings file's path from the environment, with the password database as a second
 * source for the home folder.
 */
#include "SettingsPath.h"

#include <cstdlib>
#include <filesystem>
#include <pwd.h>
#include <unistd.h>

namespace virelo {

namespace {

std::string HomeFolder()
{
    // An empty HOME counts as unset.
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir)
        return entry->pw_dir;
    return "/";
}

} // namespace

std::string SettingsFilePath(const std::string& folder, const std::string& fileName)
{
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    const std::string base = configHome && *configHome ? std::string(configHome) : HomeFolder() + "/.config";
    const std::string path = base + "/" + folder;
    std::error_code error;
    // The error is not looked at; the is_directory check decides, which also catches a plain file
    // standing in the way.
    std::filesystem::create_directories(path, error);
    if (!std::filesystem::is_directory(path, error))
        return fileName;
    return path + "/" + fileName;
}

} // namespace virelo
