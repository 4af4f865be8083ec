/*
 * Gives the tests their engines, lines and helpers. MakeEngine builds a configured engine, which
 * the test connects to a link and starts. TPipeLink passes an engine's output straight on to its
 * peer, if wanted with flipped bits, while TScriptLink records it so that a test can wait for
 * certain bytes and answer through Feed. TEndWaiter turns the engine's end event into a call that
 * blocks until the exit code is there.
 */
#include "XfTestSupport.h"

#include <algorithm>
#include <atomic>
#include <fstream>
#include <unistd.h>

#include "transfer/XfXYModem.h"
#include "transfer/XfZModem.h"

namespace brisel::test {

const char* Name(TProto proto)
{
    switch (proto) {
    case TProto::X: return "X";
    case TProto::X1K: return "X1K";
    case TProto::XG: return "XG";
    case TProto::Y: return "Y";
    case TProto::YG: return "YG";
    case TProto::Z: return "Z";
    }
    return "?";
}

// Comm and the event handlers are left to the caller and must be set before Execute. XMODEM
// handles a single file, so at(0) uses the first and throws on an empty list.
std::unique_ptr<TXfProtocol> MakeEngine(TProto proto, bool send, const std::vector<std::string>& files,
                                        const std::string& folder, int timeoutMs)
{
    std::unique_ptr<TXfProtocol> engine;
    if (proto == TProto::Z) {
        auto z = std::make_unique<TXfZModem>();
        z->Files = files;
        z->TargetFolder = folder;
        engine = std::move(z);
    } else if (proto == TProto::Y || proto == TProto::YG) {
        auto y = std::make_unique<TXfYModem>();
        y->Files = files;
        y->TargetFolder = folder;
        y->Protocol = proto == TProto::YG ? TXfYProtocol::YModemG : TXfYProtocol::YModem;
        engine = std::move(y);
    } else {
        auto x = std::make_unique<TXfXModem>();
        x->FileName = files.at(0);
        x->Protocol = proto == TProto::X ? TXfXProtocol::XModem
            : proto == TProto::X1K       ? TXfXProtocol::XModem1K
                                         : TXfXProtocol::XModemG;
        engine = std::move(x);
    }
    engine->Mode = send ? TXfTransferMode::tmUpload : TXfTransferMode::tmDownload;
    engine->Timeout = timeoutMs;
    engine->StartTimeout = timeoutMs;
    return engine;
}

void TPipeLink::Write(const uint8_t* data, size_t size)
{
    // The noise is applied to a copy, because the caller's buffer is const and may be needed again
    // for a repeat.
    std::vector<uint8_t> bytes(data, data + size);
    if (noiseEvery > 0) {
        std::uniform_int_distribution<int> pick(0, noiseEvery - 1);
        for (uint8_t& b : bytes)
            if (pick(random_) == 0) {
                // Flips one randomly chosen bit, so a hit byte is certain to change.
                b = static_cast<uint8_t>(b ^ (1u << (random_() % 8)));
                ++flips;
            }
    }
    // Runs in the caller's context: the writing engine waits here until its peer has taken all the
    // bytes.
    Feed(*peer, bytes);
}

void Feed(TXfProtocol& engine, const std::vector<uint8_t>& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        // The engine may take fewer bytes than offered. The rest is offered again after waiting
        // for room, so nothing is lost or reordered.
        done += engine.DataReceived(bytes.data() + done, bytes.size() - done);
        if (done < bytes.size())
            engine.WaitForRoom(20);
    }
}

void TScriptLink::Write(const uint8_t* data, size_t size)
{
    std::lock_guard lock(mutex_);
    written_.insert(written_.end(), data, data + size);
    changed_.notify_all();
}

bool TScriptLink::WaitFor(const std::function<bool(const std::vector<uint8_t>&)>& done, int timeoutMs)
{
    std::unique_lock lock(mutex_);
    // The condition is checked before waiting, so bytes written earlier count too. It runs with
    // the mutex held and must not call this link's other methods, which would lock it again.
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return done(written_); });
}

bool TScriptLink::WaitForBytes(const std::vector<uint8_t>& tail, int timeoutMs)
{
    return WaitFor([&](const std::vector<uint8_t>& w) {
        // Finds the sequence anywhere in what was written, not just at the end, so a sequence seen
        // earlier satisfies a later wait at once.
        return std::search(w.begin(), w.end(), tail.begin(), tail.end()) != w.end();
    },
                   timeoutMs);
}

std::vector<uint8_t> TScriptLink::Written()
{
    std::lock_guard lock(mutex_);
    return written_;
}

void TScriptLink::Clear()
{
    std::lock_guard lock(mutex_);
    written_.clear();
}

std::vector<uint8_t> RandomBytes(size_t size, unsigned seed)
{
    // The same seed gives the same bytes on every platform, as the standard fixes mt19937's
    // output.
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes(size);
    for (auto& b : bytes)
        b = static_cast<uint8_t>(random());
    return bytes;
}

std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> parts)
{
    std::vector<uint8_t> all;
    for (const auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

size_t Count(const std::vector<uint8_t>& haystack, const std::vector<uint8_t>& needle)
{
    size_t n = 0;
    for (auto it = haystack.begin();
         (it = std::search(it, haystack.end(), needle.begin(), needle.end())) != haystack.end(); ++it)
        ++n;
    return n;
}

void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty vector, the same result as an empty file.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

TTempDir::TTempDir()
{
    static std::atomic<int> counter{0};
    // The process id separates test programs running side by side, the counter the folders within
    // one. A leftover folder of the same name is removed first.
    path_ = std::filesystem::temp_directory_path() / ("brisel-xf-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
}

TTempDir::~TTempDir()
{
    std::error_code ec;
    // The error code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(path_, ec);
}

void TEndWaiter::Attach(TXfProtocol& engine)
{
    // The handler holds a pointer to this waiter, which must therefore not move or go away while
    // the engine can still report. It also replaces any OnTransferEnd set before.
    engine.OnTransferEnd = [this](TXfProtocol&, int32_t code) {
        std::lock_guard lock(mutex_);
        ended_ = true;
        code_ = code;
        cv_.notify_all();
    };
}

int TEndWaiter::Wait(int timeoutMs)
{
    std::unique_lock lock(mutex_);
    // ended_ stays set, so a Wait that comes after the end returns at once and may be repeated.
    // 999 stands for a timeout and must not be used as an exit code.
    if (!cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return ended_; }))
        return 999;
    return code_;
}

} // namespace brisel::test
