#pragma once
// The ZMODEM component: batch send of every existing path of Files, batch receive into
// TargetFolder, with crash recovery by appending.
#include <string>
#include <vector>

#include "XfProtocol.h"

namespace brisel {

class TXfZModem : public TXfProtocol {
public:
    using TProgressEvent = std::function<void(TXfProtocol& Sender, int64_t ByteCount)>;
    ~TXfZModem() override { TerminateTransfer(); }

    std::vector<std::string> Files; // to send; after a receive, the paths written
    std::string TargetFolder;
    // Where a cut-short receive left "<name>.part" (empty: TargetFolder). Only such a file is
    // resumed when the sender asks for it; any other file of the name is never written to.
    std::string PartialFolder;
    TFileEvent OnBeforeFileRead;
    TFileEvent OnFileInfo;
    TProgressEvent OnFileProgress;

protected:
    std::shared_ptr<TXfProtocolThread> CreateThread() override;
    void TransferFinished(TXfProtocolThread& thread) override;
};

} // namespace brisel
