#pragma once
// A received file is written in a hidden folder beside its destination and moved to its final
// name only once complete, so a broken transfer never leaves a half file under that name. The
// part that did arrive is kept as "<name>.part".
#include <string>
#include <vector>

namespace brisel {

class TReceiveStaging {
public:
    TReceiveStaging() = default;
    ~TReceiveStaging();
    TReceiveStaging(const TReceiveStaging&) = delete;
    TReceiveStaging& operator=(const TReceiveStaging&) = delete;

    // One file whose name the user chose (XMODEM): the path the engine writes; empty on failure.
    std::string BeginFile(const std::string& finalPath);
    // Files the sender names (YMODEM, ZMODEM) into `folder`: the folder the engine writes into.
    std::string BeginFolder(const std::string& folder);

    // Moves what arrived into place: `completed` are the engine's finished files (staging
    // paths); a chosen XMODEM file counts as finished when `success`. Returns the final paths
    // of the finished files.
    std::vector<std::string> Finish(bool success, const std::vector<std::string>& completed);
    bool Active() const { return !staging_.empty(); }
    // Where the files go, and where the parts of cut-short receives are kept.
    const std::string& Folder() const { return folder_; }

private:
    std::string MakeStaging(const std::string& folder);
    void KeepPartial(const std::string& stagingPath, const std::string& name);

    std::string staging_;   // the hidden folder
    std::string folder_;    // where the files go
    std::string finalPath_; // the chosen file, when one was chosen
};

} // namespace brisel
