/*
 * Gives a receive a private folder to write into and sorts out its content at the end. A Begin
 * call opens the session, the engine writes below the returned path, and Finish moves complete
 * files out, saves non-empty remains as parts and deletes the folder. A non-empty staging_ marks
 * an open session, and finalPath_ tells a file the user chose from files the sender names.
 */
#include "ReceiveStaging.h"

#include <atomic>
#include <filesystem>
#include <unistd.h>

#include "transfer/XfFile.h"

namespace fs = std::filesystem;

namespace brisel {

// A session still open here counts as failed, so what arrived is kept as a part.
TReceiveStaging::~TReceiveStaging()
{
    if (Active())
        Finish(false, {});
}

std::string TReceiveStaging::MakeStaging(const std::string& folder)
{
    static std::atomic<int> counter{0};
    // The process id separates running programs and the counter separates sessions within one, so
    // two receives into the same folder do not share a staging folder.
    fs::path dir = fs::path(folder.empty() ? "." : folder) / (".brisel-receive-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    std::error_code ec;
    // A leftover with the same name has to go first, since create_directory returns false for a
    // folder that already exists.
    fs::remove_all(dir, ec);
    if (!fs::create_directory(dir, ec))
        return {};
    staging_ = dir.string();
    folder_ = folder.empty() ? "." : folder;
    return staging_;
}

std::string TReceiveStaging::BeginFile(const std::string& finalPath)
{
    fs::path target(finalPath);
    // A path that ends in a slash has no file name and is refused before a folder is made.
    if (target.filename().empty() || MakeStaging(target.parent_path().string()).empty())
        return {};
    finalPath_ = finalPath;
    return (fs::path(staging_) / target.filename()).string();
}

std::string TReceiveStaging::BeginFolder(const std::string& folder)
{
    finalPath_.clear();
    return MakeStaging(folder);
}

void TReceiveStaging::KeepPartial(const std::string& stagingPath, const std::string& name)
{
    std::error_code ec;
    if (fs::file_size(stagingPath, ec) == 0 || ec) {
        fs::remove(stagingPath, ec);
        return;
    }
    fs::rename(stagingPath, UniqueFileName((fs::path(folder_) / (name + ".part")).string()), ec);
}

std::vector<std::string> TReceiveStaging::Finish(bool success, const std::vector<std::string>& completed)
{
    std::vector<std::string> placed;
    if (!Active())
        return placed;
    std::error_code ec;
    if (!finalPath_.empty()) {
        fs::path staged = fs::path(staging_) / fs::path(finalPath_).filename();
        if (success && fs::exists(staged, ec)) {
            // The user agreed to replace the chosen file in the save dialog.
            fs::rename(staged, finalPath_, ec);
            if (!ec)
                placed.push_back(finalPath_);
        }
    } else {
        for (const std::string& path : completed) {
            if (path.empty() || !fs::exists(path, ec))
                continue;
            std::string target = UniqueFileName((fs::path(folder_) / fs::path(path).filename()).string());
            fs::rename(path, target, ec);
            if (!ec)
                placed.push_back(target);
        }
    }
    // Whatever is left was cut short.
    std::vector<fs::path> left;
    // The paths are collected first because KeepPartial renames and removes entries, and whether a
    // running directory iteration notices such changes is unspecified.
    for (const auto& entry : fs::directory_iterator(staging_, ec))
        if (entry.is_regular_file(ec))
            left.push_back(entry.path());
    for (const fs::path& path : left)
        KeepPartial(path.string(), path.filename().string());
    fs::remove_all(staging_, ec);
    staging_.clear();
    finalPath_.clear();
    return placed;
}

} // namespace brisel
