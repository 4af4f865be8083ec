// Fuzz target: the input is everything the peer says to one of our engines. The first byte
// picks the protocol variant, the rest arrives as fast as the engine takes it. Whatever it
// says, the engine must end by itself or soon after Cancel, and touch no memory it
// does not own (AddressSanitizer). Built once per engine: ENGINE_FAMILIES names the protocols
// ("X", "XY", "Z"; with two, a bit of the first byte picks one), ENGINE_SENDS is 1 for a send.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

#include "transfer/XfXYModem.h"
#include "transfer/XfZModem.h"

namespace {

namespace fs = std::filesystem;
using namespace brisel;

class TDiscardLink : public TXfLink {
public:
    void Write(const uint8_t*, size_t) override {}
    void PurgeInput() override {}
    void PurgeOutput() override {}
    size_t OutputQueued() override { return 0; }
};

struct TPlace {
    fs::path folder;   // what a receive writes; emptied before each input
    fs::path sendFile; // what a send sends

    TPlace()
    {
        const fs::path root = fs::temp_directory_path() / ("engine-fuzz-" + std::to_string(::getpid()));
        folder = root / "in";
        sendFile = root / "send.bin";
        fs::create_directories(folder);
        std::ofstream out(sendFile, std::ios::binary);
        for (int i = 0; i < 3000; ++i)
            out.put(static_cast<char>(i * 7 + i / 256));
    }
    void Empty() const
    {
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
};

std::unique_ptr<TXfProtocol> MakeEngine(uint8_t variant, const TPlace& place)
{
    const std::string families = ENGINE_FAMILIES;
    const char family = families[(variant >> 3) % families.size()];
    if (family == 'X') {
        auto x = std::make_unique<TXfXModem>();
        x->Protocol = static_cast<TXfXProtocol>(variant % 3);
        x->FileName = ENGINE_SENDS ? place.sendFile.string() : (place.folder / "x.bin").string();
        x->Strict = (variant & 4) != 0;
        return x;
    }
    if (family == 'Y') {
        auto y = std::make_unique<TXfYModem>();
        y->Protocol = static_cast<TXfYProtocol>(variant % 2);
        y->Files = {place.sendFile.string()};
        y->TargetFolder = place.folder.string();
        y->Strict = (variant & 4) != 0;
        return y;
    }
    auto z = std::make_unique<TXfZModem>();
    z->Files = {place.sendFile.string()};
    z->TargetFolder = place.folder.string();
    return z;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const TPlace place;
    if (size < 1)
        return 0;
    place.Empty();
    TDiscardLink link;
    std::unique_ptr<TXfProtocol> engine = MakeEngine(data[0], place);
    engine->Comm = &link;
    engine->Mode = ENGINE_SENDS ? TXfTransferMode::tmUpload : TXfTransferMode::tmDownload;
    // Short waits: an input is over once its bytes are read and the engine has waited a little.
    engine->Timeout = 10;
    engine->StartTimeout = 10;
    engine->MaxErrors = 3;
    engine->BufferSize = 1024;
    engine->Execute();

    const auto feedUntil = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    size_t done = 1;
    while (done < size && std::chrono::steady_clock::now() < feedUntil) {
        done += engine->DataReceived(data + done, size - done);
        if (done < size)
            engine->WaitForRoom(10);
    }
    if (!engine->WaitForEnd(100)) {
        engine->Cancel();
        // Every wait inside an engine ends at Cancel; 5 s leaves room for a loaded machine and
        // is still far below the waits of a peer that could hold a transfer.
        if (!engine->WaitForEnd(5000)) {
            std::fprintf(stderr, "the transfer did not end within 5 s of Cancel\n");
            std::abort();
        }
    }
    return 0;
}
