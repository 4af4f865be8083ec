/*
 * Gives a googletest case its own scratch directory. SetUp creates it, put and contents write and
 * read the one path as raw bytes, entries lists what lies there, and TearDown deletes it all. The
 * file itself does not exist until a test writes it.
 */
#pragma once
// A fresh directory per test with one INI file path in it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace virelo::test {

class IniTestDir : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp overwrites the six X in place, so the pattern must be a writable string and
        // holds the real name afterwards.
        std::string pattern = (std::filesystem::temp_directory_path() / "inigt-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        path_ = dir_ + "/TEST.INI";
    }
    void TearDown() override
    {
        std::error_code ignored;
        // A test may have taken rights away from the directory, and remove_all needs them to empty
        // it.
        std::filesystem::permissions(dir_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(dir_, ignored);
    }

    void put(std::string_view bytes) const
    {
        std::ofstream(path_, std::ios::binary) << bytes;
    }
    std::string contents() const
    {
        std::ifstream in(path_, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    std::vector<std::string> entries() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir_))
            names.push_back(entry.path().filename().string());
        return names;
    }

    std::string dir_;
    std::string path_;
};

} // namespace virelo::test
