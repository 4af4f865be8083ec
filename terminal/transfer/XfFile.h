#pragma once
// The one open file of a transfer, and the naming rules for received files.
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

namespace brisel {

class TXfFile {
public:
    TXfFile() = default;
    ~TXfFile() { Close(); }
    TXfFile(const TXfFile&) = delete;
    TXfFile& operator=(const TXfFile&) = delete;

    bool OpenRead(const std::string& path);
    bool Create(const std::string& path);     // fails when the path exists
    bool OpenUpdate(const std::string& path); // read and write an existing file
    bool Close();                             // false when flushing failed
    bool IsOpen() const { return file_ != nullptr; }

    long Read(uint8_t* data, size_t size); // bytes read, -1 on failure; short only at the end
    bool Write(const uint8_t* data, size_t size);
    bool Seek(int64_t position);
    bool SeekEnd();
    int64_t Position() const { return position_; }
    int64_t Size() const;

private:
    bool OpenWith(const std::string& path, const char* mode);
    std::FILE* file_ = nullptr;
    int64_t position_ = 0;
};

// "name.ext" -> the first of "name-1.ext", "name-2.ext", ... that does not exist.
std::string UniqueFileName(const std::string& path);

// A name announced by the sender, reduced to a plain file name: the part after the last '/' or
// '\'. Empty when nothing usable is left ("", ".", ".."), so the name can never leave the folder.
std::string SafeReceivedName(const std::string& announced);

// The folder with a separator appended when it is not empty and lacks one.
std::string FolderPrefix(const std::string& folder);

// The size of an existing regular file, without opening it.
std::optional<int64_t> FileSizeOf(const std::string& path);
// "dir/Name.TXT" -> "Name.TXT"
std::string BaseName(const std::string& path);

} // namespace brisel
