#include "board-sim/Upload.h"

#include "transfer/XfCrc.h"
#include "transfer/XfXYModem.h"
#include "transfer/XfZModem.h"

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <vector>

namespace virelo::sim {

namespace fs = std::filesystem;

std::string UploadResult::text() const
{
    if (!ok)
        return "NG " + reason;
    char crc[9];
    std::snprintf(crc, sizeof crc, "%08x", crc32);
    return "OK " + std::to_string(bytes) + " " + crc;
}

uint32_t crc32Of(std::span<const uint8_t> bytes)
{
    return ~brisel::Crc32Register(bytes.data(), bytes.size());
}

bool isUploadProtocol(std::string_view name)
{
    for (std::string_view p : {"x", "x1k", "xg", "y", "yg", "z", "raw"})
        if (name == p)
            return true;
    return false;
}

namespace {

// The file's bytes, then one byte: their sum modulo 256. The end is the expected size plus the
// sum byte, or else a silence on the line once the bytes have begun.
class RawUpload : public Upload {
public:
    RawUpload(const UploadSettings& settings, BoardClock::time_point now)
        : expected_(settings.rawSize), silence_(settings.rawSilence), startWait_(settings.rawStartWait), last_(now)
    {
    }

    size_t feed(std::span<const uint8_t> bytes, BoardClock::time_point now) override
    {
        // Past the expected size (or the format's limit) nothing more is kept; the excess is
        // only counted so that it can be reported.
        const uint64_t keep = (expected_ ? *expected_ : kRawLimit) + 1;
        for (uint8_t b : bytes) {
            if (data_.size() < keep)
                data_.push_back(b);
            else
                ++excess_;
        }
        if (!bytes.empty())
            last_ = now;
        return bytes.size();
    }

    std::optional<UploadResult> poll(BoardClock::time_point now) override
    {
        const bool complete = expected_ && data_.size() == *expected_ + 1 && excess_ == 0;
        if (!complete && now < endTime())
            return std::nullopt;
        if (data_.empty())
            return UploadResult{.reason = "no data"};
        if (excess_ > 0 || (!expected_ && data_.size() > kRawLimit + 1))
            return UploadResult{.reason = "too long"};
        if (expected_ && data_.size() < *expected_ + 1)
            return UploadResult{.reason = "short: " + std::to_string(data_.size()) + " of " + std::to_string(*expected_ + 1) + " bytes"};
        const size_t size = data_.size() - 1;
        if (brisel::Checksum8(data_.data(), size) != data_.back())
            return UploadResult{.reason = "sum"};
        return UploadResult{.ok = true, .bytes = size, .crc32 = crc32Of(std::span(data_).first(size))};
    }

    std::optional<BoardClock::time_point> deadline() const override { return endTime(); }

private:
    BoardClock::time_point endTime() const { return last_ + (data_.empty() ? startWait_ : silence_); }

    std::optional<uint64_t> expected_;
    std::chrono::milliseconds silence_;
    std::chrono::milliseconds startWait_;
    BoardClock::time_point last_;
    std::vector<uint8_t> data_;
    uint64_t excess_ = 0;
};

// The engine's port: what it writes goes out with the board's other output.
class OutboxLink : public brisel::TXfLink {
public:
    explicit OutboxLink(Outbox& out)
        : out_(out) {}
    void Write(const uint8_t* data, size_t size) override { out_.write(std::span(data, size)); }
    // The board holds no stale input when an upload starts, and the output still waiting is the
    // echo of the load command, which must go out.
    void PurgeInput() override {}
    void PurgeOutput() override {}
    size_t OutputQueued() override { return static_cast<size_t>(out_.queued()); }

private:
    Outbox& out_;
};

// A receive through one of the terminal's engines into a folder of its own, removed afterwards.
class EngineUpload : public Upload {
public:
    EngineUpload(std::string_view protocol, const UploadSettings& settings, Outbox& out)
        : link_(out), out_(out)
    {
        static std::atomic<unsigned> serial{0};
        folder_ = fs::path(settings.folder) / ("upload-" + std::to_string(++serial));
        std::error_code ec;
        fs::remove_all(folder_, ec);
        fs::create_directories(folder_, ec);
        if (protocol.starts_with("x")) {
            auto x = std::make_unique<brisel::TXfXModem>();
            x->FileName = (folder_ / "upload.bin").string();
            x->Protocol = protocol == "x1k" ? brisel::TXfXProtocol::XModem1K
                : protocol == "xg"          ? brisel::TXfXProtocol::XModemG
                                            : brisel::TXfXProtocol::XModem;
            engine_ = std::move(x);
        } else if (protocol.starts_with("y")) {
            auto y = std::make_unique<brisel::TXfYModem>();
            y->TargetFolder = folder_.string();
            y->Protocol = protocol == "yg" ? brisel::TXfYProtocol::YModemG : brisel::TXfYProtocol::YModem;
            engine_ = std::move(y);
        } else {
            auto z = std::make_unique<brisel::TXfZModem>();
            z->TargetFolder = folder_.string();
            engine_ = std::move(z);
        }
        engine_->Comm = &link_;
        engine_->Mode = brisel::TXfTransferMode::tmDownload;
        engine_->Timeout = 3000;
        // The terminal purges its line as its transfer starts, often just after our first start
        // character arrived: ask again every second rather than after the usual ten.
        engine_->StartTimeout = 1000;
        engine_->BufferSize = 65536;
        // The end comes back to the line loop, which runs it in poll().
        engine_->PostToHost = [this](std::function<void()> call) {
            {
                std::lock_guard lock(postedMutex_);
                posted_.push_back(std::move(call));
            }
            out_.wake();
        };
        engine_->OnTransferEnd = [this](brisel::TXfProtocol&, int32_t code) { exitCode_ = code; };
        try {
            engine_->Execute();
        } catch (const std::exception&) {
            exitCode_ = brisel::xf::ExitCreateFailed;
        }
    }

    ~EngineUpload() override
    {
        engine_.reset();
        std::error_code ec;
        fs::remove_all(folder_, ec);
    }

    size_t feed(std::span<const uint8_t> bytes, BoardClock::time_point) override
    {
        return engine_->DataReceived(bytes.data(), bytes.size());
    }

    std::optional<UploadResult> poll(BoardClock::time_point) override
    {
        std::vector<std::function<void()>> calls;
        {
            std::lock_guard lock(postedMutex_);
            calls.swap(posted_);
        }
        for (auto& call : calls)
            call();
        if (!exitCode_)
            return std::nullopt;
        if (*exitCode_ != brisel::xf::Success)
            return UploadResult{.reason = "transfer failed (" + std::to_string(*exitCode_) + ")"};
        const std::vector<fs::path> files = receivedFiles();
        if (files.size() != 1)
            return UploadResult{.reason = std::to_string(files.size()) + " files received"};
        std::ifstream in(files[0], std::ios::binary);
        const std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!in.eof() && in.fail())
            return UploadResult{.reason = "cannot read the received file"};
        return UploadResult{.ok = true, .bytes = data.size(), .crc32 = crc32Of(data)};
    }

    std::optional<BoardClock::time_point> deadline() const override { return std::nullopt; }

    std::vector<uint8_t> takeUnread() override { return engine_->TakeUnreadBytes(); }

private:
    std::vector<fs::path> receivedFiles() const
    {
        std::vector<fs::path> files;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(folder_, ec))
            if (entry.is_regular_file())
                files.push_back(entry.path());
        return files;
    }

    OutboxLink link_;
    Outbox& out_;
    fs::path folder_;
    std::unique_ptr<brisel::TXfProtocol> engine_;
    std::mutex postedMutex_;
    std::vector<std::function<void()>> posted_;
    std::optional<int32_t> exitCode_;
};

} // namespace

std::unique_ptr<Upload> startUpload(std::string_view protocol, const UploadSettings& settings, Outbox& out,
                                    BoardClock::time_point now)
{
    if (protocol == "raw")
        return std::make_unique<RawUpload>(settings, now);
    if (!isUploadProtocol(protocol))
        return nullptr;
    return std::make_unique<EngineUpload>(protocol, settings, out);
}

} // namespace virelo::sim
