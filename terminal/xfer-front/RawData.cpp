/*
 * Loads a whole file into memory within a size limit and forms an 8-bit sum over bytes. Any result
 * but Ok leaves the buffer empty; an empty file is Ok too.
 */
#include "RawData.h"

#include <cstdio>
#include <memory>
#include <numeric>

namespace brisel {

uint8_t RawSum(const std::vector<uint8_t>& data)
{
    // Only the low byte is kept: FF + 02 = 101 hex gives 01.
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
        if (n == 0)
            break;
        total += n;
    }
    // fread returns 0 both at the end and on an error; only ferror tells them apart.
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

} // namespace brisel
