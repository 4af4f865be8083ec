/*
 * Wraps one buffered stdio stream for a transfer and works out the names of received files. The
 * three ways to open go through OpenWith, which closes an earlier file first; reads, writes and
 * seeks then keep the position up to date, so asking for it costs no system call. The helpers at
 * the end share no state with the stream and look only at the path or the file system.
 */
#include "XfFile.h"

#include <filesystem>
#include <sys/stat.h>

namespace brisel {

namespace fs = std::filesystem;

bool TXfFile::OpenWith(const std::string& path, const char* mode)
{
    // The result is dropped here, so a caller that must know whether the previous file was flushed
    // has to call Close itself first.
    Close();
    file_ = std::fopen(path.c_str(), mode);
    position_ = 0;
    if (file_)
        std::setvbuf(file_, nullptr, _IOFBF, 64 * 1024);
    return file_ != nullptr;
}

bool TXfFile::OpenRead(const std::string& path)
{
    std::error_code ec;
    // fopen succeeds on a folder; reading it then fails, so refuse it here.
    if (fs::is_directory(path, ec))
        return false;
    return OpenWith(path, "rb");
}

// The x makes fopen itself refuse an existing path, so a name taken since UniqueFileName chose it
// gives a failure and not an overwritten file.
bool TXfFile::Create(const std::string& path) { return OpenWith(path, "wbx"); }

// C requires a seek or flush when an update stream changes between reading and writing; Read and
// Write do neither, so the caller must Seek in between.
bool TXfFile::OpenUpdate(const std::string& path) { return OpenWith(path, "r+b"); }

bool TXfFile::Close()
{
    if (!file_)
        return true;
    // Buffered data may reach the disk only now, so a full disk can show up here after every Write
    // succeeded. The stream is gone even when fclose fails, hence the pointer is cleared either
    // way.
    bool ok = std::fclose(file_) == 0;
    file_ = nullptr;
    return ok;
}

long TXfFile::Read(uint8_t* data, size_t size)
{
    if (!file_)
        return -1;
    size_t n = std::fread(data, 1, size, file_);
    if (n < size && std::ferror(file_))
        return -1;
    position_ += static_cast<int64_t>(n);
    return static_cast<long>(n);
}

bool TXfFile::Write(const uint8_t* data, size_t size)
{
    if (!file_)
        return false;
    if (size > 0 && std::fwrite(data, 1, size, file_) != size)
        return false;
    position_ += static_cast<int64_t>(size);
    return true;
}

bool TXfFile::Seek(int64_t position)
{
    if (!file_ || position < 0 || fseeko(file_, static_cast<off_t>(position), SEEK_SET) != 0)
        return false;
    position_ = position;
    return true;
}

bool TXfFile::SeekEnd()
{
    if (!file_ || fseeko(file_, 0, SEEK_END) != 0)
        return false;
    position_ = static_cast<int64_t>(ftello(file_));
    return position_ >= 0;
}

int64_t TXfFile::Size() const
{
    struct stat st {};
    // fstat does not see bytes still in the stream buffer, so after writes the result can lag
    // behind Position.
    if (!file_ || fstat(fileno(file_), &st) != 0)
        return -1;
    return static_cast<int64_t>(st.st_size);
}

std::string UniqueFileName(const std::string& path)
{
    std::error_code ec;
    // symlink_status does not follow links, so a dangling link counts as a taken name.
    if (!fs::exists(fs::symlink_status(path, ec)))
        return path;
    fs::path p(path);
    // Only the last extension is split off: a.tar.gz becomes a.tar-1.gz.
    std::string stem = p.stem().string();
    std::string ext = p.extension().string();
    fs::path folder = p.parent_path();
    for (int n = 1;; ++n) {
        fs::path candidate = folder / (stem + "-" + std::to_string(n) + ext);
        if (!fs::exists(fs::symlink_status(candidate, ec)))
            return candidate.string();
    }
}

std::string SafeReceivedName(const std::string& announced)
{
    size_t cut = announced.find_last_of("/\\");
    std::string name = cut == std::string::npos ? announced : announced.substr(cut + 1);
    if (name == "." || name == "..")
        return {};
    return name;
}

std::string FolderPrefix(const std::string& folder)
{
    if (folder.empty() || folder.back() == '/')
        return folder;
    return folder + "/";
}

std::optional<int64_t> FileSizeOf(const std::string& path)
{
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return static_cast<int64_t>(st.st_size);
}

std::string BaseName(const std::string& path)
{
    size_t cut = path.find_last_of('/');
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

} // namespace brisel
