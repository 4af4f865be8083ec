/*
 * Prepares a file for the raw send: the whole content goes into memory, a one-byte sum is taken
 * over it, and a failed load is turned into text for the user. The load's result value selects
 * that text, and the vector holds file data only when the result is Ok.
 */
#include "RawData.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <numeric>

namespace brisel {

uint8_t RawSum(const std::vector<uint8_t>& data)
{
    // The sum wraps as an unsigned int without harm to its low eight bits: bytes 0xFF and 0x02 add
    // to 0x101 and give 0x01.
    return static_cast<uint8_t>(std::accumulate(data.begin(), data.end(), 0u) & 0xFF);
}

TRawLoad LoadRawData(const std::string& path, std::vector<uint8_t>& data)
{
    data.clear();
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file)
        return TRawLoad::Missing;
    // One byte more than the limit tells a file that is too large.
    data.resize(kRawDataMax + 1);
    size_t total = 0;
    while (total < data.size()) {
        size_t n = std::fread(data.data() + total, 1, data.size() - total, file.get());
        // Zero means either the end of the file or an error; ferror tells them apart after the
        // loop.
        if (n == 0)
            break;
        total += n;
    }
    if (std::ferror(file.get())) {
        data.clear();
        return TRawLoad::ReadFailed;
    }
    data.resize(total);
    if (total > kRawDataMax) {
        data.clear();
        return TRawLoad::TooLarge;
    }
    return TRawLoad::Ok;
}

std::string RawLoadFailText(const std::string& path, TRawLoad result)
{
    const std::string name = std::filesystem::path(path).filename().string();
    switch (result) {
    case TRawLoad::TooLarge: {
        std::error_code ec;
        const auto size = std::filesystem::file_size(path, ec);
        return name + (ec ? std::string(" is") : " has " + std::to_string(size) + " byte,") + " more than the " + std::to_string(kRawDataMax) + " byte raw data can carry";
    }
    case TRawLoad::Missing: return name + " cannot be opened";
    case TRawLoad::ReadFailed: return name + " cannot be read";
    case TRawLoad::Ok: break;
    }
    return {};
}

} // namespace brisel
