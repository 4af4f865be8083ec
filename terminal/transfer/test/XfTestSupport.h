#pragma once
// Links for engine tests: a pipe between two engines (optionally noisy) and a recording link
// that a test answers byte by byte.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <initializer_list>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "transfer/XfProtocol.h"

namespace brisel::test {

// Delivers everything written to the peer engine, waiting while the peer's queue is full.
class TPipeLink : public TXfLink {
public:
    TXfProtocol* peer = nullptr;
    // Every `noiseEvery` bytes on average one byte is changed (0 = a clean line).
    int noiseEvery = 0;
    std::atomic<int> flips{0};

    void Write(const uint8_t* data, size_t size) override;
    void PurgeInput() override {}
    void PurgeOutput() override {}
    size_t OutputQueued() override { return 0; }

private:
    std::mt19937 random_{12345};
};

// Keeps what the engine writes; the test feeds the engine's input itself.
class TScriptLink : public TXfLink {
public:
    void Write(const uint8_t* data, size_t size) override;
    void PurgeInput() override {}
    void PurgeOutput() override {}
    size_t OutputQueued() override { return 0; }

    // Waits until the written bytes satisfy `done`; true when they did within timeoutMs.
    bool WaitFor(const std::function<bool(const std::vector<uint8_t>&)>& done, int timeoutMs = 5000);
    bool WaitForBytes(const std::vector<uint8_t>& tail, int timeoutMs = 5000);
    std::vector<uint8_t> Written();
    void Clear();

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<uint8_t> written_;
};

enum class TProto { X,
                    X1K,
                    XG,
                    Y,
                    YG,
                    Z };
const char* Name(TProto proto);
// An engine of the protocol; XMODEM takes its file from files[0] in both directions.
std::unique_ptr<TXfProtocol> MakeEngine(TProto proto, bool send, const std::vector<std::string>& files,
                                        const std::string& folder, int timeoutMs);

// Feeds bytes to an engine as a reader would: never dropping, waiting for room.
void Feed(TXfProtocol& engine, const std::vector<uint8_t>& bytes);

std::vector<uint8_t> RandomBytes(size_t size, unsigned seed);
std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> parts);
// How often `needle` occurs in `haystack`.
size_t Count(const std::vector<uint8_t>& haystack, const std::vector<uint8_t>& needle);
void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> ReadFile(const std::filesystem::path& path);

// A fresh folder under the test temp folder, removed with the object.
class TTempDir {
public:
    TTempDir();
    ~TTempDir();
    const std::filesystem::path& path() const { return path_; }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// The end of a transfer as seen through OnTransferEnd.
class TEndWaiter {
public:
    void Attach(TXfProtocol& engine);
    // The exit code, or 999 when the transfer did not end within timeoutMs.
    int Wait(int timeoutMs = 20000);

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool ended_ = false;
    int code_ = 0;
};

} // namespace brisel::test
