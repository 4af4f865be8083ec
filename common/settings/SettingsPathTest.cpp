/*
 * Runs SettingsFilePath under four settings of XDG_CONFIG_HOME and HOME and checks both the
 * returned path and the folder it should have made. Scoped guards put both variables back after
 * each case, so no case inherits another's environment.
 */
#include "settings/SettingsPath.h"
#include "IniTestDir.h"

#include <cstdlib>
#include <filesystem>
#include <optional>

namespace virelo::test {

namespace {

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::optional<std::string>& value)
        : name_(name)
    {
        // The old value is copied into a string because setenv may invalidate the pointer getenv
        // returned.
        if (const char* old = std::getenv(name))
            old_ = old;
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv()
    {
        // A variable that was unset is removed again, not left empty.
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

} // namespace

using SettingsPath = IniTestDir;

TEST_F(SettingsPath, TheFolderUnderTheConfigHomeIsMadeAndABareNameIsTheFallback)
{
    // This makes path_ a regular file; the last case uses it as the config home, where no folder
    // can be created.
    put("a file where a folder should be");
    const struct {
        std::optional<std::string> configHome, home;
        std::string expected;
        bool made;
    } cases[] = {
        {dir_ + "/config", dir_, dir_ + "/config/Virelo/Quessa/BRISEL.INI", true},
        {"", dir_ + "/home", dir_ + "/home/.config/Virelo/Quessa/BRISEL.INI", true},
        {std::nullopt, dir_ + "/home", dir_ + "/home/.config/Virelo/Quessa/BRISEL.INI", true},
        {path_, dir_, "BRISEL.INI", false},
    };
    for (const auto& c : cases) {
        ScopedEnv configHome("XDG_CONFIG_HOME", c.configHome);
        ScopedEnv home("HOME", c.home);
        EXPECT_EQ(SettingsFilePath("Virelo/Quessa", "BRISEL.INI"), c.expected) << c.configHome.value_or("(unset)");
        if (c.made) {
            EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::path(c.expected).parent_path()));
        }
    }
}

} // namespace virelo::test
